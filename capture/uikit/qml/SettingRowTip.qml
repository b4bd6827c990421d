import QtQuick
import Quillet

// The tip badge after a row's title, with its essential hover tip.
Item {
    id: badge
    required property Item row
    required property Item title
    width: 20
    height: 20
    visible: !row.searching
    x: title.x + Math.min(title.implicitWidth, title.width) + 4 + row.leftInset
    y: title.lineCount <= 1 ? title.mapToItem(row, 0, 0).y + (title.height - height) / 2 : title.mapToItem(row, 0, 0).y + 2
    Glyph { anchors.centerIn: parent; glyph: "\ue946"; size: 14; color: mouse.containsMouse ? Theme.accent : Theme.subtext }
    MouseArea { id: mouse; anchors.fill: parent; hoverEnabled: true; cursorShape: Qt.PointingHandCursor }
    HoverTip { target: mouse.containsMouse ? badge : null; text: badge.row.tip; delay: 150; maxWidth: 420; essential: true }
}
