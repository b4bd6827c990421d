import QtQuick
import Quillet

// Tabs under a page title; each label keeps its place when it turns bold.
Item {
    id: tabs
    property var labels: []
    property int current: 0
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property real inset: Theme.tok("pageTabsInset", -12)
    readonly property bool tracked: inset >= 0
    readonly property real pad: tracked ? Theme.tok("pageTabsPad", 0) : 0
    property int hoveredIndex: -1
    property int pressedIndex: -1
    property var segments: []
    signal activated(int index)

    implicitHeight: [36, 40, 44][Theme.step]
    implicitWidth: cells.x + cells.width + pad
    activeFocusOnTab: true
    Keys.onLeftPressed: if (current > 0) activated(current - 1)
    Keys.onRightPressed: if (current < labels.length - 1) activated(current + 1)

    function rebuild() {
        const list = []
        for (let i = 0; i < cellRepeater.count; ++i) {
            const cell = cellRepeater.itemAt(i)
            if (cell)
                list.push({"x": cells.x + cell.x, "width": cell.width})
        }
        segments = list
    }
    Hook {
        id: track
        y: 2
        width: tabs.width
        height: tabs.height - (tabs.tracked ? 4 : 3)
        part: Theme.segmented
        role: "tabs"
        count: tabs.labels.length
        currentIndex: tabs.current
        hoveredIndex: tabs.hoveredIndex
        pressedIndex: tabs.pressedIndex
        segments: tabs.segments
        dpr: tabs.dpr
    }
    Row {
        id: cells
        x: tabs.inset + tabs.pad
        height: tabs.height
        onXChanged: tabs.rebuild()
        onWidthChanged: tabs.rebuild()
        Repeater {
            id: cellRepeater
            model: tabs.labels
            Item {
                width: Math.ceil(bold.width) + 24
                height: cells.height
                onXChanged: tabs.rebuild()
                onWidthChanged: tabs.rebuild()
                TextMetrics { id: bold; text: modelData; font.pixelSize: Theme.fontBody; font.weight: Theme.fontStrong }
                readonly property bool isCurrent: index === tabs.current
                Text {
                    anchors.centerIn: parent
                    anchors.verticalCenterOffset: (tabs.tracked ? 1 : -2) + track.call("labelOffsetY", [index], 0)
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.fontBody
                    font.weight: track.call("labelWeight", [index], parent.isCurrent ? Theme.fontStrong : Font.Normal)
                    color: track.call("labelColor", [index],
                        (parent.isCurrent || index === tabs.hoveredIndex) && index !== tabs.pressedIndex ? Theme.text : Theme.subtext)
                }
                Rectangle {
                    visible: tabs.activeFocus && parent.isCurrent
                    y: 2
                    width: parent.width
                    height: tabs.height - 4
                    color: "transparent"
                    radius: Theme.controlRadius
                    border.width: 2
                    border.color: Theme.text
                }
                MouseArea {
                    anchors.fill: parent
                    hoverEnabled: true
                    onContainsMouseChanged: tabs.hoveredIndex = containsMouse ? index : (tabs.hoveredIndex === index ? -1 : tabs.hoveredIndex)
                    onPressedChanged: tabs.pressedIndex = pressed ? index : (tabs.pressedIndex === index ? -1 : tabs.pressedIndex)
                    onClicked: tabs.activated(index)
                }
            }
        }
    }
    Component.onCompleted: rebuild()
}
