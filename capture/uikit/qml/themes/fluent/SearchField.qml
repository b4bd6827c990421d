import QtQuick

// fluent's search field: nothing when flat, else the field box.
InputField {
    property bool flat: false
    error: false
    visible: !flat
    readonly property real leadingInset: 12
    readonly property real iconInset: 12
    readonly property real contentOffsetY: 0
    readonly property real radius: look ? look.controlRadius : 0
}
