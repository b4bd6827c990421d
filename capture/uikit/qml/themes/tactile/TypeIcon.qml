import QtQuick
import QtQuick.Shapes

// tactile's file type icon as a thing with thickness: an amber folder, or a paper sheet over a
// second sheet's edge with the kind's print on it, each over a soft contact shadow. Drawn on a
// 34-unit grid scaled to the icon's size.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property string kind: ""
    property real size: 0
    readonly property real side: size > 0 ? size : Math.min(width, height)
    readonly property string printName: printOf(kind)
    readonly property bool folder: printName === "folder"

    function printOf(kind) {
        const key = String(kind || "").toLowerCase()
        const names = {
            "folder": "folder directory dir", "document": "document doc docx word rtf wps",
            "spreadsheet": "spreadsheet sheet xls xlsx csv excel et",
            "presentation": "presentation slides ppt pptx powerpoint dps", "pdf": "pdf", "markdown": "markdown md",
            "image": "image picture photo png jpg jpeg gif webp svg", "archive": "archive zip compressed rar 7z",
            "code": "code source", "audio": "audio music sound", "video": "video movie", "ebook": "ebook book epub",
            "program": "program app exe", "text": "text txt log"
        }
        for (const print in names)
            if (names[print].split(" ").indexOf(key) >= 0)
                return print
        return "file"
    }
    function rect(x, y, w, h, c) {
        return "M" + (x + c) + " " + y + "H" + (x + w - c) + "A" + c + " " + c + " 0 0 1 " + (x + w) + " " + (y + c) + "V"
            + (y + h - c) + "A" + c + " " + c + " 0 0 1 " + (x + w - c) + " " + (y + h) + "H" + (x + c) + "A" + c + " " + c
            + " 0 0 1 " + x + " " + (y + h - c) + "V" + (y + c) + "A" + c + " " + c + " 0 0 1 " + (x + c) + " " + y + "Z"
    }
    function circle(x, y, r) { return "M" + (x - r) + " " + y + "A" + r + " " + r + " 0 1 0 " + (x + r) + " " + y + "A" + r + " " + r + " 0 1 0 " + (x - r) + " " + y + "Z" }
    function fill(d, colour, opacity) { return {"d": d, "fill": colour, "stroke": "transparent", "width": 0, "opacity": opacity || 1} }
    function line(d, colour, width, fillColour) { return {"d": d, "fill": fillColour || "transparent", "stroke": colour, "width": width, "opacity": 1} }
    // Each print's layers, bottom to top.
    readonly property var prints: ({
        "presentation": [line(rect(10.5, 13.5, 13, 9, 1), "#D9531F", 0.9, "#F7D9CC"), fill(rect(12.5, 18, 2, 3, 0.4), "#D9531F"),
            fill(rect(15.5, 16.5, 2, 4.5, 0.4), "#D9531F"), fill(rect(18.5, 15, 2, 6, 0.4), "#D9531F")],
        "spreadsheet": [line(rect(10.5, 12.5, 13, 13, 1), "#1E8A4C", 0.9, "#D6EEDD"),
            line("M10.5 16.8H23.5M10.5 21.2H23.5M14.8 12.5V25.5", "#1E8A4C", 0.9)],
        "document": [line("M11.5 14H22.5M11.5 17.5H22.5M11.5 21H22.5M11.5 24.5H18.5", "#2F6FDE", 1.4)],
        "pdf": [fill("M11.5 3.5V10.5L13.25 9.2L15 10.5V3.5Z", "#D93A3A"),
            line("M11.5 15H22.5M11.5 18.5H22.5M11.5 22H18.5", "#D93A3A", 1.4)],
        "markdown": [line("M11 23V15L14 18.5L17 15V23M21 15V23M18.8 20.8L21 23L23.2 20.8", "#3E424D", 1.6)],
        "image": [fill(rect(10.5, 13, 13, 11, 1), "#7CC6E8"), fill(circle(20, 16.3, 1.7), "#FFE07A"),
            fill("M10.5 23V21.5L14.5 17.8L18 21L20 19.4L23.5 22.2V23A1 1 0 0 1 22.5 24H11.5A1 1 0 0 1 10.5 23Z", "#2E9C6A")],
        "text": [line("M11.5 15H22.5M11.5 18.5H22.5M11.5 22H19", "#8C8478", 1.4)],
        "archive": [fill(rect(15.8, 4.5, 1.4, 1.4, 0.3) + rect(17, 6, 1.4, 1.4, 0.3) + rect(15.8, 7.5, 1.4, 1.4, 0.3)
                + rect(17, 9, 1.4, 1.4, 0.3) + rect(15.8, 10.5, 1.4, 1.4, 0.3) + rect(17, 12, 1.4, 1.4, 0.3)
                + rect(15.8, 13.5, 1.4, 1.4, 0.3) + rect(17, 15, 1.4, 1.4, 0.3), "#A97A25"),
            line(rect(14.9, 16.8, 4.2, 6, 1), "#83601C", 0.8, "#F1DEB8")],
        "code": [line("M14 14.5L11 18.5L14 22.5M20 14.5L23 18.5L20 22.5M18.2 13.5L15.8 23.5", "#BC4CAB", 1.6)],
        "audio": [line("M19.5 22V13L23 14.5V17L19.5 15.5", "#E0562F", 1.5), fill(circle(17.5, 22.2, 2.2), "#E0562F")],
        "video": [fill(rect(10.5, 13.5, 13, 10, 1.5), "#E7DEFB"), fill("M15.5 16V21L20 18.5Z", "#7F54E0")],
        "ebook": [line("M17 15.2C15.5 14 13.5 13.6 11 13.8V23.2C13.5 23 15.5 23.4 17 24.6C18.5 23.4 20.5 23 23 23.2V13.8C20.5 13.6 18.5 14 17 15.2ZM17 15.2V24.6",
            "#0F9393", 1, "#D3F0EF")],
        "program": [fill(rect(11.5, 13, 4.8, 4.8, 1) + rect(17.7, 13, 4.8, 4.8, 1) + rect(11.5, 19.2, 4.8, 4.8, 1), "#5558E6"),
            fill(rect(17.7, 19.2, 4.8, 4.8, 1), "#5558E6", 0.45)],
        "file": []
    })
    readonly property string sheet: "M9.6 3.5H20L26 9.5V28.4A1.6 1.6 0 0 1 24.4 30H9.6A1.6 1.6 0 0 1 8 28.4V5.1A1.6 1.6 0 0 1 9.6 3.5Z"

    // A contact shadow: an ellipse filled from the drop colour to transparent.
    component ContactShadow: Shape {
        id: drop
        property real cx
        property real cy
        property real rx
        property real ry
        property color tone
        x: cx - rx
        y: cy - ry
        width: 2 * rx
        height: 2 * rx
        transform: Scale { yScale: drop.ry / drop.rx }
        ShapePath {
            strokeColor: "transparent"
            fillGradient: RadialGradient {
                centerX: drop.rx; centerY: drop.rx; centerRadius: drop.rx
                focalX: drop.rx; focalY: drop.rx
                GradientStop { position: 0; color: drop.tone }
                GradientStop { position: 0.55; color: Qt.rgba(drop.tone.r, drop.tone.g, drop.tone.b, drop.tone.a * 0.7) }
                GradientStop { position: 1; color: "transparent" }
            }
            PathSvg { path: "M0 " + drop.rx + "A" + drop.rx + " " + drop.rx + " 0 1 0 " + 2 * drop.rx + " " + drop.rx + "A" + drop.rx + " " + drop.rx + " 0 1 0 0 " + drop.rx + "Z" }
        }
    }
    component Layer: Shape {
        id: shaped
        property var spec
        anchors.fill: parent
        opacity: spec.opacity
        ShapePath {
            fillColor: shaped.spec.fill
            strokeColor: shaped.spec.stroke
            strokeWidth: shaped.spec.width
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: shaped.spec.d }
        }
    }

    Item {
        id: grid
        visible: part.look !== null
        width: 34
        height: 34
        x: Math.round((part.width - part.side) / 2 * part.dpr) / part.dpr
        y: Math.round((part.height - part.side) / 2 * part.dpr) / part.dpr
        transform: Scale { xScale: part.side / 34; yScale: part.side / 34 }
        layer.enabled: true
        layer.samples: 4
        layer.textureSize: Qt.size(Math.ceil(part.side * part.dpr), Math.ceil(part.side * part.dpr))

        ContactShadow {
            visible: part.folder
            cx: 17; cy: 29.6; rx: 12.5; ry: 1.8
            tone: part.look ? part.look.iconDrop : "transparent"
        }
        ContactShadow {
            visible: !part.folder
            cx: 17.8; cy: 31.2; rx: 11; ry: 1.7
            tone: part.look ? part.look.iconDrop : "transparent"
        }
        Item {
            objectName: "typeIconFolder"
            anchors.fill: parent
            visible: part.folder
            Layer { spec: part.fill("M4.5 9.5A1.5 1.5 0 0 1 6 8H12.6L14.8 10.2H28A1.5 1.5 0 0 1 29.5 11.7V26.5A1.5 1.5 0 0 1 28 28H6A1.5 1.5 0 0 1 4.5 26.5Z", "#C98516") }
            Layer { spec: part.fill(part.rect(7, 11.2, 20, 10, 0.8), "#FFFDF8") }
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: "#B5740F"
                    strokeWidth: 0.8
                    fillGradient: LinearGradient {
                        x1: 0; y1: 13; x2: 0; y2: 28
                        GradientStop { position: 0; color: "#FAC659" }
                        GradientStop { position: 1; color: "#EBA83A" }
                    }
                    PathSvg { path: "M4.5 14.5A1.5 1.5 0 0 1 6 13H28A1.5 1.5 0 0 1 29.5 14.5V26.5A1.5 1.5 0 0 1 28 28H6A1.5 1.5 0 0 1 4.5 26.5Z" }
                }
            }
            Layer { spec: part.line("M6.2 13.9H27.8", Qt.rgba(1, 1, 1, 0.7), 0.8) }
        }
        Item {
            objectName: "typeIconSheet"
            anchors.fill: parent
            visible: !part.folder
            Layer {
                spec: part.fill("M10.8 4.7H21.2L27.2 10.7V29.6A1.6 1.6 0 0 1 25.6 31.2H10.8A1.6 1.6 0 0 1 9.2 29.6V6.3A1.6 1.6 0 0 1 10.8 4.7Z",
                    part.look ? part.look.paperSide : "transparent")
            }
            Shape {
                anchors.fill: parent
                ShapePath {
                    strokeColor: part.look ? part.look.paperRim : "transparent"
                    strokeWidth: 0.8
                    fillGradient: LinearGradient {
                        x1: 0; y1: 3.5; x2: 0; y2: 30
                        GradientStop { position: 0; color: part.look ? part.look.paperTop : "transparent" }
                        GradientStop { position: 1; color: part.look ? part.look.paperBottom : "transparent" }
                    }
                    PathSvg { path: part.sheet }
                }
            }
            Layer { spec: part.line("M20 3.5V8A1.5 1.5 0 0 0 21.5 9.5H26Z", part.look ? part.look.paperRim : "transparent", 0.8,
                    part.look ? part.look.paperFold : "transparent") }
            Repeater {
                objectName: "typeIconPrint"
                model: part.folder ? [] : part.prints[part.printName]
                Layer { spec: modelData }
            }
        }
    }
}
