#pragma once

// The capture plug-in through its launcher under the stand-in host, with its
// own capture key Ctrl+Alt+A, warm and waiting for the key; with a renderer
// named ("software", "opengl"), the host's appearance asks for it.

#include "tests/host/stand_in_host.h"
#include "tests/host/temp_folder.h"

#include <memory>
#include <string>
#include <vector>

namespace qx::bench {

class OurPlugin {
public:
    explicit OurPlugin(const std::string& renderer = {});
    ~OurPlugin();
    OurPlugin(const OurPlugin&) = delete;
    OurPlugin& operator=(const OurPlugin&) = delete;

    bool ready() const { return ready_; }
    testhost::StandInHost& host() { return *host_; }
    std::string log() const;
    // The plug-in's own "overlay up N ms" figures so far.
    std::vector<int> overlayUpFigures() const;

private:
    testhost::HostFolder hostFolder_;
    testhost::TempFolder home_, data_;
    std::unique_ptr<testhost::StandInHost> host_;
    bool ready_ = false;
};

} // namespace qx::bench
