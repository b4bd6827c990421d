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

    // Relative luminance of a colour's sRGB channels.
    function luminance(c) {
        const k = Qt.color(c)
        const lin = v => v <= 0.03928 ? v / 12.92 : Math.pow((v + 0.055) / 1.055, 2.4)
        return 0.2126 * lin(k.r) + 0.7152 * lin(k.g) + 0.0722 * lin(k.b)
    }
    function contrast(a, b) {
        const la = luminance(a), lb = luminance(b)
        return (Math.max(la, lb) + 0.05) / (Math.min(la, lb) + 0.05)
    }
    // A face as it shows over the surface under it.
    function over(face, under) {
        const f = Qt.color(face), u = Qt.color(under)
        return Qt.rgba(f.r * f.a + u.r * (1 - f.a), f.g * f.a + u.g * (1 - f.a), f.b * f.a + u.b * (1 - f.a), 1)
    }
    // The ink for a face as it is drawn now (fading faces included): `wanted`
    // while it keeps 3.5:1 on the face (a margin over the 3:1 a mark needs),
    // else the better of `wanted` and `other`.
    function inkOn(face, under, wanted, other) {
        const shown = over(face, under)
        const keep = contrast(wanted, shown)
        return keep >= 3.5 || keep >= contrast(other, shown) ? wanted : other
    }
}
