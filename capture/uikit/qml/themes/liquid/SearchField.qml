import QtQuick

// liquid's search field: a field, bare when it is the whole row.
InputField {
    property bool flat: false
    radius: look ? (flat ? look.fieldRadius : look.controlRadius) : 0
    baseColor: flat || !look ? "transparent" : focused ? look.inputFocused : hovered ? look.controlHover : look.control
    edgeColor: flat || !look ? "transparent" : error ? look.danger : focused ? look.accentLine : look.controlBorder
    readonly property real leadingInset: 12
    readonly property real iconInset: 12
    readonly property real contentOffsetY: 0
}
