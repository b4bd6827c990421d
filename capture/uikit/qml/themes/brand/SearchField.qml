import QtQuick
import QtQuick.Shapes

// brand's search field: a white field; focused, the logo colours run along its edge.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property bool flat: false
    property bool focused: false
    property bool hovered: false
    property bool error: false
    readonly property real radius: look ? look.fieldRadius : 0
    readonly property color caretColor: look ? look.caret : "black"
    readonly property color textColor: look ? look.ink : "black"
    readonly property color placeholderColor: look ? look.ink3 : "gray"
    readonly property color iconColor: look ? look.ink2 : "gray"
    readonly property real leadingInset: 60
    readonly property real iconInset: 13
    readonly property real contentOffsetY: -1
    property real focusLevel: focused ? 1 : 0
    Behavior on focusLevel { NumberAnimation { duration: part.visible && part.look && part.look.animations ? 200 : 0; easing.type: Easing.OutCubic } }
    readonly property color neutral: !look ? "transparent" : hovered && !focused ? look.controlBorder : look.fieldEdge
    readonly property real band: look ? Math.round(look.ringWidth * dpr) / dpr : 2

    Rectangle {
        anchors.fill: parent
        visible: part.look !== null
        radius: part.radius
        color: part.look ? part.look.fieldFill : "transparent"
        border.width: part.flat || !part.look ? 0 : part.look.edge(part.dpr)
        border.color: part.flat ? "transparent" : part.neutral
    }
    Rectangle {
        visible: part.flat
        x: part.radius / 2
        width: part.width - part.radius
        height: Math.round(part.dpr) / part.dpr
        y: part.height - height
        color: part.neutral
        opacity: 1 - part.focusLevel
    }
    Rectangle {
        readonly property var l: part.look
        x: part.radius / 2
        width: part.width - part.radius
        height: part.band
        y: part.height - height
        radius: height / 2
        opacity: part.focusLevel
        visible: part.flat && l !== null && opacity > 0
        gradient: logoLine
        Gradient {
            id: logoLine
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: part.look ? part.look.logoRed : "red" }
            GradientStop { position: 0.18; color: part.look ? part.look.logoRed : "red" }
            GradientStop { position: 0.32; color: part.look ? part.look.logoGreen : "green" }
            GradientStop { position: 0.43; color: part.look ? part.look.logoGreen : "green" }
            GradientStop { position: 0.57; color: part.look ? part.look.logoBlue : "blue" }
            GradientStop { position: 0.68; color: part.look ? part.look.logoBlue : "blue" }
            GradientStop { position: 0.82; color: part.look ? part.look.logoAmber : "orange" }
            GradientStop { position: 1; color: part.look ? part.look.logoAmber : "orange" }
        }
    }
    // The ring: the band between the field's outline and the outline inset by the band, filled odd-even.
    Shape {
        id: ring
        objectName: "focusRing"
        anchors.fill: parent
        visible: !part.flat && part.look !== null && part.focusLevel > 0
        opacity: part.focusLevel
        antialiasing: true
        function outline(inset, r) {
            const w = width - 2 * inset, h = height - 2 * inset
            if (w <= 0 || h <= 0)
                return ""
            r = Math.max(0, Math.min(r, w / 2, h / 2))
            const x0 = inset, y0 = inset, x1 = inset + w, y1 = inset + h
            return "M" + (x0 + r) + " " + y0 + "H" + (x1 - r) + "A" + r + " " + r + " 0 0 1 " + x1 + " " + (y0 + r)
                + "V" + (y1 - r) + "A" + r + " " + r + " 0 0 1 " + (x1 - r) + " " + y1
                + "H" + (x0 + r) + "A" + r + " " + r + " 0 0 1 " + x0 + " " + (y1 - r)
                + "V" + (y0 + r) + "A" + r + " " + r + " 0 0 1 " + (x0 + r) + " " + y0 + "Z"
        }
        ShapePath {
            strokeWidth: -1
            fillRule: ShapePath.OddEvenFill
            fillGradient: RingGradient { look: part.look; boxWidth: ring.width; boxHeight: ring.height }
            PathSvg {
                path: ring.outline(0, part.radius) + ring.outline(part.band, Math.max(0, part.radius - part.band))
            }
        }
    }
}
