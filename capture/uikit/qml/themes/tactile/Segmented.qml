import QtQuick

// tactile's segmented control: separate lamp keys for the scope keys in the search groove,
// otherwise a slide switch whose knob is one key riding in a groove.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property int count: 0
    property int currentIndex: -1
    property int hoveredIndex: -1
    property int pressedIndex: -1
    property bool iconOnly: false
    property var segments: []
    property string role: ""
    property real corner: -1
    property bool sliding: false
    // Choices set while the part is first laid out jump.
    property bool laidOut: false
    Component.onCompleted: Qt.callLater(() => { laidOut = true })
    readonly property bool keyed: role === "scope"
    readonly property real padding: keyed || !look ? 0 : look.switchPadding
    readonly property real gap: keyed && look ? look.keyGap : 0
    readonly property bool listed: segments !== null && typeof segments === "object" && segments.length !== undefined
    readonly property int segmentCount: listed && segments.length > 0 ? segments.length : count
    readonly property real leadingInset: keyed ? 18 : 0
    implicitWidth: {
        let w = 2 * padding + Math.max(0, segmentCount - 1) * gap
        for (let i = 0; i < segmentCount; ++i)
            w += givenWidth(i) || 0
        return w
    }

    function given(i) { return listed ? segments[i] : segments }
    function givenWidth(i) {
        const g = given(i)
        return typeof g === "number" ? g : g !== null && typeof g === "object" && g.width !== undefined ? g.width : undefined
    }
    function segmentWidth(i) {
        const w = givenWidth(i)
        if (w !== undefined)
            return w
        const n = Math.max(1, segmentCount)
        return (width - 2 * padding - (n - 1) * gap) / n
    }
    function segmentX(i) {
        const g = given(i)
        if (g !== null && typeof g === "object" && g.x !== undefined)
            return g.x
        let x = padding
        for (let k = 0; k < i; ++k)
            x += segmentWidth(k) + gap
        return x
    }
    function labelOffsetY(i) {
        const half = look ? look.keyTravel / 2 : 1
        if (keyed)
            return i === currentIndex || i === pressedIndex ? half : -half
        if (i !== currentIndex)
            return 0
        return i === pressedIndex ? half : -half
    }
    function labelColor(i) {
        const l = look
        if (!l)
            return "black"
        if (!enabled)
            return l.ink3
        if (i === currentIndex)
            return iconOnly ? l.accent : l.ink
        if (keyed)
            return i === hoveredIndex || i === pressedIndex ? l.ink : l.keyInk
        return i === hoveredIndex ? l.ink : l.ink3
    }
    function labelWeight(i) { return i === currentIndex ? Font.Bold : Font.Normal }
    onCurrentIndexChanged: {
        if (laidOut && visible && look && look.animations && segmentCount > 0) {
            sliding = true
            slideWindow.restart()
        }
    }
    Timer { id: slideWindow; interval: part.look ? part.look.animMove + 50 : 0; onTriggered: part.sliding = false }

    Repeater {
        model: part.keyed ? part.segmentCount : 0
        KeySurface {
            look: part.look
            dpr: part.dpr
            x: part.segmentX(index)
            width: part.segmentWidth(index)
            height: part.height
            corner: part.corner >= 0 ? part.corner : part.look ? part.look.grooveKeyRadius : 2
            indicator: true
            checked: index === part.currentIndex
            hovered: index === part.hoveredIndex
            pressed: index === part.pressedIndex
        }
    }
    Groove {
        anchors.fill: parent
        visible: !part.keyed
        look: part.look
        dpr: part.dpr
        radius: part.look ? part.look.switchRadius : 8
    }
    KeySurface {
        objectName: "segmentedKnob"
        visible: !part.keyed && part.currentIndex >= 0 && part.currentIndex < part.segmentCount
        look: part.look
        dpr: part.dpr
        x: part.segmentX(part.currentIndex)
        width: part.segmentWidth(part.currentIndex)
        y: part.padding
        height: part.height - 2 * part.padding
        corner: part.corner >= 0 ? part.corner : part.look ? part.look.knobRadius : 6
        hovered: part.hoveredIndex === part.currentIndex
        pressed: part.pressedIndex === part.currentIndex
        Behavior on x {
            enabled: part.sliding
            NumberAnimation { duration: part.look ? part.look.animSlide : 0; easing.type: Easing.OutCubic }
        }
        Behavior on width {
            enabled: part.sliding
            NumberAnimation { duration: part.look ? part.look.animSlide : 0; easing.type: Easing.OutCubic }
        }
    }
}
