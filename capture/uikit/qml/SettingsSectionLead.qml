import QtQuick
import Quillet

// The page's name over its first found section while searching; a link opens the page.
Item {
    id: lead
    required property Item section
    readonly property var info: section.pageInfo
    width: section.width
    height: 32
    Row {
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        Glyph { glyph: lead.info ? lead.info.glyph : ""; size: 18; color: Theme.text; anchors.verticalCenter: parent.verticalCenter }
        Text {
            text: lead.info ? lead.info.title : ""
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontTitle
            font.weight: Theme.fontStrong
            color: Theme.text
            elide: Text.ElideRight
        }
    }
    Text {
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: qsTr("在“%1”中查看").arg(lead.info ? lead.info.title : "") + "  ›"
        textFormat: Text.PlainText
        font.pixelSize: Theme.fontCaption
        font.underline: link.containsMouse
        color: link.pressed ? Theme.subtext : Theme.accent
        MouseArea {
            id: link
            anchors.fill: parent
            anchors.margins: -4
            hoverEnabled: true
            onClicked: lead.section.column.openPage(lead.section.page, lead.section.tab)
        }
    }
}
