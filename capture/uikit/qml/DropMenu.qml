import QtQuick
import Quillet

// A drop-down menu under (or above) its anchor button.
Item {
    id: menu
    required property Item anchor
    property var entries: []
    property real menuWidth: 200
    property bool alignLeft: false
    property bool open: false
    property int hovered: -1
    property bool made: false
    readonly property real dpr: Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1
    readonly property var hostWindow: anchor ? anchor.Window.window : null
    readonly property var frame: hostWindow && hostWindow.frame !== undefined ? hostWindow.frame : null
    signal activated(int index)

    parent: anchor && anchor.Window.contentItem ? anchor.Window.contentItem : null
    anchors.fill: parent
    z: 1000
    visible: open

    onOpenChanged: {
        hovered = -1
        if (!open)
            return
        made = true
        if (frame)
            frame.addPopup(box)
        place()
    }
    function entryAt(index) { return entryRepeater.itemAt(index) }
    function place() {
        const p = anchor.mapToItem(menu, 0, 0)
        const below = p.y + anchor.height + 4
        box.x = Math.max(8, Math.min(alignLeft ? p.x : p.x + anchor.width - box.width, width - box.width - 8))
        box.y = below + box.height <= height - 8 ? below : Math.max(8, p.y - box.height - 4)
    }

    MouseArea {
        anchors.fill: parent
        onPressed: mouse => {
            const onAnchor = menu.anchor.contains(menu.anchor.mapFromItem(menu, mouse.x, mouse.y))
            if (!onAnchor)
                menu.open = false
            mouse.accepted = false
        }
        onWheel: wheel => {
            menu.open = false
            wheel.accepted = false
        }
    }
    Item {
        id: box
        objectName: "dropMenuBox"
        readonly property real padding: Theme.menuPadding
        readonly property real widest: {
            let w = 0
            for (let i = 0; i < entryRepeater.count; ++i) {
                const entry = entryRepeater.itemAt(i)
                if (entry)
                    w = Math.max(w, entry.naturalWidth)
            }
            return w
        }
        width: Math.max(menu.menuWidth, Math.ceil(widest) + 2 * padding)
        height: entryColumn.height + 2 * padding
        // The entries are made and laid out after the first open: placed again at their size.
        onWidthChanged: if (menu.open) menu.place()
        onHeightChanged: if (menu.open) menu.place()
        MouseArea { anchors.fill: parent; hoverEnabled: true }
        Hook { anchors.fill: parent; lazy: true; part: Theme.menuFrame; dpr: menu.dpr }
        Hook {
            id: highlight
            objectName: "dropMenuHighlight"
            lazy: true
            part: Theme.rowHighlight
            role: "menu"
            readonly property Item under: menu.hovered >= 0 ? entryRepeater.itemAt(menu.hovered) : null
            readonly property bool plain: item !== null && !("role" in item) && !("inMenu" in item)
            visible: under !== null
            hovered: !plain
            selected: !plain
            x: box.padding
            width: box.width - 2 * box.padding
            height: Theme.menuItemHeight
            property bool placed: false
            y: under ? box.padding + under.y : y
            Behavior on y {
                enabled: highlight.placed && Theme.rowSlide > 0 && SystemTheme.animations
                NumberAnimation { duration: Theme.rowSlide; easing.type: Easing.OutCubic }
            }
            onUnderChanged: placed = under !== null
            Rectangle {
                anchors.fill: parent
                visible: highlight.plain
                radius: Theme.menuItemRadius
                color: Theme.menuHover
            }
        }
        Column {
            id: entryColumn
            x: box.padding
            y: box.padding
            width: box.width - 2 * box.padding
            Repeater {
                id: entryRepeater
                model: menu.made ? menu.entries : []
                Item {
                    objectName: "dropMenuEntry-" + index
                    width: entryColumn.width
                    height: Theme.menuItemHeight
                    readonly property real naturalWidth: label.x + label.implicitWidth + 14
                    readonly property color ink: modelData.danger ? Theme.danger : Theme.text
                    Glyph {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        size: 16
                        glyph: modelData.glyph || ""
                        iconName: modelData.iconName || ""
                        color: parent.ink
                    }
                    Text {
                        id: label
                        x: 36
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.text
                        textFormat: Text.PlainText
                        color: parent.ink
                        font.pixelSize: Theme.menuCaptionSize
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        onContainsMouseChanged: {
                            if (containsMouse)
                                menu.hovered = index
                            else if (menu.hovered === index)
                                menu.hovered = -1
                        }
                        onClicked: {
                            menu.open = false
                            menu.activated(index)
                        }
                    }
                }
            }
        }
    }
}
