import QtQuick

// liquid's field: a glass surface whose edge lights when focused or in error.
GlassSurface {
    id: part
    property bool focused: false
    property bool hovered: false
    property bool error: false
    readonly property color textColor: look ? look.text : "black"
    readonly property color placeholderColor: look ? look.subtext : "gray"
    readonly property color caretColor: look ? look.accentLine : "black"
    readonly property color iconColor: look ? look.subtext : "gray"
    readonly property real disabledOpacity: 0.4
    baseColor: !look ? "transparent" : focused ? look.inputFocused : hovered ? look.controlHover : look.control
    edgeColor: !look ? "transparent" : error ? look.danger : focused ? look.accentLine : look.controlBorder
    border.width: (focused || error ? 2 : 1) / Math.max(1, dpr)
}
