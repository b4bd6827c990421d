import QtQuick

// tactile's field: a groove with a light lip; focus shows as a faint rim.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool focused: false
    property bool hovered: false
    property bool error: false
    property real corner: -1
    readonly property real h: look ? look.hair(dpr) : 1
    readonly property real radius: corner >= 0 ? corner : (look ? look.keyRadius : 0)
    readonly property color textColor: !look ? "black" : enabled ? look.ink : look.ink3
    readonly property color placeholderColor: look ? look.ink3 : "gray"
    readonly property color caretColor: look ? look.caret : "black"
    readonly property real disabledOpacity: 1
    Rectangle {
        y: part.h
        width: part.width
        height: part.height
        radius: part.radius
        color: part.look ? part.look.seamLight : "transparent"
    }
    Groove {
        anchors.fill: parent
        look: part.look
        dpr: part.dpr
        radius: part.radius
        tone: !part.look ? "transparent" : !part.enabled ? part.look.panelBottom
            : part.focused || part.hovered ? Qt.tint(part.look.slot, part.look.fade("white", part.look.dark ? 0.02 : 0.35)) : part.look.slot
        shade: part.enabled && part.look ? part.look.slotShade : "transparent"
        fadeColor: part.enabled && part.look ? part.look.slotFade : "transparent"
    }
    Rectangle {
        anchors.fill: parent
        visible: part.enabled && (part.focused || part.error) && part.look !== null
        radius: part.radius
        color: "transparent"
        border.width: part.h
        border.color: !part.look ? "transparent" : part.error ? part.look.dangerInk : part.look.fade(part.look.ink3, 0.6)
    }
}
