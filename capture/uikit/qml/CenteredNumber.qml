import QtQuick

// A text centred by its ink: digits stand centred from baseline to top.
Text {
    id: number
    renderType: Text.QtRendering
    textFormat: Text.PlainText
    TextMetrics { id: ink; font: number.font; text: number.text }
    x: parent ? (parent.width - ink.tightBoundingRect.width) / 2 - ink.tightBoundingRect.x : 0
    y: parent ? (parent.height - ink.tightBoundingRect.y) / 2 - number.baselineOffset : 0
}
