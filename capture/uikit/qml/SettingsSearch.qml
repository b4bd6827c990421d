import QtQuick

// A settings column's search. Inactive while its query is empty (the plug-in's settings never set
// one, so its sections and rows keep their plain state). With a query, every row of the column
// scores itself against the words and reports here; the found rows are ordered as they stand in
// the column, one of them is the current row, and keys move through them and reveal one.
QtObject {
    id: search
    property string query: ""
    // The column whose page and tab a revealed row opens (its `openPage`).
    property Item column: null
    readonly property var terms: query.toLowerCase().split(/\s+/).filter(word => word !== "")
    readonly property bool active: terms.length > 0
    property int revision: 0
    readonly property int total: ordered.length
    readonly property var current: chosen !== null && ordered.indexOf(chosen) >= 0 ? chosen : (ordered.length > 0 ? ordered[0] : null)
    property var scores: []
    property Item chosen: null
    readonly property var ordered: scores.map(entry => entry.row).sort((a, b) => a.orderKey() - b.orderKey())
    signal revealed(Item row)

    onTermsChanged: {
        ++revision
        chosen = null
    }
    // How well a row's words match: 0 unless every word of the query stands in one of its texts;
    // else each word adds the weight of every text that holds it, and a title that begins with the
    // whole query counts double. `texts` is a list of [text, weight], the title first.
    function scoreOf(texts) {
        if (!active)
            return 0
        const values = texts.map(entry => [String(entry[0] || "").toLowerCase(), entry[1]])
        let score = 0
        for (const word of terms) {
            let found = 0
            for (const value of values)
                if (value[0].indexOf(word) >= 0)
                    found += value[1]
            if (found === 0)
                return 0
            score += found
        }
        return values.length > 0 && values[0][0].startsWith(terms.join(" ")) ? 2 * score : score
    }
    // Whether a value (an option of a control) holds one of the query's words.
    function matches(value) {
        const text = String(value || "").toLowerCase()
        return active && terms.some(word => text.indexOf(word) >= 0)
    }
    // A row's score (0: not found); rows report whenever theirs changes.
    function report(row, score) {
        const kept = scores.filter(entry => entry.row !== row)
        if (score > 0)
            kept.push({"row": row, "score": score})
        if (kept.length !== scores.length || score > 0)
            scores = kept
    }
    function step(by) {
        const n = ordered.length
        if (n === 0)
            return
        const at = ordered.indexOf(current)
        chosen = ordered[((at < 0 ? 0 : at + by) % n + n) % n]
    }
    function next() { step(1) }
    function previous() { step(-1) }
    // Ends the search on the current row: its page and tab open, it asks its host to scroll it into
    // view, draws the eye and takes the focus on its switch.
    function reveal() {
        const row = current
        if (!row)
            return false
        query = ""
        const section = row.section
        if (column && column.openPage && section)
            column.openPage(section.page, section.tab)
        row.revealRequested()
        row.flash()
        row.focusControl()
        revealed(row)
        return true
    }
    // The keys of the search field: Down and Up move through the found rows, Return reveals the
    // current one, Escape ends the search. True when the key was taken.
    function handleKey(key) {
        if (!active)
            return false
        switch (key) {
        case Qt.Key_Down:
            next()
            return true
        case Qt.Key_Up:
            previous()
            return true
        case Qt.Key_Return:
        case Qt.Key_Enter:
            return reveal()
        case Qt.Key_Escape:
            query = ""
            return true
        }
        return false
    }
}
