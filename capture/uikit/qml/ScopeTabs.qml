import QtQuick
import Quillet

// A segmented choice of scopes (one, or several with multiSelect), with an
// optional sub-scopeTab and a plug-in chip inside the scopeTabs.
Rectangle {
    id: scopeTabs
    property int current: 0
    property bool contentTab: true
    property var labels: contentTab ? [qsTr("全部"), qsTr("文件"), qsTr("内容")] : [qsTr("全部"), qsTr("文件")]
    property int subOf: -1
    property int subValue: -1
    property string subLabel
    property string pluginLabel
    property string pluginIcon
    property var disabled: []
    property bool multiSelect: false
    property var checkedIndices: []
    property real dpr: 0
    property string role
    property bool scaled: false
    property int hoveredIndex: -1
    property int pressedIndex: -1
    property var segments: []
    readonly property real pixelRatio: dpr > 0 ? dpr : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property bool animate: SystemTheme.animations && Window.window !== null && Window.window.visible
    readonly property bool segmentedPart: !multiSelect
    readonly property real tabHeight: scaled ? Theme.tabHeight : [28, 32, 36][Theme.step]
    readonly property real shownTabHeight: segmentedPart ? Math.min(tabHeight, height) : Math.min(tabHeight, height - 6)
    readonly property int bodySize: scaled ? Theme.uiBody : Theme.fontBody
    readonly property int captionSize: scaled ? Theme.uiCaption : Theme.fontCaption
    readonly property int currentSegment: {
        for (let i = 0; i < labels.length; ++i) {
            if (i === current || (i === subOf && current === subValue))
                return i
        }
        return -1
    }
    signal activated(int scope)
    signal toggled(int index, bool checked)
    signal pluginClicked()

    function onPixel(v) { return Math.round(v * pixelRatio) / pixelRatio }
    function rebuild() {
        const list = []
        for (let i = 0; i < tabRepeater.count; ++i) {
            const scopeTab = tabRepeater.itemAt(i)
            if (scopeTab)
                list.push({"x": row.x + scopeTab.x, "width": scopeTab.width, "label": scopeTab.labelWidth})
        }
        segments = list
    }

    implicitWidth: row.width + 6
    implicitHeight: tabHeight + 6
    radius: Theme.largeCardRadius
    color: segmentedPart ? "transparent" : Theme.track

    Hook {
        id: face
        visible: scopeTabs.segmentedPart
        part: scopeTabs.segmentedPart ? Theme.segmented : null
        y: (scopeTabs.height - height) / 2
        width: scopeTabs.width
        height: scopeTabs.shownTabHeight
        count: scopeTabs.labels.length
        currentIndex: scopeTabs.currentSegment
        hoveredIndex: scopeTabs.hoveredIndex
        pressedIndex: scopeTabs.pressedIndex
        segments: scopeTabs.segments
        role: scopeTabs.role
        dpr: scopeTabs.pixelRatio
    }
    Row {
        id: row
        x: scopeTabs.onPixel((scopeTabs.width - width) / 2)
        y: scopeTabs.onPixel((scopeTabs.height - height) / 2)
        spacing: 2
        onXChanged: scopeTabs.rebuild()
        Repeater {
            id: tabRepeater
            model: scopeTabs.labels
            Rectangle {
                id: scopeTab
                readonly property bool checked: scopeTabs.multiSelect && scopeTabs.checkedIndices.indexOf(index) >= 0
                readonly property bool holdsSub: index === scopeTabs.subOf && scopeTabs.current === scopeTabs.subValue
                readonly property bool active: checked || index === scopeTabs.current || holdsSub
                readonly property bool off: scopeTabs.disabled.indexOf(index) >= 0
                readonly property real lead: scopeTabs.segmentedPart && face.out("leadingInset", 0) > 0 ? face.out("leadingInset", 0) : 12
                readonly property real labelWidth: Theme.snapUp(words.implicitWidth + (scopeTabs.multiSelect ? 38 : lead + 12), scopeTabs.pixelRatio)
                readonly property bool subShown: index === scopeTabs.subOf && scopeTabs.subLabel !== "" && active
                readonly property Item sub: subShown || subMade ? subLoader.item : null
                property bool subMade: false
                onSubShownChanged: if (subShown) subMade = true
                width: labelWidth + (subShown && subLoader.item ? subLoader.item.fullWidth - 8 : 0)
                height: scopeTabs.shownTabHeight
                radius: Theme.largeControlRadius
                clip: true
                color: scopeTabs.segmentedPart ? "transparent" : active ? Theme.chipActive : mouse.containsMouse ? Theme.chipHover : "transparent"
                border.width: !scopeTabs.segmentedPart && active ? Theme.edge(scopeTabs.pixelRatio) : 0
                border.color: Theme.chipBorder
                onXChanged: scopeTabs.rebuild()
                onWidthChanged: scopeTabs.rebuild()
                Behavior on width { enabled: scopeTabs.animate; NumberAnimation { duration: 150; easing.type: Easing.OutCubic } }
                Accessible.role: scopeTabs.multiSelect ? Accessible.CheckBox : Accessible.RadioButton
                Accessible.name: modelData
                Accessible.checked: active
                Glyph {
                    visible: scopeTabs.multiSelect
                    x: 8
                    anchors.verticalCenter: parent.verticalCenter
                    size: 14
                    glyph: scopeTab.checked ? "\ue73e" : "\ue739"
                    color: scopeTab.off ? Theme.faint : scopeTab.checked ? Theme.accent : Theme.subtext
                }
                Text {
                    id: words
                    x: scopeTabs.multiSelect ? 26 : scopeTab.lead
                    y: scopeTabs.onPixel((scopeTab.height - height) / 2) + (scopeTabs.segmentedPart ? face.call("labelOffsetY", [index], 0) : 0)
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: scopeTabs.bodySize
                    readonly property color own: scopeTab.off ? Theme.faint : scopeTab.active && !scopeTab.holdsSub ? Theme.text : Theme.subtext
                    color: scopeTabs.segmentedPart && !scopeTab.off && !scopeTab.holdsSub ? face.call("labelColor", [index], own) : own
                    font.weight: scopeTabs.segmentedPart ? face.call("labelWeight", [index], scopeTab.active ? Theme.fontStrong : Font.Normal)
                        : scopeTab.active ? Theme.fontStrong : Font.Normal
                }
                MouseArea {
                    id: mouse
                    width: scopeTab.labelWidth
                    height: scopeTab.height
                    enabled: !scopeTab.off
                    hoverEnabled: true
                    onContainsMouseChanged: scopeTabs.hoveredIndex = containsMouse ? index : (scopeTabs.hoveredIndex === index ? -1 : scopeTabs.hoveredIndex)
                    onPressedChanged: scopeTabs.pressedIndex = pressed ? index : (scopeTabs.pressedIndex === index ? -1 : scopeTabs.pressedIndex)
                    onClicked: scopeTabs.multiSelect ? scopeTabs.toggled(index, !scopeTab.checked) : scopeTabs.activated(index)
                }
                Loader {
                    id: subLoader
                    active: scopeTab.subMade
                    x: scopeTab.labelWidth - 8
                    height: scopeTab.height
                    sourceComponent: ScopeTabSub { tabs: scopeTabs; tab: scopeTab }
                }
                Loader {
                    active: index === 0 && scopeTabs.pluginLabel !== ""
                    x: scopeTab.labelWidth - 8
                    height: scopeTab.height
                    sourceComponent: ScopeTabPluginSub { tabs: scopeTabs; tab: scopeTab }
                }
            }
        }
    }
    Component.onCompleted: rebuild()
}
