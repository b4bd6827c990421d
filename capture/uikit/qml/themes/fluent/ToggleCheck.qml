import QtQuick
import Quillet

// A check box's mark, shown while the box is lit.
PhosphorGlyph {
    property Item toggle: null
    anchors.centerIn: parent
    glyph: "\ue73e"
    size: toggle ? Math.round(0.6 * toggle.height) : 12
    color: toggle && toggle.look ? toggle.look.accentText : "white"
    visible: toggle !== null && toggle.lit
}
