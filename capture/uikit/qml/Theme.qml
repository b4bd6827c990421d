pragma Singleton
import QtQuick
import Quillet

// Every component's colours, radii, sizes and parts, from the current
// style's Look with fluent's as the fallback for what a style leaves out.
QtObject {
    id: theme

    readonly property bool dark: SystemTheme.dark
    readonly property string style: SystemTheme.uiStyle
    property var looks: ({})
    readonly property QtObject look: lookFor(style)
    readonly property QtObject base: lookFor("fluent")

    function lookFor(name) {
        if (looks[name])
            return looks[name]
        const component = Qt.createComponent("themes/" + name + "/Look.qml")
        const made = component.status === Component.Ready ? component.createObject(theme) : null
        if (!made) {
            const errors = component.errorString().trim().split("\n").join(" ")
            console.warn("Theme: style", name, "could not be loaded:", errors)
            return name === "fluent" ? null : lookFor("fluent")
        }
        looks[name] = made
        return made
    }
    function pick(name) {
        const own = look ? look[name] : undefined
        return own !== undefined ? own : (base ? base[name] : undefined)
    }
    function tok(name, fallback) {
        const own = look ? look[name] : undefined
        return own !== undefined ? own : fallback
    }
    function pillRadius(size) {
        return look && look.pill ? look.pill(size) : (base ? base.pill(size) : 0)
    }
    function edge(dpr) { return Math.max(1, Math.round(dpr)) / dpr }
    function hair(dpr) { return 1 / Math.max(1, dpr) }
    function snap(v, dpr) { return Math.round(v * dpr) / dpr }
    function snapUp(v, dpr) { return Math.ceil(v * dpr - 0.000001) / dpr }
    function fieldKeyInsetAt(dpr) {
        return look && look.fieldKeyInsetAt ? look.fieldKeyInsetAt(dpr) : (base ? base.fieldKeyInsetAt(dpr) : 0)
    }
    function fieldInsetYIn(rowHeight) { return Math.max(0, Math.min(fieldInset, Math.floor((rowHeight - fieldLeast) / 2))) }
    function fieldKeyInsetIn(fieldHeight, dpr) {
        return Math.max(0, Math.min(fieldKeyInsetAt(dpr), Math.floor((fieldHeight - fieldKeyLeast) / 2 * dpr) / dpr))
    }

    readonly property bool backdropCapable: pick("backdropCapable")
    readonly property bool backdrop: pick("backdrop")
    readonly property color accent: pick("accent")
    readonly property color accentFill: pick("accentFill")
    readonly property color accentLine: pick("accentLine")
    readonly property color accentTint: pick("accentTint")
    readonly property color matchColor: pick("matchColor")
    readonly property color background: pick("background")
    readonly property color layer: pick("layer")
    readonly property color layerEdge: pick("layerEdge")
    readonly property color windowEdge: pick("windowEdge")
    readonly property color divider: pick("divider")
    readonly property color menuDivider: pick("menuDivider")
    readonly property color text: pick("text")
    readonly property color subtext: pick("subtext")
    readonly property color faint: pick("faint")
    readonly property color hover: pick("hover")
    readonly property color pressed: pick("pressed")
    readonly property color selection: pick("selection")
    readonly property color textSelection: pick("textSelection")
    readonly property color badge: pick("badge")
    readonly property color tagFill: pick("tagFill")
    readonly property color track: pick("track")
    readonly property color chipActive: pick("chipActive")
    readonly property color chipHover: pick("chipHover")
    readonly property color chipBorder: pick("chipBorder")
    readonly property color chipRest: pick("chipRest")
    readonly property color pieHover: pick("pieHover")
    readonly property color pieShadow: pick("pieShadow")
    readonly property color keycap: pick("keycap")
    readonly property color keyEdge: pick("keyEdge")
    readonly property color checker: pick("checker")
    readonly property color checkerAlt: pick("checkerAlt")
    readonly property color page: pick("page")
    readonly property color cardFill: pick("cardFill")
    readonly property color cardBorder: pick("cardBorder")
    readonly property color navHover: pick("navHover")
    readonly property color navSelected: pick("navSelected")
    readonly property color control: pick("control")
    readonly property color controlHover: pick("controlHover")
    readonly property color controlPressed: pick("controlPressed")
    readonly property color controlBorder: pick("controlBorder")
    readonly property color inputFocused: pick("inputFocused")
    readonly property color accentText: pick("accentText")
    readonly property color menuBackground: pick("menuBackground")
    readonly property color menuHover: pick("menuHover")
    readonly property color menuEdge: pick("menuEdge")
    readonly property color menuShadow: pick("menuShadow")
    readonly property color danger: pick("danger")
    readonly property color dangerFill: pick("dangerFill")
    readonly property color success: pick("success")
    readonly property color caution: pick("caution")
    readonly property color closeHover: pick("closeHover")
    readonly property color closePressed: pick("closePressed")
    readonly property color capsuleFill: pick("capsuleFill")
    readonly property real cardRadius: pick("cardRadius")
    readonly property real largeCardRadius: pick("largeCardRadius")
    readonly property real insetCardRadius: pick("insetCardRadius")
    readonly property real controlRadius: pick("controlRadius")
    readonly property real chipRadius: pick("chipRadius")
    readonly property real largeControlRadius: pick("largeControlRadius")
    readonly property real smallControlRadius: pick("smallControlRadius")
    readonly property real smallRadius: pick("smallRadius")
    readonly property real lineRadius: pick("lineRadius")
    readonly property real progressRadius: pick("progressRadius")
    readonly property real cardFocusRadius: pick("cardFocusRadius")
    readonly property real menuRadius: pick("menuRadius")
    readonly property real menuItemRadius: pick("menuItemRadius")
    readonly property real rowRadius: pick("rowRadius")
    readonly property real menuShadowSpread: pick("menuShadowSpread")
    readonly property real menuPadding: pick("menuPadding")
    readonly property real fieldInset: pick("fieldInset")
    readonly property real fieldRadius: pick("fieldRadius")
    readonly property real rowInset: pick("rowInset")
    readonly property real iconInset: pick("iconInset")
    readonly property real textStart: pick("textStart")
    readonly property real actionsInset: pick("actionsInset")
    readonly property real rowSlide: pick("rowSlide")
    readonly property real capsuleRadius: pick("capsuleRadius")
    readonly property real capsulePadding: pick("capsulePadding")
    readonly property real capsuleKeyRadius: pick("capsuleKeyRadius")
    readonly property real animFast: pick("animFast")
    readonly property real animMove: pick("animMove")
    readonly property int matchWeight: pick("matchWeight")
    readonly property color card: pick("cardFill")
    readonly property int typeChipHeight: { const own = pick("typeChipHeight"); return own > 0 ? own : chipHeight }
    readonly property real windowRadius: SystemTheme.roundedCorners && SystemTheme.nativeWindowBorder ? 8 : 0

    readonly property int fontStrong: Font.Bold
    readonly property string iconFont: SystemTheme.iconFont
    readonly property int headerHeight: SystemTheme.headerHeight
    readonly property UiScale metrics: UiScale { size: SystemTheme.uiSize }
    readonly property int step: metrics.level < 2 ? 0 : (metrics.level > 2 ? 2 : 1)
    readonly property int fontDisplay: [24, 28, 32][step]
    readonly property int fontSearch: [20, 24, 28][step]
    readonly property int fontTitle: [16, 18, 20][step]
    readonly property int fontBody: [14, 16, 18][step]
    readonly property int fontCaption: [12, 14, 16][step]
    readonly property int uiSearch: metrics.uiSearch
    readonly property int uiTitle: metrics.uiTitle
    readonly property int uiBody: metrics.uiBody
    readonly property int uiCaption: metrics.uiCaption
    readonly property int uiTab: metrics.uiTab
    readonly property int uiSmall: metrics.uiSmall
    readonly property int rowHeight: metrics.rowHeight
    readonly property int footerHeight: metrics.footerHeight
    readonly property int tabHeight: metrics.tabHeight
    readonly property int chipHeight: metrics.chipHeight
    readonly property int stripHeight: metrics.stripHeight
    readonly property int tabsHeight: metrics.tabsHeight
    readonly property int keycapHeight: metrics.keycapHeight
    readonly property int badgeHeight: metrics.badgeHeight
    readonly property int labelRowHeight: metrics.labelRowHeight
    readonly property int hintRowHeight: metrics.hintRowHeight
    readonly property int fileRowHeight: metrics.fileRowHeight
    readonly property int panelRowHeight: metrics.panelRowHeight
    readonly property int searchIconSize: metrics.searchIconSize
    readonly property int menuItemHeight: {
        const own = pick("menuItemHeight")
        return metrics.level < 2 ? own - 6 : (metrics.size === "roomy" ? own + 4 : own)
    }
    readonly property int menuTextSize: metrics.uiBody
    readonly property int menuCaptionSize: metrics.uiCaption
    readonly property int menuColumnMinWidth: metrics.level < 2 ? 160 : (metrics.size === "roomy" ? 200 : 180)
    readonly property int menuColumnMaxWidth: metrics.level < 2 ? 340 : (metrics.size === "roomy" ? 460 : 420)
    readonly property var noteColors: dark
        ? ["#FF8F8F", "#FFA855", "#E8CB3C", "#6CCB5F", "#6CB4FF", "#C9A2FF", "#ABABAB"]
        : ["#B8281A", "#A24600", "#7D6200", "#0C730C", "#0062B0", "#7A3EC0", "#5E5E5E"]
    readonly property int fieldLeast: 28
    readonly property int fieldKeyLeast: 20

    readonly property Component windowFrame: pick("windowFrame")
    readonly property Component searchField: pick("searchField")
    readonly property Component inputField: pick("inputField")
    readonly property Component keySurface: pick("keySurface")
    readonly property Component segmented: pick("segmented")
    readonly property Component chipSurface: pick("chipSurface")
    readonly property Component rowHighlight: pick("rowHighlight")
    readonly property Component menuFrame: pick("menuFrame")
    readonly property Component toggle: pick("toggle")
    readonly property Component keyHint: pick("keyHint")
    readonly property Component separator: pick("separator")
    readonly property Component scrollBar: pick("scrollBar")
    readonly property Component cardPart: pick("card")
    readonly property Component typeIcon: look ? look.typeIcon || null : null
    readonly property Component tray: look ? look.tray || null : null
    readonly property Component actionCapsule: look ? look.actionCapsule || null : null

    readonly property var nativeLook: ({
        "style": style, "dark": dark, "rounded": SystemTheme.roundedCorners,
        "cardRadius": cardRadius,
        "controlRadius": controlRadius,
        "largeControlRadius": largeControlRadius,
        "smallControlRadius": smallControlRadius,
        "menuRadius": menuRadius,
        "menuItemRadius": menuItemRadius,
        "menuPadding": menuPadding,
        "background": background,
        "layer": layer,
        "page": page,
        "windowEdge": windowEdge,
        "divider": divider,
        "text": text,
        "subtext": subtext,
        "faint": faint,
        "hover": hover,
        "pressed": pressed,
        "tagFill": tagFill,
        "control": control,
        "controlHover": controlHover,
        "controlBorder": controlBorder,
        "inputFocused": inputFocused,
        "menuBackground": menuBackground,
        "menuHover": menuHover,
        "menuEdge": menuEdge,
        "menuDivider": menuDivider,
        "accent": accent,
        "accentFill": accentFill,
        "accentLine": accentLine,
        "accentText": accentText,
        "textSelection": textSelection,
        "danger": danger,
        "dangerFill": dangerFill,
        "caret": tok("caret", "transparent"), "searchBoxFill": tok("searchBoxFill", "transparent"),
        "searchBoxEdge": tok("searchBoxEdge", "transparent"), "searchBoxRadius": tok("searchBoxRadius", -1)
    })
    onNativeLookChanged: SystemTheme.setNativeLook(nativeLook)
    Component.onCompleted: SystemTheme.setNativeLook(nativeLook)
}
