import QtQuick
import QtQuick.Shapes

// tactile's check box: a key held down while checked, with a stroked tick (a dash when mixed) on its face.
KeySurface {
    id: box
    property Item toggle: null
    readonly property bool held: toggle !== null && toggle.active && (toggle.checked || toggle.mixed)
    anchors.fill: parent
    look: toggle ? toggle.look : null
    dpr: toggle ? toggle.dpr : 1
    corner: look ? look.smallControlRadius : 4
    checked: held
    hovered: toggle !== null && toggle.hovered
    pressed: toggle !== null && toggle.pressed

    Shape {
        objectName: "checkMark"
        visible: box.held && box.look !== null
        width: 12
        height: 12
        x: Math.round((box.width - width) / 2 * box.dpr) / box.dpr
        y: Math.round(((box.height - height) / 2 + box.contentOffsetY) * box.dpr) / box.dpr
        ShapePath {
            strokeColor: !box.look ? "transparent" : box.enabled ? box.look.ink : box.look.ink3
            strokeWidth: 1.75
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: box.toggle && box.toggle.mixed ? "M2.5 6L9.5 6" : "M1.8 6.4L4.8 9.3L10.2 3.2" }
        }
    }
}
