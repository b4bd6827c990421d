#pragma once

#include <functional>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

// Runs the real qx the way a shell does: its own environment, standard
// output and error on pipes or on a terminal.
namespace qx::test {

struct QxResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

struct QxOptions {
    // Added to (or replacing) the base environment: PATH, HOME and LANG of a scratch user, QX_SETTINGS unset.
    std::map<std::string, std::string> env;
    std::vector<std::string> unset;
    // Standard output into this file instead of a pipe ("/dev/full" for a failing disk).
    std::string outFile;
    bool outTerminal = false;
    bool errTerminal = false;
    // Called once the process runs, with its pid (for signals).
    std::function<void(pid_t)> started;
    int timeoutMs = 30000;
};

std::string qxPath();
QxResult runQx(const std::vector<std::string>& args, const QxOptions& options = {});
// Any program, the same way.
QxResult runProgram(const std::string& path, const std::vector<std::string>& args, const QxOptions& options);

// A fresh private folder, removed with its contents when the object goes.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    void write(const std::string& name, const std::string& bytes) const;

private:
    std::string path_;
};

} // namespace qx::test
