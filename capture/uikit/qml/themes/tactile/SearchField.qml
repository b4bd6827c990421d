import QtQuick

// tactile's search box: a groove cut into the panel; focus shows only as the orange caret.
Groove {
    id: part
    property bool flat: false
    property bool focused: false
    property bool hovered: false
    property bool error: false
    property real corner: -1
    radius: corner >= 0 ? corner : (look ? look.searchRadius : 4)
    readonly property color textColor: look ? look.ink : "black"
    readonly property color placeholderColor: look ? look.ink3 : "gray"
    readonly property color iconColor: look ? look.ink2 : "gray"
    readonly property color caretColor: look ? look.caret : "black"
    readonly property real leftInset: look ? look.grooveTextInset : 11
    readonly property real iconInset: leftInset
    readonly property real leadingInset: leftInset + 22 + 12
    readonly property real contentOffsetY: 0
    readonly property real keyInset: look ? look.grooveKeyInsetAt(dpr) : 7
    readonly property real keyRadius: look ? look.grooveKeyRadius : 2
}
