import QtQuick
import Quillet

// The capture settings window: title bar and the settings page, which goes
// while the window is hidden and is made again when it shows. The page is
// made by `pages`, on an engine of its own that goes with it.
Window {
    id: window

    required property CaptureSettings editor
    required property WindowFrame frame
    required property QtObject pages
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1

    // The page's width for its tabs and its tab, kept while it is unloaded.
    property real tabsWidth: 0
    property int keptGroup: 0
    readonly property real pageTop: titleBar.height
    property Item page: null

    function clearFocus() { focusSink.forceActiveFocus() }
    function revealFocus() {
        if (window.page)
            window.page.revealFocus()
    }
    onActiveFocusItemChanged: Qt.callLater(window.revealFocus)
    // Shown, the tabs but the current one go; hidden, the whole page goes
    // and is made again at the next show.
    function unloadTabs() {
        if (!window.visible)
            window.pages.dropPage()
        else if (window.page)
            window.page.unloadTabs()
    }
    function showGroup(index) {
        if (window.page)
            window.page.showGroup(index)
    }

    width: 720
    height: 640
    minimumWidth: Math.max(560, Math.ceil(tabsWidth) + 48)
    minimumHeight: 360
    flags: Qt.Window | Qt.FramelessWindowHint
    color: Theme.backdrop && SystemTheme.materials && active ? "transparent" : Theme.page
    title: qsTr("截图设置")
    onVisibleChanged: {
        if (!visible)
            return
        window.loadPage()
        if (window.page)
            window.page.makeCurrent()
    }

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
        id: pageHost
        width: window.width
        height: window.height
    }
    function loadPage() {
        if (!window.page)
            window.page = window.pages.makePage(pageHost)
    }
    Component.onCompleted: loadPage()

    TitleBar {
        id: titleBar
        frame: window.frame
        title: window.title + " - " + Qt.application.displayName
        width: window.width
        z: 2
    }
    WindowEdge { fill: Theme.page; z: 3 }
}
