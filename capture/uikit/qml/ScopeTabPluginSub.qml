import QtQuick
import Quillet

// The plug-in chip inside the first scope tab, shown while that tab is current.
Item {
    id: chip
    required property Item tabs
    required property Item tab
    readonly property bool shown: tabs.current === 0
    readonly property bool monochrome: tabs.pluginIcon.startsWith("image://fileicon/glyph/")
        || tabs.pluginIcon.startsWith("image://fileicon/ph/")
    readonly property real chipWidth: 8 + 16 + 6 + Math.ceil(words.implicitWidth) + 8
    readonly property real fullWidth: 14 + 2 + chipWidth + 6
    width: fullWidth
    height: tab.height
    visible: shown
    Glyph { x: 0; width: 14; anchors.verticalCenter: parent.verticalCenter; glyph: "\ue76c"; size: 12; color: Theme.faint }
    Rectangle {
        x: 16
        width: chip.chipWidth
        height: chip.tab.height - 8
        anchors.verticalCenter: parent.verticalCenter
        radius: Theme.controlRadius
        color: Theme.accentFill
        Image {
            id: icon
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            readonly property real ratio: chip.tabs.pixelRatio
            sourceSize: Qt.size(Math.round(16 * ratio), Math.round(16 * ratio))
            width: 16
            height: 16
            smooth: false
            asynchronous: true
            fillMode: Image.PreserveAspectFit
            source: chip.tabs.pluginIcon
            visible: !chip.monochrome
        }
        Canvas {
            // A monochrome glyph picture takes exactly the words' colour; a logo keeps its own.
            anchors.fill: icon
            visible: chip.monochrome
            readonly property url picture: chip.monochrome ? chip.tabs.pluginIcon : ""
            readonly property color tint: Theme.accentText
            onPictureChanged: if (picture.toString() !== "") loadImage(picture)
            onImageLoaded: requestPaint()
            onTintChanged: requestPaint()
            onPaint: {
                const g = getContext("2d")
                g.reset()
                if (picture.toString() === "" || !isImageLoaded(picture))
                    return
                g.drawImage(picture, 0, 0, width, height)
                g.globalCompositeOperation = "source-in"
                g.fillStyle = tint
                g.fillRect(0, 0, width, height)
            }
        }
        Text {
            id: words
            x: 30
            anchors.verticalCenter: parent.verticalCenter
            text: chip.tabs.pluginLabel
            textFormat: Text.PlainText
            color: Theme.accentText
            font.pixelSize: chip.tabs.captionSize
            font.weight: Theme.fontStrong
        }
        MouseArea {
            anchors.fill: parent
            anchors.margins: -4
            enabled: chip.shown
            onClicked: chip.tabs.pluginClicked()
        }
    }
}
