import QtQuick
import Quillet
import ".."
import "../fluent" as Fluent

// liquid: flat translucent surfaces over one acrylic backdrop, their opacity
// set by the glass settings.
LookBase {
    id: lookRoot
    name: "liquid"
    readonly property bool dwmEdge: SystemTheme.nativeWindowBorder

    function fieldKeyInsetAt(dpr) { return 4 * edge(dpr) }
    // Opacity of the window tint from a base opacity, by the glass transparency.
    function backgroundAlpha(b) {
        const a = SystemTheme.glassTransparency / 100
        return a <= 0.5 ? 1 - (1 - b) * 2 * a : 2 * b * (1 - a)
    }
    // Opacity of a surface from a base opacity, by the glass clarity.
    function s(b) {
        const a = SystemTheme.glassClarity / 100
        return a <= 0.5 ? b * (0.65 + 0.7 * a) : b + (1 - b) * (a - 0.5) * 2
    }

    readonly property color windowTint: dark ? fade("#1F1F1F", backgroundAlpha(0.42)) : fade("#FAFAFA", backgroundAlpha(0.70))
    readonly property bool backdropCapable: true
    readonly property bool backdrop: SystemTheme.backdrop && SystemTheme.materials
    readonly property color accent: dark ? Qt.lighter(SystemTheme.accent, 1.65) : SystemTheme.accentFill
    readonly property color accentFill: SystemTheme.accentFill
    readonly property color accentLine: dark ? accent : accentFill
    readonly property color accentTint: fade(accentLine, pair(0.12, 0.18))
    readonly property color matchColor: accent
    readonly property int matchWeight: Font.Bold
    readonly property color background: pair("#F3F3F3", "#202020")
    readonly property color layer: backdrop ? pair(fade("white", s(0.50)), fade("#1F1F1F", s(0.40))) : pair("#FAFAFA", "#272727")
    readonly property color layerEdge: pair(fade("black", 0.06), fade("black", 0.18))
    readonly property real cardRadius: r(10)
    readonly property real largeCardRadius: r(12)
    readonly property real insetCardRadius: r(8)
    readonly property real controlRadius: r(6)
    readonly property real chipRadius: r(6)
    readonly property real largeControlRadius: r(8)
    readonly property real smallControlRadius: r(4)
    readonly property real lineRadius: r(1)
    readonly property real cardFocusRadius: r(15)
    readonly property real menuRadius: r(8)
    readonly property real menuItemRadius: r(4)
    readonly property real rowRadius: r(8)
    readonly property color windowEdge: pair("#BEBEBE", "#555555")
    readonly property color divider: pair(fade("black", 0.07), fade("white", 0.07))
    readonly property color text: pair("#1A1A1A", "#F5F5F5")
    readonly property color subtext: pair("#525252", "#C5C5C5")
    readonly property color faint: pair("#686868", "#A3A3A3")
    readonly property color hover: pair(fade("black", 0.035), fade("white", 0.05))
    readonly property color pressed: pair(fade("black", 0.055), fade("white", 0.08))
    readonly property color selection: pair(fade("black", 0.10), fade("white", 0.12))
    readonly property color tagFill: pair("#E9E9E9", "#3A3A3A")
    readonly property color track: pair(fade("black", 0.04), fade("black", 0.16))
    readonly property color chipActive: pair("#FFFFFF", "#383838")
    readonly property color chipHover: pair("#FAFAFA", "#404040")
    readonly property color chipBorder: pair(fade("black", 0.14), fade("white", 0.12))
    readonly property color chipRest: pair("#E6E6E6", "#3B3B3B")
    readonly property color keyEdge: pair(fade("black", 0.14), fade("white", 0.12))
    readonly property color page: pair("#F3F3F3", "#202020")
    readonly property color cardFill: backdrop ? pair(fade("white", s(0.82)), fade("#303030", s(0.88))) : pair("#FFFFFF", "#303030")
    readonly property color cardBorder: pair(fade("black", 0.06), fade("black", 0.18))
    readonly property color navHover: pair(fade("black", 0.035), fade("white", 0.05))
    readonly property color navSelected: pair(fade("black", 0.10), fade("white", 0.12))
    readonly property color control: pair("#FFFFFF", "#383838")
    readonly property color controlHover: pair("#FAFAFA", "#404040")
    readonly property color controlPressed: pair("#F0F0F0", "#323232")
    readonly property color controlBorder: pair(fade("black", 0.14), fade("white", 0.12))
    readonly property color inputFocused: pair("#FFFFFF", "#252525")
    readonly property color accentText: "#FFFFFF"
    readonly property color menuBackground: pair("#F9F9F9", "#2C2C2C")
    readonly property color menuHover: pair("#EBEBEB", "#3B3B3B")
    readonly property color menuDivider: pair(divider, fade("white", 0.10))
    readonly property color menuEdge: pair(fade("black", 0.14), fade("white", 0.12))
    readonly property color menuShadow: pair(fade("black", 0.16), fade("black", 0.30))
    readonly property real menuShadowSpread: 8
    readonly property color danger: pair("#B4232F", "#FFABB3")
    readonly property color dangerFill: "#B4232F"
    readonly property real fieldInset: 0
    readonly property real fieldRadius: r(4)
    readonly property real rowInset: 6
    readonly property real animFast: time(100)
    readonly property real animMove: time(160)
    readonly property color caret: accentLine
    readonly property real pageTabsInset: -12
    readonly property real checkSize: 18
    readonly property color scrim: pair(fade("black", 0.3), fade("black", 0.5))
    readonly property color menuHoverEdge: "transparent"

    readonly property Component windowFrame: Component { WindowBody { look: lookRoot } }
    readonly property Component searchField: Component { SearchField { look: lookRoot } }
    readonly property Component inputField: Component { InputField { look: lookRoot } }
    readonly property Component keySurface: Component { KeySurface { look: lookRoot } }
    readonly property Component segmented: Component { Segmented { look: lookRoot } }
    readonly property Component chipSurface: Component { ChipSurface { look: lookRoot } }
    readonly property Component rowHighlight: Component { RowHighlight { look: lookRoot } }
    readonly property Component menuFrame: Component { MenuFrame { look: lookRoot } }
    readonly property Component toggle: Component { Toggle { look: lookRoot } }
    readonly property Component keyHint: Component { Fluent.HintCap { look: lookRoot } }
    readonly property Component separator: Component { Fluent.Separator { look: lookRoot } }
    readonly property Component scrollBar: Component { Fluent.ScrollThumb { look: lookRoot } }
    readonly property Component card: Component { CardSurface { look: lookRoot } }
    readonly property Component checkMark: Component { Fluent.ToggleCheck {} }
}
