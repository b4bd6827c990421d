import QtQuick
import Quillet
import ".."

// fluent: the default style on the system accent; defines every token.
LookBase {
    id: lookRoot
    name: "fluent"
    readonly property bool dwmEdge: SystemTheme.nativeWindowBorder

    function fieldKeyInsetAt(dpr) { return 0 }
    function hueFor(index) {
        if (index === -2)
            return folderHue
        if (index < 0)
            return faint
        return typeHues[index % typeHues.length]
    }

    readonly property bool backdropCapable: true
    readonly property bool backdrop: SystemTheme.backdrop
    readonly property color accent: dark ? Qt.lighter(SystemTheme.accent, 1.55) : SystemTheme.accent
    readonly property color accentFill: SystemTheme.accentFill
    readonly property color accentLine: dark ? accent : accentFill
    readonly property color accentTint: fade(accentLine, pair(0.095, 0.12))
    readonly property color matchColor: accent
    readonly property int matchWeight: Font.Bold
    readonly property color background: pair("#F9F9F9", "#202020")
    readonly property color layer: backdrop ? pair(fade("white", 0.78), fade("white", 0.052)) : pair("#FFFFFF", "#272727")
    readonly property color layerEdge: backdrop ? pair(fade("black", 0.08), fade("black", 0.42)) : pair("#EBEBEB", "#1A1A1A")
    readonly property real cardRadius: r(6)
    readonly property real largeCardRadius: r(8)
    readonly property real insetCardRadius: r(5)
    readonly property real controlRadius: r(4)
    readonly property real chipRadius: r(4)
    readonly property real largeControlRadius: r(6)
    readonly property real smallControlRadius: r(3)
    readonly property real smallRadius: r(1.5)
    readonly property real lineRadius: r(1)
    readonly property real progressRadius: r(2)
    readonly property real cardFocusRadius: r(11)
    readonly property real menuRadius: r(8)
    readonly property real menuItemRadius: r(4)
    readonly property real rowRadius: r(6)
    readonly property color windowEdge: pair("#B4B4B4", "#6A6A6A")
    readonly property color divider: backdrop ? pair(fade("black", 0.058), fade("white", 0.084)) : pair("#EAEAEA", "#2E2E2E")
    readonly property color text: pair("#1B1B1B", "#F3F3F3")
    readonly property color subtext: pair("#5C5C5C", "#B8B8B8")
    readonly property color faint: pair("#7A7A7A", "#8A8A8A")
    readonly property color hover: backdrop ? pair(fade("black", 0.035), fade("white", 0.05)) : pair("#F1F1F1", "#292929")
    readonly property color pressed: backdrop ? pair(fade("black", 0.07), fade("white", 0.09)) : pair("#E8E8E8", "#323232")
    readonly property color selection: backdrop ? pair(fade("black", 0.09), fade("white", 0.11)) : pair("#E3E3E3", "#383838")
    readonly property color textSelection: fade(accent, 0.35)
    readonly property color badge: fade(accent, pair(0.10, 0.16))
    readonly property color tagFill: pair(fade("black", 0.05), fade("white", 0.07))
    readonly property color track: backdrop ? pair(fade("black", 0.05), fade("white", 0.045)) : pair("#EDEDED", "#2A2A2A")
    readonly property color chipActive: pair("#FFFFFF", "#3A3A3A")
    readonly property color chipHover: pair("#E4E4E4", "#333333")
    readonly property color chipBorder: pair("#DCDCDC", "#454545")
    readonly property color chipRest: pair(fade("black", 0.075), fade("white", 0.10))
    readonly property color pieHover: pair("#E3E3E3", "#404040")
    readonly property color pieShadow: pair(fade("black", 0.12), fade("black", 0.36))
    readonly property color keycap: pair(fade("black", 0.06), fade("white", 0.07))
    readonly property color keyEdge: pair(fade("black", 0.14), fade("white", 0.17))
    readonly property color checker: pair("#FFFFFF", "#D0D0D0")
    readonly property color checkerAlt: pair("#D6D6D6", "#A0A0A0")
    readonly property color page: pair("#F3F3F3", "#202020")
    readonly property color cardFill: backdrop ? pair(fade("white", 0.7), fade("white", 0.05)) : pair("#FBFBFB", "#2B2B2B")
    readonly property color cardBorder: backdrop ? pair(fade("black", 0.06), fade("black", 0.1)) : pair("#E5E5E5", "#1D1D1D")
    readonly property color navHover: backdrop ? pair(fade("black", 0.035), fade("white", 0.05)) : pair("#EDEDED", "#292929")
    readonly property color navSelected: backdrop ? pair(fade("black", 0.055), fade("white", 0.08)) : pair("#EAEAEA", "#2D2D2D")
    readonly property color control: pair("#FFFFFF", "#373737")
    readonly property color controlHover: pair("#F6F6F6", "#3C3C3C")
    readonly property color controlPressed: pair("#F0F0F0", "#323232")
    readonly property color controlBorder: pair("#D5D5D5", "#444444")
    readonly property color inputFocused: pair("#FFFFFF", "#1F1F1F")
    readonly property color accentText: "#FFFFFF"
    readonly property color menuBackground: pair("#F9F9F9", "#2C2C2C")
    readonly property color menuHover: pair("#ECECEC", "#3A3A3A")
    // A menu's rows are divided by a line its dark background shows too.
    readonly property color menuDivider: pair(divider, "#414141")
    readonly property color menuEdge: pair(fade("black", 0.10), fade("white", 0.09))
    readonly property color menuShadow: pair(fade("black", 0.10), fade("black", 0.18))
    readonly property real menuShadowSpread: 6
    readonly property real menuItemHeight: 36
    readonly property real menuPadding: 4
    readonly property color danger: pair("#C42B1C", "#FF99A4")
    readonly property color dangerFill: "#C42B1C"
    readonly property color success: pair("#0F7B0F", "#6CCB5F")
    readonly property color caution: pair("#9D5D00", "#FCE100")
    readonly property color closeHover: "#C42B1C"
    readonly property color closePressed: fade("#C42B1C", 0.9)
    readonly property real fieldInset: 0
    readonly property real fieldRadius: r(4)
    readonly property real rowInset: 6
    readonly property real iconInset: 16
    readonly property real textStart: 60
    readonly property real actionsInset: 14
    readonly property real rowSlide: time(0)
    readonly property real capsuleRadius: r(0)
    readonly property real capsulePadding: 0
    readonly property real capsuleKeyRadius: r(4)
    readonly property color capsuleFill: "transparent"
    readonly property real typeChipHeight: 0
    readonly property real animFast: time(100)
    readonly property real animMove: time(200)
    readonly property real pageTabsInset: -12

    readonly property real checkSize: 18
    readonly property color scrim: pair(fade("black", 0.3), fade("black", 0.5))
    readonly property color menuHoverEdge: "transparent"
    readonly property var typeHues: ["#4F9DFF", "#3FBF7F", "#A57CFF", "#FF8A5C", "#C9953A", "#7B8CFF", "#2FBFB4", "#E07BD0"]
    readonly property color folderHue: "#E8B84A"

    readonly property Component windowFrame: Component { WindowBody { look: lookRoot } }
    readonly property Component searchField: Component { SearchField { look: lookRoot } }
    readonly property Component inputField: Component { InputField { look: lookRoot } }
    readonly property Component keySurface: Component { KeySurface { look: lookRoot } }
    readonly property Component segmented: Component { Segmented { look: lookRoot } }
    readonly property Component chipSurface: Component { ChipSurface { look: lookRoot } }
    readonly property Component rowHighlight: Component { RowHighlight { look: lookRoot } }
    readonly property Component menuFrame: Component { MenuFrame { look: lookRoot } }
    readonly property Component toggle: Component { Toggle { look: lookRoot } }
    readonly property Component keyHint: Component { HintCap { look: lookRoot } }
    readonly property Component separator: Component { Separator { look: lookRoot } }
    readonly property Component scrollBar: Component { ScrollThumb { look: lookRoot } }
    readonly property Component card: Component { CardSurface { look: lookRoot } }
    readonly property Component checkMark: Component { ToggleCheck {} }
}
