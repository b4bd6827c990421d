import QtQuick
import Quillet
import ".."

// tactile: one opaque warm panel of material; whatever can be clicked is a key that goes down.
LookBase {
    id: lookRoot
    name: "tactile"

    function warm(a) { return Qt.rgba(70 / 255, 48 / 255, 25 / 255, a) }
    function blend(base, over) { return Qt.tint(base, over) }
    function fieldKeyInsetAt(dpr) { return Math.round(7 * dpr) / dpr }
    function grooveKeyInsetAt(dpr) { return Math.round(7 * dpr) / dpr }

    // geometry
    readonly property real searchInset: 10
    readonly property real searchRadius: r(4)
    readonly property real grooveKeyRadius: r(2)
    readonly property real grooveTextInset: 11
    readonly property real keyRadius: r(6)
    readonly property real keySide: 2
    readonly property real keyTravel: 2
    readonly property real keyGap: 4
    readonly property real ledSize: 6
    readonly property real ledInset: 7
    readonly property real ledGap: 5
    readonly property real switchPadding: 2
    readonly property real switchRadius: r(8)
    readonly property real knobRadius: r(6)
    readonly property real liftRadius: r(10)
    readonly property real cardInset: 10
    readonly property real capRadius: r(5)
    readonly property real seamThickness: 2
    readonly property real trayPadding: 10
    readonly property real panelLightHeight: 140
    readonly property real toggleWidth: 40
    readonly property real toggleHeight: 20
    readonly property real checkSize: 20
    readonly property real animSlide: time(180)
    readonly property real hintX: 17
    // accent
    readonly property color led: pair("#F2600F", "#FF7A30")
    readonly property color ledGlow: pair(fade("#F2600F", 0.40), fade("#FF7A30", 0.45))
    readonly property color accentInk: pair("#B13D08", "#FFA36B")
    readonly property color accentFillColor: "#C2410C"
    readonly property color caret: led
    // material
    readonly property color panelTop: pair("#FAF8F4", "#313134")
    readonly property color panelBottom: pair("#F3EFE9", "#2A2A2D")
    readonly property real grainOpacity: pair(0.024, 0.02)
    readonly property url grainSource: Qt.resolvedUrl(dark ? "grain-light.png" : "grain-dark.png")
    readonly property color seamDark: pair(fade("#3C2814", 0.085), fade("black", 0.26))
    readonly property color seamLight: pair(fade("white", 0.75), fade("white", 0.045))
    readonly property color edgeColor: pair("#B4B4B4", "#6A6A6A")
    // recessed
    readonly property color slot: pair("#ECE8E1", "#202022")
    readonly property color slotShade: pair(warm(0.115), fade("black", 0.34))
    readonly property color slotFade: pair(warm(0.025), fade("black", 0.10))
    readonly property color trayColor: pair("#EDE9E2", "#252527")
    readonly property color trayShade: pair(warm(0.035), fade("black", 0.09))
    // keys
    readonly property color keyFaceTop: pair("#FFFFFF", "#55555B")
    readonly property color keyFaceBottom: pair("#F6F3EE", "#4A4A4F")
    readonly property color keyRim: pair(warm(0.14), fade("black", 0.40))
    readonly property color keyRimBottom: pair(warm(0.225), fade("black", 0.57))
    readonly property color keySideColor: pair("#DFD8CD", "#2A2A2D")
    readonly property color keyHighlight: pair(fade("white", 1), fade("white", 0.17))
    readonly property color keyDrop: pair(warm(0.30), fade("black", 0.55))
    readonly property color keyDownTop: pair("#ECE7E0", "#2F2F32")
    readonly property color keyDownBottom: pair("#F1EDE7", "#343437")
    readonly property color keyWall: pair(warm(0.085), fade("black", 0.22))
    readonly property color keyDisabledFace: pair("#F1EDE7", "#38383B")
    readonly property color capLine: pair(warm(0.20), fade("white", 0.16))
    readonly property color chipDownRim: fade("black", 0.16)
    readonly property color chipDownWall: fade("black", 0.18)
    // card and menus
    readonly property color cardColor: pair("#FFFEFC", "#3B3B3F")
    readonly property color cardLine: pair(warm(0.07), fade("black", 0.28))
    readonly property color cardHighlight: pair(fade("white", 1), fade("white", 0.075))
    readonly property color cardShadowNear: pair(warm(0.05), fade("black", 0.18))
    readonly property color cardShadow: pair(warm(0.09), fade("black", 0.26))
    readonly property color menuShadowNear: pair(warm(0.025), fade("black", 0.06))
    readonly property color rowHover: pair(warm(0.03), fade("white", 0.03))
    readonly property color plate: pair("#FCFAF7", "#333336")
    readonly property color plateHover: pair("#FFFEFB", "#37373A")
    // ink
    readonly property color ink: pair("#1F1B16", "#F3F1ED")
    readonly property color ink2: pair("#554F46", "#C9C4BC")
    readonly property color ink3: pair("#6B645A", "#B0ABA3")
    readonly property color keyInk: pair(ink2, "#D8D3CC")
    readonly property color neutralFill: pair("#34312C", "#64646B")
    readonly property color dangerInk: pair("#C2362F", "#FF8078")
    readonly property color dangerFillColor: "#B42D26"
    readonly property var matchStyle: ({"color": accentInk, "weight": Font.Bold})

    // the shared tokens
    readonly property bool backdropCapable: false
    readonly property bool backdrop: false
    readonly property color accent: accentInk
    readonly property color accentFill: "#C2410C"
    readonly property color accentLine: led
    readonly property color accentTint: pair(warm(0.11), fade("white", 0.10))
    readonly property color matchColor: accentInk
    readonly property int matchWeight: Font.Bold
    readonly property color background: panelBottom
    readonly property color layer: "transparent"
    readonly property color layerEdge: "transparent"
    readonly property real cardRadius: r(8)
    readonly property real largeCardRadius: r(10)
    readonly property real insetCardRadius: r(6)
    readonly property real controlRadius: r(6)
    readonly property real chipRadius: r(6)
    readonly property real largeControlRadius: r(8)
    readonly property real smallControlRadius: r(4)
    readonly property real smallRadius: r(2)
    readonly property real lineRadius: r(1)
    readonly property real progressRadius: r(2)
    readonly property real cardFocusRadius: r(13)
    readonly property real menuRadius: r(8)
    readonly property real menuItemRadius: r(4)
    readonly property real rowRadius: r(10)
    readonly property color windowEdge: edgeColor
    readonly property color divider: seamDark
    readonly property color text: ink
    readonly property color subtext: ink2
    readonly property color faint: ink3
    readonly property color hover: pair(warm(0.03), fade("white", 0.03))
    readonly property color pressed: pair(warm(0.06), fade("white", 0.05))
    readonly property color selection: pair(warm(0.11), fade("white", 0.10))
    readonly property color textSelection: pair(fade("#F2600F", 0.30), fade("#FF7A30", 0.30))
    readonly property color badge: pair(fade("#F2600F", 0.10), fade("#FF7A30", 0.14))
    readonly property color tagFill: pair(warm(0.06), fade("white", 0.07))
    readonly property color track: slot
    readonly property color chipActive: keyFaceTop
    readonly property color chipHover: pair("#E6E1D9", "#3A3A3D")
    readonly property color chipBorder: keyRim
    readonly property color chipRest: keyDownTop
    readonly property color pieHover: pair("#E6E1D9", "#404043")
    readonly property color pieShadow: pair(warm(0.12), fade("black", 0.36))
    readonly property color keycap: "transparent"
    readonly property color keyEdge: pair(warm(0.20), fade("white", 0.16))
    readonly property color checker: pair("#FFFFFF", "#D0D0D0")
    readonly property color checkerAlt: pair("#D6D6D6", "#A0A0A0")
    readonly property color page: panelBottom
    readonly property color cardFill: plate
    readonly property color cardBorder: cardLine
    readonly property color navHover: hover
    readonly property color navSelected: selection
    readonly property color control: keyFaceTop
    readonly property color controlHover: keyFaceTop
    readonly property color controlPressed: keyDownTop
    readonly property color controlBorder: keyRim
    readonly property color inputFocused: slot
    readonly property color accentText: "#FFFFFF"
    readonly property color menuBackground: pair("#FFFEFC", "#3B3B3F")
    readonly property color menuHover: keyFaceTop
    readonly property color menuDivider: pair(divider, fade("black", 0.35))
    readonly property color menuEdge: cardLine
    readonly property color menuShadow: pair(warm(0.09), fade("black", 0.18))
    readonly property real menuShadowSpread: 6
    readonly property real menuItemHeight: 34
    readonly property real menuPadding: 6
    readonly property color danger: dangerInk
    readonly property color dangerFill: dangerFillColor
    readonly property color success: pair("#1E7A3C", "#6CCB5F")
    readonly property color caution: pair("#9D5D00", "#F2B640")
    readonly property color closeHover: "#C42B1C"
    readonly property color closePressed: fade("#C42B1C", 0.9)
    readonly property real fieldInset: 10
    readonly property real fieldRadius: r(4)
    readonly property real rowInset: 10
    readonly property real iconInset: 20
    readonly property real textStart: 66
    readonly property real actionsInset: 24
    readonly property real rowSlide: animSlide
    readonly property real capsuleRadius: 0
    readonly property real capsulePadding: 0
    readonly property real capsuleKeyRadius: keyRadius
    readonly property color capsuleFill: "transparent"
    readonly property real typeChipHeight: 30
    readonly property real animFast: time(120)
    readonly property real animMove: animSlide
    readonly property color searchBoxFill: slot
    readonly property color searchBoxEdge: blend(slot, slotShade)
    readonly property real searchBoxRadius: 4
    readonly property real pageTabsInset: 0
    readonly property real pageTabsPad: 2
    readonly property color scrim: pair(fade("black", 0.3), fade("black", 0.5))
    readonly property color menuHoverEdge: "transparent"
    // paper icons
    readonly property color paperTop: pair("#FFFFFF", "#F2EFEA")
    readonly property color paperBottom: pair("#F2EDE6", "#E3DED5")
    readonly property color paperSide: pair("#D3CABB", "#99928A")
    readonly property color paperRim: pair(warm(0.22), fade("black", 0.32))
    readonly property color paperFold: pair("#E6E0D5", "#D2CBC0")
    readonly property color iconDrop: pair(fade("#3C2814", 0.16), fade("black", 0.32))

    // The type palette: an icon hue in light and dark and a deep fill under white words.
    readonly property var types: ({
        "folder": {"hue": "#D18A0E", "hueDark": "#F2B640", "deep": "#A35B05"},
        "document": {"hue": "#2F6FDE", "hueDark": "#77A6FF", "deep": "#2459C9"},
        "image": {"hue": "#119A72", "hueDark": "#45CFA4", "deep": "#0C7A5C"},
        "video": {"hue": "#7F54E0", "hueDark": "#AE8DFF", "deep": "#6C43CF"},
        "audio": {"hue": "#E0562F", "hueDark": "#FF8D6C", "deep": "#BC3C1D"},
        "archive": {"hue": "#A97A25", "hueDark": "#D7A657", "deep": "#83601C"},
        "program": {"hue": "#5558E6", "hueDark": "#8E90FF", "deep": "#4649C8"},
        "ebook": {"hue": "#0F9393", "hueDark": "#3FCBC9", "deep": "#0B7474"},
        "code": {"hue": "#BC4CAB", "hueDark": "#E585D6", "deep": "#A03A8F"}
    })
    readonly property var typeOrder: ["document", "image", "video", "audio", "archive", "program", "ebook", "code"]
    // A palette key's entry, or one made from a colour (#888888 for an empty one).
    function typeEntry(hue) {
        if (types[hue] !== undefined)
            return types[hue]
        const c = Qt.color(hue ? hue : "#888888")
        return {"hue": c, "hueDark": Qt.lighter(c, 1.35), "deep": Qt.darker(c, 1.3)}
    }
    function typeHue(hue) { const e = typeEntry(hue); return dark ? e.hueDark : e.hue }
    function typeDeep(hue) { return typeEntry(hue).deep }
    function hueKey(index) { return index === -2 ? "folder" : index < 0 ? "" : typeOrder[index % typeOrder.length] }
    readonly property var typeHues: typeOrder.map(typeHue)
    readonly property color folderHue: typeHue("folder")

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
    readonly property Component typeIcon: Component { TypeIcon { look: lookRoot } }
    readonly property Component tray: Component { Tray { look: lookRoot } }
    readonly property Component checkMark: Component { ToggleCheck {} }
}
