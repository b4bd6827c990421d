import QtQuick
import QtQuick.Shapes

// brand's file type icon: a tinted tile with the kind's line symbol in its ink.
Item {
    id: part
    property QtObject look: null
    property real dpr: 1
    property string kind: ""
    property real size: 0
    readonly property real side: size > 0 ? size : Math.min(width, height)
    readonly property string shownKind: look ? look.kindOf(kind) : "file"
    readonly property string symbolPath: scalePath(symbols[shownKind] || symbols.file, side * 18 / 32 / 16, side * 7 / 32)

    // Rectangles (x, y, width, height, corner) and circles (x, y, radius) as path data on the 16-unit grid.
    function rect(x, y, w, h, c) {
        return "M" + (x + c) + " " + y + "h" + (w - 2 * c) + "a" + c + " " + c + " 0 0 1 " + c + " " + c + "v" + (h - 2 * c)
            + "a" + c + " " + c + " 0 0 1 " + (-c) + " " + c + "h" + (2 * c - w) + "a" + c + " " + c + " 0 0 1 " + (-c) + " "
            + (-c) + "v" + (2 * c - h) + "a" + c + " " + c + " 0 0 1 " + c + " " + (-c) + "z"
    }
    function circle(x, y, r) {
        return "M" + (x - r) + " " + y + "a" + r + " " + r + " 0 1 0 " + 2 * r + " 0a" + r + " " + r + " 0 1 0 " + (-2 * r) + " 0z"
    }
    readonly property var symbols: ({
        "slides": rect(1.5, 2, 13, 9, 1.5) + "M8 11v3M5.5 14h5M4.5 8.5l2.3-2.3 2 1.4 2.7-2.8",
        "sheet": rect(1.75, 1.75, 12.5, 12.5, 2) + "M1.75 6h12.5M1.75 10h12.5M6 1.75v12.5",
        "doc": "M2.5 3h11M2.5 6.3h11M2.5 9.6h11M2.5 12.9h7",
        "pdf": "M2.5 3h11M2.5 6.3h11M2.5 9.6h4.5" + circle(11, 11.6, 2.5),
        "md": rect(1, 3, 14, 10, 2) + "M4 10.2V5.8l2 2.2 2-2.2v4.4M11.5 5.8v4.4M9.9 8.7l1.6 1.6 1.6-1.6",
        "image": rect(1.75, 2.25, 12.5, 11.5, 2) + circle(5.5, 6, 1.25) + "M2 12l3.8-3.4 2.6 2.2 1.8-1.5 3.8 3.2",
        "folder": "M1.5 4.25A1.25 1.25 0 0 1 2.75 3h3.4l1.6 1.6h5.5a1.25 1.25 0 0 1 1.25 1.25v6.9A1.25 1.25 0 0 1 13.25 14H2.75A1.25 1.25 0 0 1 1.5 12.75zM1.5 6.8h13",
        "archive": rect(2.75, 1.75, 10.5, 12.5, 2) + "M8 1.75v1.5M8 4.75v1.5M8 7.75v1" + rect(6.5, 9.25, 3, 2.75, 0.75),
        "code": "M5.25 4.5L1.75 8l3.5 3.5M10.75 4.5l3.5 3.5-3.5 3.5M9.25 2.75l-2.5 10.5",
        "audio": "M6 11.75V3.5l7.25-1.5v8.25" + circle(4.25, 11.75, 1.75) + circle(11.5, 10.25, 1.75),
        "video": rect(1.5, 3.5, 9.5, 9, 2) + "M11 6.6l3.5-2v6.8L11 9.4",
        "ebook": "M8 4.25C6.6 3.15 4.6 2.6 1.75 2.75v9.5c2.85-.15 4.85.35 6.25 1.5 1.4-1.15 3.4-1.65 6.25-1.5v-9.5C11.4 2.6 9.4 3.15 8 4.25zM8 4.25v9.5",
        "app": rect(2, 2, 5, 5, 1.25) + rect(9, 2, 5, 5, 1.25) + rect(2, 9, 5, 5, 1.25) + rect(9, 9, 5, 5, 1.25),
        "text": "M3.75 1.75h5.5l3 3v9.5h-8.5zM9.25 1.75v3h3M6 8.25h4M6 11h4",
        "file": "M3.75 1.75h5.5l3 3v9.5h-8.5zM9.25 1.75v3h3"
    })

    // Path data scaled by `scale` and moved by `offset`: absolute coordinates move, relative ones only
    // scale; arcs keep their rotation and flags. Numbers have three decimals at most.
    function scalePath(d, scale, offset) {
        const counts = {"M": 2, "L": 2, "T": 2, "H": 1, "V": 1, "C": 6, "S": 4, "Q": 4, "A": 7, "Z": 0}
        const tokens = d.match(/[A-Za-z]|-?(?:\d+\.?\d*|\.\d+)(?:[eE][-+]?\d+)?/g) || []
        const write = v => String(Number(v.toFixed(3)) + 0)
        let out = ""
        let command = ""
        for (let i = 0; i < tokens.length;) {
            if (/[A-Za-z]/.test(tokens[i])) {
                command = tokens[i++]
                out += command
                if (counts[command.toUpperCase()] === 0)
                    continue
            }
            const upper = command.toUpperCase()
            const absolute = command === upper
            const n = counts[upper]
            const group = tokens.slice(i, i + n).map(Number)
            i += n
            const moved = group.map((v, k) => {
                if (upper === "A" && k < 5)
                    return k < 2 ? v * scale : v // radii scale; rotation and flags stay
                return v * scale + (absolute ? offset : 0)
            })
            out += (out.endsWith(command) ? "" : " ") + moved.map(write).join(" ")
        }
        return out
    }

    Rectangle {
        visible: part.look !== null
        anchors.centerIn: parent
        width: part.side
        height: part.side
        radius: part.look ? part.look.r(part.side * 9 / 32) : 0
        color: part.look ? part.look.kindTint(part.kind) : "transparent"
    }
    Shape {
        visible: part.look !== null
        x: (part.width - part.side) / 2
        y: (part.height - part.side) / 2
        width: part.side
        height: part.side
        layer.enabled: true
        layer.samples: 4
        ShapePath {
            strokeColor: part.look ? part.look.kindInk(part.kind) : "transparent"
            strokeWidth: part.side >= 24 ? 1.6 : 1.25
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            joinStyle: ShapePath.RoundJoin
            PathSvg { path: part.symbolPath }
        }
    }
}
