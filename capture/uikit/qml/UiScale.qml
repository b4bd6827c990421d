import QtQuick

// The metrics of one interface-size step.
QtObject {
    property string size: "standard"
    readonly property bool dense: size === "dense"
    readonly property int level: {
        const at = ["dense", "compact", "standard", "roomy"].indexOf(size)
        return at < 0 ? 2 : at
    }
    function by(values) { return values[level] }

    readonly property int uiSearch: by([18, 20, 24, 28])
    readonly property int uiTitle: by([14, 16, 18, 20])
    readonly property int uiBody: by([14, 14, 16, 18])
    readonly property int uiCaption: by([12, 12, 14, 16])
    readonly property int uiTab: by([12, 14, 15, 16])
    readonly property int uiSmall: by([12, 12, 12, 14])
    readonly property int headerHeight: by([44, 56, 64, 72])
    readonly property int rowHeight: by([32, 52, 60, 68])
    readonly property int footerHeight: by([32, 36, 42, 48])
    readonly property int tabHeight: by([24, 28, 32, 36])
    readonly property int chipHeight: by([20, 24, 28, 32])
    readonly property int stripHeight: by([32, 36, 40, 44])
    readonly property int tabsHeight: by([32, 40, 44, 48])
    readonly property int keycapHeight: by([18, 20, 22, 24])
    readonly property int badgeHeight: by([20, 22, 24, 26])
    readonly property int labelRowHeight: by([20, 24, 28, 32])
    readonly property int hintRowHeight: by([28, 32, 36, 40])
    readonly property int fileRowHeight: by([30, 36, 40, 44])
    readonly property int panelRowHeight: by([30, 36, 42, 48])
    readonly property int searchIconSize: by([18, 20, 22, 24])
}
