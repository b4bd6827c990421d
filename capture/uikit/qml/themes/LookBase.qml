import QtQuick
import Quillet

// What every style's Look shares: the system state and the helper functions.
QtObject {
    property string name
    readonly property bool dark: SystemTheme.dark
    readonly property bool animations: SystemTheme.animations
    readonly property string iconFont: SystemTheme.iconFont

    function r(v) { return SystemTheme.roundedCorners ? v : 0 }
    function pill(size) { return SystemTheme.roundedCorners ? size / 2 : 0 }
    function edge(dpr) { return Math.max(1, Math.round(dpr)) / dpr }
    function hair(dpr) { return 1 / Math.max(1, dpr) }
    function glyphFont(pixels) { return SystemTheme.glyphFont(iconFont, 0, pixels) }
    function fade(c, opacity) { const k = Qt.color(c); return Qt.rgba(k.r, k.g, k.b, opacity) }
    function pair(light, darkValue) { return dark ? darkValue : light }
    function time(ms) { return animations ? ms : 0 }
}
