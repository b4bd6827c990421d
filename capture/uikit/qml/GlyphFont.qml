import QtQuick
import Quillet

// What the system icon font draws of a Glyph that its item cannot draw.
Item {
    id: part
    required property PhosphorGlyph icon
    anchors.fill: parent
    visible: icon.fontDrawn
    readonly property string shown: icon.fontDrawn && SystemTheme.hasGlyph(icon.glyph) ? icon.glyph : ""
    readonly property font font: SystemTheme.glyphFont(Theme.iconFont,
        icon.size / (icon.caption ? 1 : SystemTheme.iconScale) * 72 / 96)

    Text {
        anchors.centerIn: parent
        text: part.shown
        font: part.font
        color: part.icon.color
        scale: part.icon.inkScale
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    Loader {
        anchors.centerIn: parent
        active: part.icon.fontDrawn && part.icon.overlay !== "" && SystemTheme.hasGlyph(part.icon.overlay)
        sourceComponent: Text {
            text: part.icon.overlay
            font: part.font
            color: part.icon.color
            scale: part.icon.inkScale
        }
    }
}
