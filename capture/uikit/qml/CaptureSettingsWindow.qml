import QtQuick
import Quillet

// The capture settings window: title bar, the page's name and tabs, and the
// current tab's cards, which scroll.
Window {
    id: window

    required property CaptureSettings editor
    required property WindowFrame frame
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

    function clearFocus() { focusSink.forceActiveFocus() }
    // The control the keyboard focus goes to scrolls into view whole, with
    // room for its focus ring, the view moving no further than that takes.
    readonly property real focusRoom: 8
    function revealFocus() {
        const item = window.activeFocusItem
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
            flick.contentY = Math.round(y * window.dpr) / window.dpr
    }
    onActiveFocusItemChanged: Qt.callLater(window.revealFocus)
    function unloadTabs() { options.unloadTabs() }
    function showGroup(index) {
        clearFocus()
        options.currentGroup = index
        flick.contentY = 0
    }

    width: 720
    height: 640
    minimumWidth: Math.max(560, Math.ceil(groupTabs.implicitWidth) + 48)
    minimumHeight: 360
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.backdrop && SystemTheme.materials && active ? "transparent" : Theme.page
    title: qsTr("截图设置")
    onVisibleChanged: if (visible) options.makeCurrent()

    Item {
        id: focusSink
        focus: true
        Keys.onEscapePressed: event => {
            if (!window.editor.recordingHotkey)
                window.close()
            event.accepted = true
        }
    }

    Item {
        id: header
        y: titleBar.height
        width: window.width
        height: Theme.snapUp(headerColumn.height + 16, window.dpr)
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
                onActivated: index => window.showGroup(index)
            }
        }
        Hook {
            part: Theme.separator
            orientation: Qt.Horizontal
            x: 24
            y: header.height - height
            width: header.width - 48
            height: 1 / window.dpr
            dpr: window.dpr
            opacity: flick.contentY > 2 ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 120 } }
        }
    }

    Flickable {
        id: flick
        objectName: "captureSettingsFlick"
        y: header.y + header.height
        width: window.width
        height: window.height - y
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: width
        contentHeight: options.implicitHeight + 36
        MouseArea {
            width: flick.contentWidth
            height: Math.max(flick.height, flick.contentHeight)
            onClicked: window.clearFocus()
        }
        CaptureOptions {
            id: options
            editor: window.editor
            x: 24
            y: 12
            width: flick.width - 48
            dpr: window.dpr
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

    TitleBar {
        id: titleBar
        frame: window.frame
        title: window.title + " - " + Qt.application.displayName
        width: window.width
        z: 2
    }
    WindowEdge { fill: Theme.page; z: 3 }
}
