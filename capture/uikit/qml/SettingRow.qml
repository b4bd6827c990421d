import QtQuick
import Quillet

// One setting: its title and description at the left, its controls at the right
// (or under the texts when they are wide), and an optional body below.
Item {
    id: row
    property string title
    property string description
    property string tip
    property bool sub: false
    property bool stackControl: controls.implicitWidth > 0.66 * content.width
    default property alias trailing: controls.data
    property alias body: bodyColumn.data
    property bool bodyShown: true
    property bool shown: true
    property var keywords: []
    property var values: []
    property var inner: []
    property var unlocks: []
    signal revealRequested()
    readonly property Item section: parent && parent.section !== undefined ? parent.section : null
    readonly property var search: section ? section.search : null
    readonly property bool searching: section !== null && section.searching
    // The words on its controls: their labels, or the text of buttons with a glyph.
    readonly property var options: {
        const words = []
        for (let i = 0; i < controls.children.length; ++i) {
            const control = controls.children[i]
            if (control.labels && typeof control.labels !== "string" && control.labels.length !== undefined)
                for (let k = 0; k < control.labels.length; ++k)
                    words.push(String(control.labels[k]))
            else if (typeof control.text === "string" && typeof control.glyph === "string" && control.glyph !== "")
                words.push(control.text)
        }
        return words
    }
    // Its page's title and keywords and its section's title.
    readonly property string context: {
        if (!section)
            return ""
        const info = section.pageInfo
        const keys = section.pageKeywords ? section.pageKeywords[section.page] : undefined
        return [info ? info.title : "", keys && typeof keys.join === "function" ? keys.join(" ") : String(keys || ""), section.title].join(" ").trim()
    }
    readonly property real matchScore: !searching ? 0 : search.scoreOf([[title, 8],
        [tip !== "" ? description + " · " + tip : description, 3], [keywords.join(" "), 5], [options.join(" "), 3],
        [context, 1], [values.join(" "), 3], [inner.join(" "), 2]])
    readonly property bool hit: matchScore > 0
    // The hidden rows this row opens that the search found.
    readonly property var unlockedRows: searching ? unlocks.filter(other => other && !other.shown && other.hit) : []
    readonly property bool unlocked: unlockedRows.length > 0
    readonly property bool found: searching && shown && (hit || unlocked)
    readonly property real score: !found ? 0 : Math.max(matchScore, ...unlockedRows.map(other => other.matchScore))
    readonly property real dpr: section ? section.dpr : (Screen.devicePixelRatio > 0 ? Screen.devicePixelRatio : 1)
    readonly property real edge: Theme.edge(dpr)
    readonly property real leftInset: sub ? 36 : 18
    readonly property bool hovered: hover.hovered
    readonly property bool current: search !== null && search.current === row
    property Item marks: null
    property Item tipBadge: null
    property Item unlockLine: null

    function valueFound(value) { return searching && search.matches(value) }
    // Where the row stands in the column: its section's place, then its own place in the card.
    function orderKey() {
        const sections = section && section.column ? section.column.children : []
        const rows = parent ? parent.children : []
        let sectionAt = 0, rowAt = 0
        for (let i = 0; i < sections.length; ++i)
            if (sections[i] === section)
                sectionAt = i
        for (let i = 0; i < rows.length; ++i)
            if (rows[i] === row)
                rowAt = i
        return sectionAt * 10000 + rowAt
    }
    function focusControl() {
        for (let i = 0; i < controls.children.length; ++i) {
            const control = controls.children[i]
            if (control.visible && control.enabled && control.activeFocusOnTab && control.checked !== undefined) {
                control.forceActiveFocus(Qt.TabFocusReason)
                return true
            }
        }
        return false
    }
    function makePart(file, properties) {
        const component = Qt.createComponent(file)
        const made = component.status === Component.Ready ? component.createObject(row, properties) : null
        if (!made)
            console.warn("SettingRow:", file, "could not be made:", component.errorString())
        return made
    }
    function flash() {
        if (!marks)
            marks = makePart("SettingRowMarks.qml", {"row": row})
        if (marks)
            marks.flash()
    }
    onScoreChanged: if (search) search.report(row, score)
    Component.onDestruction: if (search && score > 0) search.report(row, 0)
    onCurrentChanged: if (current && !marks) marks = makePart("SettingRowMarks.qml", {"row": row})
    onUnlockedChanged: if (unlocked && !unlockLine) unlockLine = unlockLineMaker.createObject(texts)
    Component {
        id: unlockLineMaker
        Text {
            width: texts.width
            visible: row.unlocked
            text: qsTr("打开后可以设置：%1").arg(row.unlockedRows.map(other => other.title).join("、"))
            textFormat: Text.PlainText
            color: Theme.accent
            font.pixelSize: Theme.fontCaption
            wrapMode: Text.Wrap
        }
    }
    onTipChanged: {
        if (tip !== "" && !tipBadge)
            tipBadge = makePart("SettingRowTip.qml", {"row": row, "title": titleText})
    }

    width: parent ? parent.width : implicitWidth
    implicitHeight: Theme.snapUp(content.height + 28 + (sub ? 22 : 0), dpr)
    height: implicitHeight
    visible: searching ? found : shown

    HoverHandler { id: hover }
    Hook {
        visible: row.y > 0
        part: row.y > 0 ? Theme.separator : null
        extra: ({"card": true})
        orientation: Qt.Horizontal
        x: row.sub ? row.leftInset : row.edge
        width: row.width - x - row.edge
        height: row.edge
        dpr: row.dpr
    }
    Rectangle {
        visible: row.sub
        x: 20
        y: Theme.snap(8, row.dpr)
        width: 2
        height: Theme.snap(row.height - 16, row.dpr)
        radius: Theme.lineRadius
        readonly property var own: Theme.tok("subRowBar", undefined)
        color: own !== undefined ? own : Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, Theme.dark ? 0.40 : 0.32)
    }
    Column {
        id: content
        x: row.leftInset
        y: row.sub ? 11 : 14
        width: row.width - row.leftInset - 18
        spacing: 12
        Item {
            id: header
            width: content.width
            readonly property real gap: Theme.snap(Math.max(24, 88 - controls.implicitWidth), row.dpr)
            height: Theme.snapUp(row.stackControl ? texts.height + controls.implicitHeight + 12
                : Math.max(texts.height, controls.implicitHeight), row.dpr)
            Column {
                id: texts
                width: row.stackControl ? header.width : Math.max(0, header.width - controls.implicitWidth - header.gap)
                y: row.stackControl ? 0 : (header.height - height) / 2
                spacing: 3
                Text {
                    id: titleText
                    width: texts.width - (row.tipBadge && row.tipBadge.visible ? 24 : 0)
                    text: row.title
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pixelSize: Theme.fontBody
                    wrapMode: Text.Wrap
                }
                Text {
                    width: texts.width
                    visible: row.description !== ""
                    text: row.description
                    textFormat: Text.PlainText
                    color: Theme.subtext
                    font.pixelSize: Theme.fontCaption
                    wrapMode: Text.Wrap
                    lineHeight: 1.15
                }
            }
            Row {
                id: controls
                spacing: 8
                x: row.stackControl ? 0 : header.width - implicitWidth
                y: row.stackControl ? texts.height + 12 : (header.height - implicitHeight) / 2
            }
        }
        Column {
            id: bodyColumn
            width: content.width
            spacing: 10
            visible: row.bodyShown && children.length > 0
        }
    }
}
