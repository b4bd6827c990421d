import QtQuick
import Qt5Compat.GraphicalEffects

// The logo colours round a box, as a conical gradient from twelve o'clock.
ConicalGradient {
    id: ring
    property QtObject look: null
    property int count: 72
    angle: 0 // twelve o'clock here
    readonly property var stops: look ? look.ringStops(width, height, look.dark, count) : []
    gradient: Gradient { id: colours }
    property var made: []
    onStopsChanged: {
        if (made.length !== stops.length) {
            for (const old of made)
                old.destroy()
            const fresh = []
            for (let i = 0; i < stops.length; ++i)
                fresh.push(stopComponent.createObject(colours))
            made = fresh
            colours.stops = fresh
        }
        for (let i = 0; i < stops.length; ++i) {
            // This gradient runs clockwise from its angle: the counter-clockwise stops are mirrored.
            made[i].position = 1 - stops[stops.length - 1 - i].position
            made[i].color = stops[stops.length - 1 - i].color
        }
    }
    Component { id: stopComponent; GradientStop {} }
}
