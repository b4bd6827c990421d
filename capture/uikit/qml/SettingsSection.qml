import QtQuick
import Quillet

// A titled card of setting rows, shown on its page and tab of the settings column.
Column {
    id: section
    property string title
    property string glyph: ""
    property string note
    property int page: -1
    property int tab: 0
    property bool shown: true
    default property alias rows: cardColumn.data
    readonly property Item column: parent
    readonly property var search: column && column.search !== undefined ? column.search : null
    readonly property bool searching: search !== null && search.active
    readonly property var pageInfo: column && column.pages !== undefined && page >= 0 ? column.pages[page] : null
    readonly property var pageKeywords: column && column.pageKeywords !== undefined ? column.pageKeywords : []
    readonly property real dpr: column && column.dpr !== undefined && column.dpr > 0 ? column.dpr
        : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property bool found: {
        if (!searching)
            return false
        for (let i = 0; i < cardColumn.children.length; ++i)
            if (cardColumn.children[i].found === true)
                return true
        return false
    }
    // While searching, the first shown section of its page leads with the page's name.
    readonly property bool leads: {
        if (!found || !column)
            return false
        for (let i = 0; i < column.children.length; ++i) {
            const sibling = column.children[i]
            if (sibling === section)
                return true
            if (sibling.visible && sibling.page === page)
                return false
        }
        return true
    }
    property Item lead: null
    onLeadsChanged: {
        if (leads && !lead) {
            const component = Qt.createComponent("SettingsSectionLead.qml")
            lead = component.status === Component.Ready ? component.createObject(leadSlot, {"section": section}) : null
            if (!lead)
                console.warn("SettingsSection: SettingsSectionLead.qml could not be made:", component.errorString())
        }
    }
    function layoutNow() {
        cardColumn.forceLayout()
        section.forceLayout()
    }

    spacing: 8
    width: column ? column.width : implicitWidth
    visible: searching ? found : shown && column !== null && column.currentPage === page && column.currentTab === tab
    Accessible.role: Accessible.Grouping
    Accessible.name: title !== "" ? title : (pageInfo ? pageInfo.title : "")

    Item {
        id: leadSlot
        visible: section.leads
        width: section.width
        height: 32
    }
    Row {
        visible: section.title !== ""
        height: 26
        spacing: 8
        Glyph {
            visible: section.glyph !== ""
            glyph: section.glyph
            size: 16
            color: Theme.accent
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            text: section.title
            textFormat: Text.PlainText
            color: Theme.text
            font.pixelSize: Theme.fontBody
            font.weight: Theme.fontStrong
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Text {
        visible: section.note !== ""
        width: section.width
        text: section.note
        textFormat: Text.PlainText
        color: Theme.subtext
        font.pixelSize: Theme.fontCaption
        wrapMode: Text.Wrap
    }
    Item {
        width: section.width
        height: Theme.snapUp(cardColumn.height, section.dpr)
        Hook { anchors.fill: parent; part: Theme.cardPart; dpr: section.dpr }
        Column {
            id: cardColumn
            width: parent.width
            readonly property Item section: section
        }
    }
}
