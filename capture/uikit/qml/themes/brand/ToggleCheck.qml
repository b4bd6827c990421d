import QtQuick
import QtQuick.Shapes

// brand's check mark: a stroked tick, or a dash when mixed.
Shape {
    id: mark
    property Item toggle: null
    anchors.fill: parent
    visible: toggle !== null && toggle.lit
    readonly property real s: height / 20
    ShapePath {
        strokeColor: mark.toggle && mark.toggle.look ? mark.toggle.look.neutralFillInk : "white"
        strokeWidth: 1.6
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        PathPolyline {
            path: mark.toggle && mark.toggle.mixed
                ? [Qt.point(6 * mark.s, 10 * mark.s), Qt.point(14 * mark.s, 10 * mark.s)]
                : [Qt.point(5.5 * mark.s, 10.25 * mark.s), Qt.point(8.5 * mark.s, 13.25 * mark.s), Qt.point(14.5 * mark.s, 7 * mark.s)]
        }
    }
}
