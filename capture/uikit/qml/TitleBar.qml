import QtQuick
import Quillet

// A frameless window's title bar: icon, title, tool rows and caption buttons.
Item {
    id: bar
    required property WindowFrame frame
    property string title
    property string iconSource
    property string iconGlyph
    property real iconX: 16
    property color foreground: Theme.text
    property bool closeIntercepted: false
    property bool maximizable: true
    property bool labelled: true
    property alias tools: toolRow.children
    property alias leadingTools: leadingRow.children
    property real leadingToolsX: 0
    readonly property real titleSpace: Math.max(0, toolRow.x - titleText.x - 24)
    readonly property real ratio: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property bool windowActive: Window.active
    readonly property color ink: windowActive ? foreground : Qt.rgba(foreground.r, foreground.g, foreground.b, foreground.a * 0.4)
    readonly property bool maximized: Window.window ? Window.window.visibility === Window.Maximized : false
    signal closeRequested()

    height: 48
    width: parent ? parent.width : 0

    Component.onCompleted: {
        frame.addDragArea(bar)
        frame.addControl(captionButtons)
        frame.addControl(toolRow)
        frame.addControl(leadingRow)
        frame.setMaximizeButton(maximizeButton)
    }

    Image {
        id: icon
        visible: bar.labelled && bar.iconGlyph === ""
        x: bar.iconX
        y: Math.round((48 - 16) / 2)
        sourceSize: Qt.size(Math.round(16 * bar.ratio), Math.round(16 * bar.ratio))
        width: sourceSize.width / bar.ratio
        height: sourceSize.height / bar.ratio
        smooth: false
        asynchronous: true
        source: visible ? (bar.iconSource !== "" ? bar.iconSource : bar.frame ? bar.frame.icon : "") : ""
    }
    Glyph {
        id: iconGlyphItem
        visible: bar.labelled && bar.iconGlyph !== ""
        x: bar.iconX
        y: 16
        size: 16
        glyph: bar.iconGlyph
        color: bar.windowActive ? Theme.accent : bar.ink
    }
    Text {
        id: titleText
        visible: bar.labelled
        x: bar.iconX + 16 + 16
        width: Math.max(0, (bar.leadingToolsX > 0 ? bar.leadingToolsX : toolRow.x) - x - (bar.leadingToolsX > 0 || leadingRow.children.length === 0 ? 12 : leadingRow.width + 24))
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontCaption
        color: bar.ink
        elide: Text.ElideRight
    }
    Row {
        id: leadingRow
        x: bar.leadingToolsX > 0 ? bar.leadingToolsX : titleText.x + Math.min(titleText.implicitWidth, titleText.width) + 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
    }
    Row {
        id: toolRow
        x: captionButtons.x - width - (children.length > 0 ? 8 : 0)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
    }
    Row {
        id: captionButtons
        anchors.right: parent.right
        height: parent.height
        CaptionButton {
            objectName: "titleBarMinimize"
            glyph: "\ue921"
            onActivated: bar.Window.window.showMinimized()
        }
        CaptionButton {
            id: maximizeButton
            objectName: "titleBarMaximize"
            visible: bar.maximizable
            glyph: bar.maximized ? "\ue923" : "\ue922"
            hoveredState: bar.frame ? bar.frame.maximizeHovered : false
            pressedState: bar.frame ? bar.frame.maximizePressed : false
            onActivated: bar.maximized ? bar.Window.window.showNormal() : bar.Window.window.showMaximized()
        }
        CaptionButton {
            objectName: "titleBarClose"
            closing: true
            glyph: "\ue8bb"
            onActivated: bar.closeIntercepted ? bar.closeRequested() : bar.Window.window.close()
        }
    }

    component CaptionButton: Rectangle {
        id: button
        property string glyph
        property bool closing: false
        property bool hoveredState: mouse.containsMouse
        property bool pressedState: mouse.pressed
        signal activated()
        width: 46
        height: parent.height
        color: closing
            ? (pressedState ? Theme.closePressed : hoveredState ? Theme.closeHover : "transparent")
            : Qt.rgba(bar.foreground.r, bar.foreground.g, bar.foreground.b, pressedState ? 0.04 : hoveredState ? 0.06 : 0)
        Glyph {
            anchors.centerIn: parent
            glyph: button.glyph
            caption: true
            size: 10
            readonly property color base: button.closing && (button.hoveredState || button.pressedState) ? Theme.accentText : bar.ink
            color: button.pressedState ? Qt.rgba(base.r, base.g, base.b, base.a * 0.7) : base
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.activated()
        }
    }
}
