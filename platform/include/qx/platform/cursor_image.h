#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The mouse pointer the X server shows: its picture (XFixes), its theme name
// and its position.
namespace qx::platform::cursor {

struct CursorImage {
    std::uint64_t serial = 0; // changes with every new pointer picture; 0 for none
    std::string name; // the theme's name ("left_ptr", "xterm"), empty when unnamed
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<std::uint32_t> argb; // premultiplied, rows of `width`
};

class CursorReader {
public:
    ~CursorReader();
    CursorReader(const CursorReader&) = delete;
    CursorReader& operator=(const CursorReader&) = delete;

    // A reader on the display named by DISPLAY; null without a display or XFixes.
    static std::unique_ptr<CursorReader> open();

    // The pointer shown now; false when the server gives none.
    bool current(CursorImage* image);
    // The pointer's position in desktop pixels; false when unknown.
    bool position(int* x, int* y);

private:
    CursorReader();
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace qx::platform::cursor
