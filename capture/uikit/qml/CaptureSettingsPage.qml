import QtQuick
import Quillet

// The settings window's page: its name and tabs, and the current tab's cards,
// which scroll. The window unloads it while hidden.
Item {
    id: page
    // The settings window.
    required property var owner
    Component.onDestruction: page.owner.keptGroup = options.currentGroup
    function unloadTabs() { options.unloadTabs() }
    function makeCurrent() { options.makeCurrent() }
    function showGroup(index) {
        page.owner.clearFocus()
        options.currentGroup = index
        flick.contentY = 0
    }
    // The control the keyboard focus goes to scrolls into view whole,
    // with room for its focus ring, the view moving no further than
    // that takes.
    readonly property real focusRoom: 8
    function revealFocus() {
        const item = page.owner.activeFocusItem
        let inside = item
        while (inside && inside !== options)
            inside = inside.parent
        if (!inside)
            return
        const top = item.mapToItem(flick.contentItem, 0, 0).y - focusRoom
        const bottom = top + item.height + 2 * focusRoom
        let y = flick.contentY
        if (bottom > y + flick.height)
            y = bottom - flick.height
        if (top < y)
            y = top
        y = Math.max(0, Math.min(y, flick.contentHeight - flick.height))
        if (Math.abs(y - flick.contentY) > 0.01)
            flick.contentY = Math.round(y * page.owner.dpr) / page.owner.dpr
    }

    Binding {
        target: page.owner
        property: "tabsWidth"
        value: groupTabs.implicitWidth
        restoreMode: Binding.RestoreNone
    }

    Item {
        id: header
        y: page.owner.pageTop
        width: page.owner.width
        height: Theme.snapUp(headerColumn.height + 16, page.owner.dpr)
        z: 1
        Column {
            id: headerColumn
            x: 24
            y: 8
            width: parent.width - 48
            spacing: 6
            Text {
                text: qsTr("截图")
                color: Theme.text
                font.pixelSize: Theme.fontDisplay
                font.weight: Theme.fontStrong
            }
            PageTabs {
                id: groupTabs
                objectName: "captureGroupTabs"
                labels: options.groups
                current: options.currentGroup
                Accessible.name: qsTr("截图设置分类")
                onActivated: index => page.owner.showGroup(index)
            }
        }
        Hook {
            part: Theme.separator
            orientation: Qt.Horizontal
            x: 24
            y: header.height - height
            width: header.width - 48
            height: 1 / page.owner.dpr
            dpr: page.owner.dpr
            opacity: flick.contentY > 2 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    Flickable {
        id: flick
        objectName: "captureSettingsFlick"
        y: header.y + header.height
        width: page.owner.width
        height: page.owner.height - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: options.implicitHeight + 36
        MouseArea {
            width: flick.contentWidth
            height: Math.max(flick.height, flick.contentHeight)
            onClicked: page.owner.clearFocus()
        }
        CaptureOptions {
            id: options
            editor: page.owner.editor
            currentGroup: page.owner.keptGroup
            x: 24
            y: 12
            width: flick.width - 48
            dpr: page.owner.dpr
            transform: ScrollPixelAlignment {
                view: flick
                viewY: flick.contentY
                itemY: options.y
                pixelBias: 0.02
            }
        }
    }
    ListWheelScroll {
        view: flick
        animate: SystemTheme.animations
    }
}
