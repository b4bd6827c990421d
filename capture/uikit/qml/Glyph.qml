import QtQuick
import Quillet

// An icon by Phosphor name, reference or system character; what only the
// system icon font can draw goes to a GlyphFont part made on first need.
PhosphorGlyph {
    id: glyph
    color: Theme.subtext
    property Item fontPart: null

    onFontDrawnChanged: {
        if (!fontDrawn || fontPart)
            return
        const component = Qt.createComponent("GlyphFont.qml")
        const made = component.status === Component.Ready ? component.createObject(glyph, {"icon": glyph}) : null
        if (made)
            fontPart = made
        else
            console.warn("Glyph: the system font's part could not be made:", component.errorString())
    }
}
