import QtQuick
import Quillet

// The icon of one annotation tool by its kind; no icon for a kind it does not know.
Glyph {
    property int kind: 0
    readonly property var names: ["square", "circle", "arrow-up-right", "line-segment", "pen", "highlighter", "text-t",
        "number-circle-one", "checkerboard", "vignette"]

    iconName: kind >= 0 && kind < names.length ? names[kind] : ""
    size: 18
}
