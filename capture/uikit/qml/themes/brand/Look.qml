import QtQuick
import Quillet
import ".."

// brand: quiet neutrals with the product's terracotta as the one mark.
LookBase {
    id: lookRoot
    name: "brand"

    function fieldKeyInsetAt(dpr) { return Math.round(8 * dpr) / dpr }
    function hueFor(index) {
        if (index === -2)
            return folderHue
        if (index < 0)
            return faint
        return typeHues[index % typeHues.length]
    }

    // brand's own tokens
    readonly property color logoRed: pair("#FF5A4A", "#FF7A68")
    readonly property color logoGreen: pair("#2FBF5E", "#4ED67F")
    readonly property color logoBlue: pair("#2D86FF", "#5AA4FF")
    readonly property color logoAmber: pair("#FFB01F", "#FFC542")
    readonly property color ink: pair("#1B1B20", "#F2F2F5")
    readonly property color ink2: pair("#5C5C66", "#B6B6BF")
    readonly property color ink3: pair("#74747D", "#8C8C96")
    readonly property color fieldFill: pair("#FFFFFF", "#2B2B31")
    readonly property color fieldEdge: pair(fade("black", 0.12), fade("white", 0.12))
    readonly property color line: pair(fade("black", 0.075), fade("white", 0.08))
    readonly property color hoverFill: pair(fade("black", 0.04), fade("white", 0.05))
    readonly property color pressedFill: pair(fade("black", 0.07), fade("white", 0.08))
    readonly property color segTrack: pair(fade("black", 0.05), fade("white", 0.06))
    readonly property color segPill: pair("#FFFFFF", "#45454D")
    readonly property color segShadow: pair(fade("black", 0.10), fade("black", 0.25))
    readonly property color segRing: pair(fade("black", 0.05), fade("white", 0))
    readonly property color neutralFill: pair("#2A2A30", "#ECECF0")
    readonly property color neutralFillInk: pair("#FFFFFF", "#1B1B20")
    readonly property color capEdge: pair(fade("black", 0.14), fade("white", 0.16))
    readonly property color rowSelected: pair("#FFFFFF", fade("white", 0.10))
    readonly property color rowSelectedEdge: pair(fade("black", 0.16), fade("white", 0.14))
    readonly property color rowSelectedShadow: pair(fade("black", 0.10), "transparent")
    readonly property color rowHover: pair(fade("black", 0.025), fade("white", 0.035))
    readonly property color panelHover: pair(fade("black", 0.025), fade("white", 0.022))
    readonly property color indicator: pair("#3A3A42", "#D4D4DA")
    readonly property color subRowBar: fade(indicator, pair(0.32, 0.38))
    readonly property color brandInk: pair("#A8402C", "#EDA591")
    readonly property color caret: pair("#F2553F", "#FF7A68")
    readonly property real ringWidth: 2
    readonly property color favorite: "#E39A12"
    readonly property color cardHover: pair("#FFFFFF", "#2C2C32")
    readonly property color cardBorderHover: pair(fade("black", 0.12), fade("white", 0.10))
    readonly property color menuFill: pair("#FFFFFF", "#2F2F35")
    readonly property color menuShadowNear: pair(fade("black", 0.03), fade("black", 0.06))
    readonly property color menuShadowFar: pair(fade("black", 0.08), fade("black", 0.14))
    readonly property real keyRadius: r(7)
    readonly property real keyHintRadius: r(5)
    readonly property real segRadius: r(8)
    readonly property real segInFieldRadius: r(2)
    readonly property real segPad: 2
    readonly property var easeOut: [0, 0, 0, 1, 1, 1]
    readonly property real toggleWidth: 40
    readonly property real toggleHeight: 20
    readonly property real scopeKeyInset: 4
    readonly property real searchFontDelta: -4
    readonly property real hintX: 23
    readonly property real clipHintX: 19
    readonly property var matchStyle: ({"color": matchColor, "weight": matchWeight})

    // the shared tokens
    readonly property bool backdropCapable: true
    readonly property bool backdrop: SystemTheme.backdrop
    readonly property color accent: brandInk
    readonly property color accentFill: "#A8402C"
    readonly property color accentLine: pair("#A8402C", "#EDA591")
    readonly property color accentTint: pair("#FFFFFF", fade("white", 0.10))
    readonly property color matchColor: brandInk
    readonly property int matchWeight: Font.Bold
    readonly property color background: pair("#FDFCFD", "#1D1D20")
    readonly property color layer: backdrop ? pair(fade("#FAF9FA", 0.86), fade("#202024", 0.88)) : pair("#FAF9FA", "#202024")
    readonly property color layerEdge: line
    readonly property real cardRadius: r(10)
    readonly property real largeCardRadius: r(12)
    readonly property real insetCardRadius: r(8)
    readonly property real controlRadius: r(6)
    readonly property real chipRadius: r(8)
    readonly property real largeControlRadius: r(8)
    readonly property real smallControlRadius: r(4)
    readonly property real smallRadius: r(2)
    readonly property real lineRadius: r(1)
    readonly property real progressRadius: r(2)
    readonly property real cardFocusRadius: r(15)
    readonly property real menuRadius: r(8)
    readonly property real menuItemRadius: r(4)
    readonly property real rowRadius: r(10)
    readonly property color windowEdge: pair("#B4B4B4", "#6A6A6A")
    readonly property color divider: line
    readonly property color text: ink
    readonly property color subtext: ink2
    readonly property color faint: ink3
    readonly property color hover: hoverFill
    readonly property color pressed: pressedFill
    readonly property color selection: pair(fade("black", 0.10), fade("white", 0.11))
    readonly property color textSelection: pair(fade("#A8402C", 0.30), fade("#EDA591", 0.30))
    readonly property color badge: pair(fade("black", 0.05), fade("white", 0.07))
    readonly property color tagFill: pair(fade("black", 0.045), fade("white", 0.07))
    readonly property color track: segTrack
    readonly property color chipActive: pair("#FFFFFF", "#45454D")
    readonly property color chipHover: pair(fade("black", 0.06), fade("white", 0.07))
    readonly property color chipBorder: pair(fade("black", 0.14), fade("white", 0.16))
    readonly property color chipRest: neutralFill
    readonly property color pieHover: pair("#E6E5E9", "#3E3E46")
    readonly property color pieShadow: pair(fade("black", 0.12), fade("black", 0.36))
    readonly property color keycap: "transparent"
    readonly property color keyEdge: capEdge
    readonly property color checker: pair("#FFFFFF", "#D0D0D0")
    readonly property color checkerAlt: pair("#D6D6D6", "#A0A0A0")
    readonly property color page: pair("#FAF9FA", "#202024")
    readonly property color cardFill: pair("#FFFFFF", "#28282D")
    readonly property color cardBorder: pair(fade("black", 0.07), fade("white", 0.06))
    readonly property color navHover: pair(fade("black", 0.04), fade("white", 0.05))
    readonly property color navSelected: pair(fade("black", 0.055), fade("white", 0.07))
    readonly property color control: pair("#FFFFFF", "#2B2B31")
    readonly property color controlHover: pair("#F7F7F9", "#31313A")
    readonly property color controlPressed: pair("#F1F1F4", "#29292F")
    readonly property color controlBorder: pair(fade("black", 0.14), fade("white", 0.14))
    readonly property color inputFocused: pair("#FFFFFF", "#232328")
    readonly property color accentText: "#FFFFFF"
    readonly property color menuBackground: menuFill
    readonly property color menuHover: pair(fade("black", 0.04), fade("white", 0.05))
    readonly property color menuDivider: pair(divider, fade("white", 0.10))
    readonly property color menuEdge: pair(fade("black", 0.08), fade("white", 0.08))
    readonly property color menuShadow: pair(fade("black", 0.08), fade("black", 0.14))
    readonly property real menuShadowSpread: 6
    readonly property real menuItemHeight: 34
    readonly property real menuPadding: 4
    readonly property color danger: pair("#D2363E", "#FF7A80")
    readonly property color dangerFill: "#C42F38"
    readonly property color success: pair("#0F7B0F", "#6CCB5F")
    readonly property color caution: pair("#9D5D00", "#FCE100")
    readonly property color closeHover: "#C42B1C"
    readonly property color closePressed: fade("#C42B1C", 0.9)
    readonly property real fieldInset: 10
    readonly property real fieldRadius: r(4)
    readonly property real rowInset: 10
    readonly property real iconInset: 24
    readonly property real textStart: 70
    readonly property real actionsInset: 23
    readonly property real rowSlide: time(0)
    readonly property real capsuleRadius: r(9)
    readonly property real capsulePadding: 2
    readonly property real capsuleKeyRadius: SystemTheme.roundedCorners ? Math.max(2, capsuleRadius - capsulePadding) : 0
    readonly property color capsuleFill: pair(fade("black", 0.045), fade("white", 0.07))
    readonly property real typeChipHeight: 0
    readonly property real animFast: time(120)
    readonly property real animMove: time(180)
    readonly property color searchBoxFill: fieldFill
    readonly property color searchBoxEdge: fieldEdge
    readonly property real searchBoxRadius: fieldRadius
    readonly property real pageTabsInset: 0
    readonly property real pageTabsPad: 2
    readonly property real checkSize: 20
    readonly property color scrim: pair(fade("black", 0.3), fade("black", 0.5))
    readonly property color menuHoverEdge: "transparent"
    // The type palette: each kind's ink (the mark) and tint (the tile), light and dark.
    readonly property var kinds: ({
        "slides": ["#B04613", "#F5A578", "#FFEBDE", "#4A2E1E"], "sheet": ["#2C7F44", "#8DCC9A", "#E4F6E7", "#253C2A"],
        "doc": ["#336ABB", "#8DBCFF", "#E4F1FF", "#25364E"], "pdf": ["#B23F3F", "#FE9B95", "#FFE8E5", "#4D2A28"],
        "image": ["#007A90", "#7CC8DB", "#E0F4F9", "#1F3A41"], "md": ["#6B668D", "#B9B6D8", "#F0EFF9", "#353440"],
        "folder": ["#935F00", "#DFB273", "#FBEEDD", "#42321C"], "video": ["#7358B3", "#C0ACFB", "#F1EDFF", "#373149"],
        "audio": ["#AC4923", "#F8A183", "#FFEBE4", "#482E25"], "archive": ["#90601F", "#DCB282", "#FBEEDF", "#43321D"],
        "app": ["#5560C1", "#A4B4FF", "#EBEFFF", "#2F344B"], "ebook": ["#007E79", "#7BCBC6", "#DFF6F4", "#183C3A"],
        "code": ["#984B89", "#E4A1D5", "#FBEAF7", "#432D3E"], "text": ["#696B78", "#B8B9C8", "#EFF0F4", "#34353B"],
        "file": ["#696B78", "#B8B9C8", "#EFF0F4", "#34353B"]
    })
    readonly property var kindAliases: {
        const names = {
            "folder": "folder dir directory", "doc": "doc docx word rtf wps odt document",
            "sheet": "xls xlsx xlsm csv et ods excel sheet spreadsheet",
            "slides": "ppt pptx dps odp key powerpoint slides presentation", "pdf": "pdf",
            "image": "image png jpg jpeg gif bmp webp svg ico tif tiff heic jxr picture", "md": "md markdown",
            "archive": "archive zip rar 7z tar gz xz cab iso compressed",
            "code": "code js ts py c cpp h hpp cs java go rs qml json xml html css ps1 bat sh lua yaml yml toml ini",
            "audio": "audio mp3 wav flac aac ogg m4a wma music", "video": "video mp4 mkv avi mov wmv webm flv movie",
            "ebook": "ebook epub mobi azw3 djvu book", "app": "app exe msi program lnk", "text": "text txt log",
            "file": "file other"
        }
        const table = {}
        for (const kind in names)
            for (const alias of names[kind].split(" "))
                table[alias] = kind
        return table
    }
    // A kind or extension as a palette kind: lower case, one leading point dropped; unknown is "file".
    function kindOf(kind) {
        const key = String(kind || "").toLowerCase().replace(/^\./, "")
        return kindAliases[key] || "file"
    }
    function kindInk(kind) { const k = kinds[kindOf(kind)]; return pair(k[0], k[1]) }
    function kindTint(kind) { const k = kinds[kindOf(kind)]; return pair(k[2], k[3]) }
    readonly property var placeKinds: ["doc", "image", "video", "audio", "archive", "app", "ebook", "code"]
    readonly property var typeHues: placeKinds.map(kindInk)
    readonly property color folderHue: kindInk("folder")
    readonly property color clipTextTint: kindTint("doc")
    readonly property color clipTextInk: kindInk("doc")
    readonly property color clipLinkTint: kindTint("ebook")
    readonly property color clipLinkInk: kindInk("ebook")
    readonly property var placeDeep: ["#2D64B5", "#00748A", "#6D52AD", "#A6431C", "#8A5A18", "#4F5ABA", "#007873", "#924583"]
    // {ink, deep} of a type strip place: -2 the folder, 0 and up the places in order.
    function chipHue(place) {
        if (place === -2)
            return {"ink": folderHue, "deep": "#8D5A00"}
        if (place >= 0)
            return {"ink": typeHues[place % 8], "deep": placeDeep[place % 8]}
        return {"ink": ink2, "deep": neutralFill}
    }

    // An OKLCH colour by the OKLab conversion, opaque, each channel rounded to 1/255.
    function oklch(L, C, h) {
        const a = C * Math.cos(h * Math.PI / 180)
        const b = C * Math.sin(h * Math.PI / 180)
        const l = Math.pow(L + 0.3963377774 * a + 0.2158037573 * b, 3)
        const m = Math.pow(L - 0.1055613458 * a - 0.0638541728 * b, 3)
        const s = Math.pow(L - 0.0894841775 * a - 1.2914855480 * b, 3)
        const linear = [4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
            -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
            -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s]
        const channel = v => {
            const c = v <= 0.0031308 ? 12.92 * v : 1.055 * Math.pow(v, 1 / 2.4) - 0.055
            return Math.round(Math.max(0, Math.min(1, c)) * 255) / 255
        }
        return Qt.rgba(channel(linear[0]), channel(linear[1]), channel(linear[2]), 1)
    }
    // The focus ring's conical stops for a W × H box, placed by length along its outline.
    function ringStops(W, H, isDark, count) {
        if (W <= 0 || H <= 0)
            return []
        const P = 2 * (W + H)
        const dL = isDark ? 0.08 : 0
        const keys = [[0, 0.64, 0.19, 25], [W / 2, 0.78, 0.16, 75], [W, 0.70, 0.17, 148], [W + H, 0.70, 0.12, 195],
            [W + H + W / 2, 0.62, 0.18, 258], [2 * W + H, 0.60, 0.17, 305], [P, 0.64, 0.19, 385]]
        const colourAt = d => {
            let i = 0
            while (i < keys.length - 2 && keys[i + 1][0] < d)
                ++i
            const k0 = keys[i], k1 = keys[i + 1]
            const t = k1[0] > k0[0] ? (d - k0[0]) / (k1[0] - k0[0]) : 0
            const L = k0[1] + (k1[1] - k0[1]) * t + dL
            const C = (k0[2] + (k1[2] - k0[2]) * t) * (isDark ? 0.9 : 1)
            return oklch(L, C, k0[3] + (k1[3] - k0[3]) * t)
        }
        const pointAt = d => {
            if (d <= W)
                return [d - W / 2, -H / 2]
            if (d <= W + H)
                return [W / 2, d - W - H / 2]
            if (d <= 2 * W + H)
                return [W / 2 - (d - W - H), H / 2]
            return [-W / 2, H / 2 - (d - 2 * W - H)]
        }
        const stops = []
        for (let k = 0; k < count; ++k) {
            const d = k / count * P
            const p = pointAt(d)
            const cssDeg = (Math.atan2(p[0], -p[1]) * 180 / Math.PI + 360) % 360
            stops.push({"position": ((360 - cssDeg) % 360) / 360, "color": colourAt(d)})
        }
        stops.sort((x, y) => x.position - y.position)
        const first = stops[0], last = stops[stops.length - 1]
        const span = first.position + 1 - last.position
        const t = span > 0 ? (1 - last.position) / span : 0
        const seam = Qt.rgba(last.color.r + (first.color.r - last.color.r) * t, last.color.g + (first.color.g - last.color.g) * t,
            last.color.b + (first.color.b - last.color.b) * t, 1)
        return [{"position": 0, "color": seam}].concat(stops, [{"position": 1, "color": seam}])
    }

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
    readonly property Component actionCapsule: Component { ActionCapsule { look: lookRoot } }
    readonly property Component checkMark: Component { ToggleCheck {} }
}
