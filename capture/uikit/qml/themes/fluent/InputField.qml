import QtQuick

// fluent's field box, with the accent underline while focused or in error.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool focused: false
    property bool hovered: false
    property bool error: false
    readonly property bool underlined: focused || error
    readonly property color textColor: look ? look.text : "black"
    readonly property color placeholderColor: look ? look.faint : "gray"
    readonly property color caretColor: look ? look.accentLine : "black"
    readonly property color iconColor: look ? look.subtext : "gray"
    readonly property real disabledOpacity: 0.4

    Rectangle {
        anchors.fill: parent
        visible: part.look !== null
        radius: part.look ? part.look.controlRadius : 0
        color: !part.look ? "transparent" : part.focused ? part.look.inputFocused
            : part.hovered ? part.look.controlHover : part.look.control
        border.width: part.look ? part.look.edge(part.dpr) : 0
        border.color: part.look ? part.look.controlBorder : "transparent"
        Rectangle {
            visible: part.underlined
            readonly property real e: part.look ? part.look.edge(part.dpr) : 1
            x: e
            width: parent.width - 2 * e
            height: Math.round(2 * part.dpr) / part.dpr
            y: parent.height - height
            radius: part.look ? part.look.lineRadius : 0
            color: !part.look ? "transparent" : part.error ? part.look.danger : part.look.accent
        }
    }
}
