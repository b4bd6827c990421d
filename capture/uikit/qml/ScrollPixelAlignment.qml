import QtQuick

// Keeps content of a flickable on whole device pixels, from rest and scroll offsets rounded apart.
Translate {
    id: alignment
    required property Flickable view
    required property real viewY
    required property real itemY
    property real pixelBias: 0
    readonly property real dpr: view && view.Screen.devicePixelRatio > 0 ? view.Screen.devicePixelRatio : 1
    readonly property bool bottomUp: view && view.verticalLayoutDirection !== undefined
        && view.verticalLayoutDirection === ListView.BottomToTop
    readonly property real rest: !view ? 0 : bottomUp
        ? view.originY + view.contentHeight + view.bottomMargin - view.height : view.originY - view.topMargin
    readonly property real resting: viewY + itemY - rest
    readonly property real displacement: view ? view.contentItem.y + rest : 0
    y: (Math.round(resting * dpr) + Math.round(displacement * dpr) + pixelBias) / dpr - resting - displacement
}
