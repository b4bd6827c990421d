import QtQuick

// brand's field: a neutral box whose edge darkens when focused.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool focused: false
    property bool hovered: false
    property bool error: false
    readonly property color caretColor: look ? look.caret : "black"
    readonly property color textColor: !look ? "black" : enabled ? look.ink : look.ink3
    readonly property color placeholderColor: look ? look.ink3 : "gray"
    readonly property color iconColor: look ? look.ink2 : "gray"
    readonly property real disabledOpacity: 1
    opacity: enabled ? 1 : 0.55
    Rectangle {
        anchors.fill: parent
        visible: part.look !== null
        radius: part.look ? part.look.controlRadius : 0
        color: !part.look ? "transparent" : part.focused ? part.look.inputFocused
            : part.hovered && part.enabled ? part.look.controlHover : part.look.control
        border.width: part.look ? part.look.edge(part.dpr) : 0
        border.color: {
            const l = part.look
            if (!l)
                return "transparent"
            if (part.error)
                return l.danger
            if (part.focused)
                return l.pair(l.fade("black", 0.32), l.fade("white", 0.28))
            if (part.hovered && part.enabled)
                return l.pair(l.fade("black", 0.20), l.fade("white", 0.18))
            return l.controlBorder
        }
        Behavior on color { ColorAnimation { duration: part.look ? part.look.animFast : 0 } }
    }
}
