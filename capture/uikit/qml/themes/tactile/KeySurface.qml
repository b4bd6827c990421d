import QtQuick

// tactile's key: a face on a side that goes down when pressed, with an optional lamp.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool hovered: false
    property bool pressed: false
    property bool checked: false
    property bool current: false
    property bool highlighted: false
    property bool danger: false
    property bool flat: false
    property real corner: -1
    property string role: ""
    property bool indicator: false
    property bool drop: true
    property color downFill: "transparent"
    property bool settled: false
    Component.onCompleted: Qt.callLater(() => { settled = true })

    readonly property real travel: look ? look.keyTravel : 2
    readonly property real h: look ? look.hair(dpr) : 1
    readonly property real radius: corner >= 0 ? corner : !look ? 0 : role === "fieldKey" ? look.grooveKeyRadius : look.keyRadius
    readonly property bool down: pressed || checked || current
    readonly property bool bare: flat && !hovered && !down
    readonly property var solid: danger && look ? look.dangerFillColor : highlighted && look ? look.accentFillColor
        : downFill.a > 0 && down ? downFill : null
    readonly property bool tinted: solid !== null && enabled
    readonly property real contentOffsetY: bare ? 0 : down ? travel / 2 : -travel / 2
    readonly property var foreground: !look ? undefined : !enabled ? look.ink3 : tinted ? "#FFFFFF" : current ? look.accent
        : down || hovered ? look.ink : look.keyInk
    readonly property var iconColor: foreground
    readonly property int fontWeight: checked && !tinted ? Font.Bold : Font.Normal
    readonly property real leadingInset: indicator && look ? look.ledInset + look.ledSize + look.ledGap : 0
    readonly property real disabledOpacity: 1

    readonly property color faceTop: !look ? "transparent" : !enabled ? look.keyDisabledFace
        : tinted ? (down ? solid : Qt.lighter(solid, 1.05)) : down ? look.keyDownTop : look.keyFaceTop
    readonly property color faceBottom: !look ? "transparent" : !enabled ? look.keyDisabledFace
        : tinted ? solid : down ? look.keyDownBottom : look.keyFaceBottom
    readonly property color rim: !look ? "transparent" : tinted ? look.chipDownRim : look.keyRim
    readonly property color rimBottom: !look ? "transparent" : tinted ? look.chipDownWall : look.keyRimBottom
    readonly property color side: !look ? "transparent" : !enabled ? look.keyDisabledFace
        : tinted ? Qt.darker(solid, 1.45) : look.keySideColor
    readonly property color cap: !look ? "transparent" : tinted ? (down ? Qt.tint(solid, look.chipDownWall)
        : Qt.tint(faceTop, look.fade("white", 0.22))) : down ? Qt.tint(look.keyDownTop, look.keyWall)
        : Qt.tint(look.keyFaceTop, look.keyHighlight)
    readonly property real body: height - 2 * h

    Item {
        anchors.fill: parent
        visible: part.look !== null && !part.bare
        Rectangle {
            visible: part.drop && part.enabled && !part.down
            x: 0.6 * part.radius
            width: part.width - 1.2 * part.radius
            y: part.height
            height: part.h
            color: part.look ? part.look.keyDrop : "transparent"
            opacity: 0.1
        }
        Rectangle {
            anchors.fill: parent
            radius: part.radius
            gradient: Gradient {
                GradientStop { position: 0; color: Qt.tint(part.faceTop, part.rim) }
                GradientStop { position: Math.max(0, (part.height - part.radius - 1) / Math.max(1, part.height)); color: Qt.tint(part.faceBottom, part.rim) }
                GradientStop { position: 1; color: Qt.tint(part.faceBottom, part.down || !part.enabled ? part.rim : part.rimBottom) }
            }
        }
        Rectangle {
            x: part.h; y: part.h
            width: part.width - 2 * part.h
            height: part.body
            radius: Math.max(0, part.radius - part.h)
            color: part.side
        }
        Rectangle {
            visible: part.enabled
            x: part.h; y: part.h
            width: part.width - 2 * part.h
            height: part.down ? part.body : part.body - part.travel
            radius: Math.max(0, part.radius - part.h)
            color: part.cap
        }
        Rectangle {
            id: face
            x: part.h
            width: part.width - 2 * part.h
            y: !part.enabled ? part.h : part.down ? part.h + part.travel : 2 * part.h
            height: !part.enabled ? part.body : part.down ? part.body - part.travel : part.body - part.travel - part.h
            radius: Math.max(0, part.radius - part.h)
            gradient: Gradient {
                GradientStop { position: 0; color: part.faceTop }
                GradientStop { position: 1; color: part.faceBottom }
            }
            Behavior on y { enabled: part.settled; NumberAnimation { duration: part.look ? part.look.animFast : 0; easing.type: Easing.OutCubic } }
            Behavior on height { enabled: part.settled; NumberAnimation { duration: part.look ? part.look.animFast : 0; easing.type: Easing.OutCubic } }
            Lamp {
                visible: part.indicator
                look: part.look
                dpr: part.dpr
                lit: part.checked
                x: part.look ? Math.round(part.look.ledInset * part.dpr) / part.dpr : 7
                y: Math.round((face.height - height) / 2 * part.dpr) / part.dpr
            }
        }
    }
}
