import QtQuick
import QtQuick.Window
import Quillet

// The ink window of one monitor: the desk's ink, a board and its ink, the
// laser trail; the mouse and the keys go to its presenter screen.
Window {
    id: overlay

    required property QtObject presenter
    required property QtObject screenModel

    readonly property QtObject annot: screenModel ? screenModel.model : null
    readonly property real dpr: screenModel ? screenModel.dpr : 1
    readonly property real unit: 1 / dpr
    readonly property int boardKind: screenModel ? screenModel.board : PresenterState.None
    readonly property bool onBoard: boardKind !== PresenterState.None
    readonly property int boardFadeMs: 120
    // Whether what it draws blends with the desktop (a compositing manager
    // runs); without it a board shows and goes at once.
    property bool blends: true
    // The last board shown, so that a closing board fades out in its own colour.
    property int shownBoard: boardKind

    flags: Qt.Tool | Qt.FramelessWindowHint | Qt.WindowStaysOnTopHint
    color: "transparent"
    title: qsTr("演示")

    onBoardKindChanged: if (boardKind !== PresenterState.None) shownBoard = boardKind
    onActiveChanged: if (active) focusItem.forceActiveFocus()

    Connections {
        target: overlay.presenter
        function onModeChanged() {
            if (overlay.presenter.mode !== PresenterState.Draw)
                laser.clear()
        }
    }

    Item {
        id: focusItem
        objectName: "presenterInk"
        anchors.fill: parent
        focus: true

        Component.onCompleted: if (overlay.screenModel) overlay.screenModel.cursorItem = focusItem
        Keys.onPressed: event => {
            event.accepted = overlay.screenModel.keyPressed(event.key, event.modifiers, event.isAutoRepeat)
        }

        AnnotationCanvas {
            anchors.fill: parent
            scaleX: overlay.unit
            scaleY: overlay.unit
            model: overlay.screenModel ? overlay.screenModel.desk : null
            sparse: true
            live: true
        }

        Rectangle {
            id: board
            objectName: "presenterBoard"
            anchors.fill: parent
            readonly property color solid: overlay.shownBoard === PresenterState.Black
                                           ? overlay.presenter.blackBoardColor : overlay.presenter.whiteBoardColor
            // The fade runs on the colour's alpha, not on the item's opacity: each
            // step, and the last, reaches the screen as a change of the board's own
            // content, where an opacity step of the software renderer can be left
            // undrawn at the end of the fade.
            property real fade: overlay.onBoard ? 1 : 0
            color: Qt.rgba(solid.r, solid.g, solid.b, fade)
            visible: fade > 0
            Behavior on fade {
                enabled: overlay.blends
                NumberAnimation { duration: overlay.boardFadeMs; easing.type: Easing.OutCubic }
            }
        }

        AnnotationCanvas {
            anchors.fill: parent
            scaleX: overlay.unit
            scaleY: overlay.unit
            model: overlay.screenModel ? overlay.screenModel.boardModel : null
            visible: overlay.onBoard && model !== null
            sparse: true
            live: true
        }

        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            // Its own cursor would hide the one the screen sets on the ink.
            cursorShape: undefined
            onPressed: mouse => {
                overlay.screenModel.mousePressed(mouse.x, mouse.y, mouse.button, mouse.modifiers)
                if (mouse.button === Qt.LeftButton && overlay.presenter.laser)
                    laser.press(mouse.x, mouse.y)
            }
            onPositionChanged: mouse => {
                overlay.screenModel.mouseMoved(mouse.x, mouse.y, mouse.modifiers)
                laser.move(mouse.x, mouse.y)
            }
            onReleased: mouse => {
                overlay.screenModel.mouseReleased(mouse.x, mouse.y, mouse.button)
                if (mouse.button === Qt.LeftButton)
                    laser.release()
            }
            onDoubleClicked: mouse => {
                if (mouse.button === Qt.LeftButton)
                    overlay.screenModel.mouseDoubleClicked(mouse.x, mouse.y)
            }
            onWheel: wheel => {
                overlay.screenModel.wheeled(wheel.angleDelta.y !== 0 ? wheel.angleDelta.y : wheel.angleDelta.x)
                wheel.accepted = true
            }
        }

        AnnotateObjects {
            anchors.fill: parent
            annot: overlay.annot
            keyTarget: focusItem
            sx: overlay.unit
            sy: overlay.unit
            dpr: overlay.dpr
            visible: overlay.annot !== null
            onKeyForwarded: (key, modifiers) => overlay.screenModel.keyPressed(key, modifiers)
        }

        // Places and sizes itself to the trail, in this item's coordinates.
        LaserTrail {
            id: laser
            color: overlay.presenter.laserColor
            lineWidth: overlay.presenter.laserWidth
        }
    }
}
