#pragma once

#include "qx/platform/errors.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

// The running desktop's own bindings of the Print key to its screenshot
// tool, taken out and given back where the desktop lets a program change
// them: GNOME's settings (GSettings), Xfce's xfconf and KDE's kglobalaccel
// over the session bus, openbox's rc.xml and its --reconfigure. What a take
// removed is remembered (beside the user's state, $XDG_STATE_HOME/quillet)
// so that giving back restores it exactly, also in a later run.
namespace qx::platform {

enum class PrintKeyHolder { Gnome, Xfce, Kde, Openbox };

struct PrintKeyBinding {
    PrintKeyHolder holder;
    bool holdsPrint = false; // binds Print now
};

// The holders of this desktop that can be changed: GNOME's when its schema
// is installed; Xfce's and KDE's while their service runs on the session
// bus; openbox's while openbox manages the display.
std::vector<PrintKeyBinding> desktopPrintKeyBindings();

// Takes Print out of the holder's binding. success when it held none.
// openbox: accessDenied for an rc.xml of the system's configuration
// folders that openbox was told to load (--config-file), invalidData for
// an rc.xml that does not parse, notSupported when openbox did not load
// the file written. Xfce: accessDenied for a system default the user's
// settings cannot drop.
ErrorCode takeDesktopPrintKey(PrintKeyHolder holder);

// Puts back what the last take removed, exactly as it was; success when
// nothing was taken or the binding holds Print again by other means.
// GNOME, which keeps no record, gets Print back in front of its keys.
ErrorCode giveBackDesktopPrintKey(PrintKeyHolder holder);

// "GNOME", "Xfce", "KDE", "openbox": for log lines.
const char* printKeyHolderName(PrintKeyHolder holder);

// Changes of the bindings, made by anyone: each descriptor turns readable
// after a change; takeChange then drains them all.
class DesktopPrintKeyWatch {
public:
    ~DesktopPrintKeyWatch();
    DesktopPrintKeyWatch(const DesktopPrintKeyWatch&) = delete;
    DesktopPrintKeyWatch& operator=(const DesktopPrintKeyWatch&) = delete;

    // Watches the holders that desktopPrintKeyBindings finds now; none when
    // there is none.
    static std::unique_ptr<DesktopPrintKeyWatch> open();
    std::vector<int> descriptors() const;
    // True when a binding may have changed since the last call.
    bool takeChange();

private:
    DesktopPrintKeyWatch();
    struct State;
    std::unique_ptr<State> state_;
};

// An openbox rc.xml's own Print bindings: the <keybind key="Print"> elements
// directly in <keyboard>, each with the white space that leads it on its
// line and the line's end when it stands alone there. none when the text
// does not parse as XML.
struct TextSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};
std::optional<std::vector<TextSpan>> openboxPrintBindings(std::string_view rcXml);
// Where a binding goes back into <keyboard>: the start of the line of its
// closing tag (or the tag itself when it shares its line); none without one.
std::optional<std::size_t> openboxKeyboardEnd(std::string_view rcXml);

} // namespace qx::platform
