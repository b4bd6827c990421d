import QtQuick
import QtQuick.Shapes

// The logo colours round a box, as a conical gradient from twelve o'clock,
// measured in the box's own pixels so that the colours sit where the outline
// places them on a box of any shape.
ConicalGradient {
    id: ring
    property QtObject look: null
    property real boxWidth: 0
    property real boxHeight: 0
    property int count: 72
    centerX: boxWidth / 2
    centerY: boxHeight / 2
    angle: 90
    readonly property var colourStops: look ? look.ringStops(boxWidth, boxHeight, look.dark, count) : []
    property var made: []
    onColourStopsChanged: {
        if (made.length !== colourStops.length) {
            for (const old of made)
                old.destroy()
            const fresh = []
            for (let i = 0; i < colourStops.length; ++i)
                fresh.push(stopComponent.createObject(ring))
            made = fresh
            ring.stops = fresh
        }
        for (let i = 0; i < colourStops.length; ++i) {
            made[i].position = colourStops[i].position
            made[i].color = colourStops[i].color
        }
    }
    Component.onCompleted: colourStopsChanged()
    property Component stopComponent: Component { GradientStop {} }
}
