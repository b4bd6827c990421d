import QtQuick
import Quillet

// The style row under the annotation toolbar: shows the model's panel map and
// sends every change back to the model. Its only state of its own is whether
// the swatches set the outline colour.
Item {
    id: panel
    required property QtObject annot
    property real dpr: 1
    property int direction: 1
    property bool picker: true
    property bool flat: false
    property var tipHost: null

    readonly property bool annotateStylePanel: true
    readonly property real pad: 4
    readonly property real controlHeight: 32
    readonly property real cellWidth: 28
    readonly property real compactCell: 24
    readonly property real swatchSize: 20
    readonly property real checkSize: 14
    readonly property var dots: [4, 8, 12]
    readonly property real fillIcon: 14
    readonly property real boxIconWidth: 18
    readonly property real boxIconHeight: 16
    readonly property real boxLetter: 11
    readonly property real stepGlyph: 14
    readonly property real layerGlyph: 16
    readonly property real boldGlyph: 18
    readonly property real startWidth: 24
    readonly property real textPad: 8
    readonly property real separatorWidth: 12
    readonly property real separatorHeight: 20
    readonly property int showMs: 120
    readonly property real slide: 4

    readonly property var p: annot ? annot.panel : ({})
    readonly property int kind: p.kind !== undefined ? p.kind : -1
    readonly property bool redact: kind === 8
    readonly property bool spotlight: kind === 9
    readonly property bool selected: p.selected === true
    readonly property bool showColors: has("color") && (!redact || p.mode === "solid")
    readonly property bool showWidths: has("widths")
    readonly property bool showLineStyle: has("lineStyle")
    readonly property bool showCornerRadius: has("cornerRadius")
    readonly property bool showMarkerOpacity: has("markerOpacity")
    readonly property bool showFill: has("fill")
    readonly property bool showSizes: has("sizes")
    readonly property bool showText: has("bold")
    readonly property bool showStroke: has("stroke") && p.boxed !== true
    readonly property bool strokeOn: showStroke && p.stroke > 0
    property bool strokeMode: false
    readonly property bool strokeColors: strokeMode && strokeOn
    readonly property bool showCells: has("cells") && p.mode !== "solid" && p.mode !== "smooth"
    readonly property bool showShape: redact && has("shape") && !selected
    readonly property bool showSpotlight: spotlight && has("spotlightShape")
    readonly property bool showNumber: has("start")
    readonly property bool showObject: selected
    readonly property var colors: p.colors || []
    readonly property bool inPalette: colors.some(c => same(c, p.color))
    property Item tipItem: null

    onStrokeOnChanged: if (!strokeOn) strokeMode = false
    onKindChanged: strokeMode = false

    function has(key) { return p[key] !== undefined }
    function snap(v) { return Math.round(v * dpr) / dpr }
    function change(map) { if (annot) annot.setPanel(map) }
    function cycle(list, current, step) {
        if (!list || list.length === 0)
            return current
        const wanted = String(current).toUpperCase()
        const at = Math.max(0, list.findIndex(e => String(e).toUpperCase() === wanted))
        const n = list.length
        return list[((at + step) % n + n) % n]
    }
    function clampStep(current, delta, lo, hi) { return Math.max(lo, Math.min(hi, current + delta)) }
    function inkOn(c) {
        const k = Qt.darker(c, 1.0)
        return 0.299 * k.r + 0.587 * k.g + 0.114 * k.b > 0.7 ? "#212121" : Theme.accentText
    }
    function same(a, b) { return String(a).toUpperCase() === String(b).toUpperCase() }
    function fourUp(v) { return Math.ceil(v / 4) * 4 }
    function hover(item, on) {
        if (on)
            tipItem = item
        else if (tipItem === item)
            tipItem = null
    }

    implicitWidth: row.width + 2 * pad
    // The widest the row gets for the chosen tool: with the buttons a drawn
    // and selected object adds, so that a window sized for it keeps its size
    // after the first shape.
    readonly property real roomWidth: implicitWidth
        + (showObject || kind < 0 ? 0 : separatorWidth + (spotlight ? 1 : 3) * cellWidth)
    implicitHeight: controlHeight + 2 * pad

    property real shift: 0
    ParallelAnimation {
        id: appear
        NumberAnimation { target: body; property: "opacity"; from: 0; to: 1; duration: panel.showMs; easing.type: Easing.OutCubic }
        NumberAnimation { target: panel; property: "shift"; from: -panel.direction * panel.slide; to: 0; duration: panel.showMs; easing.type: Easing.OutCubic }
    }
    onVisibleChanged: {
        if (visible) {
            appear.restart()
        } else {
            appear.stop()
            body.opacity = 1
            shift = 0
        }
    }
    Component.onCompleted: if (visible) appear.restart()

    Item {
        id: body
        width: panel.width
        height: panel.height
        y: panel.shift

        Hook {
            anchors.fill: parent
            visible: !panel.flat
            part: Theme.menuFrame
            extra: ({"floating": true})
            dpr: panel.dpr
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            cursorShape: Qt.ArrowCursor
            onWheel: wheel => wheel.accepted = true
        }

        Row {
            id: row
            x: panel.pad
            y: panel.pad
            height: panel.controlHeight

            // Line mode.
            Row {
                visible: panel.has("lineMode")
                Repeater {
                    model: [["straight", qsTr("直线"), qsTr("拖动绘制直线，Shift 吸附角度")],
                        ["polyline", qsTr("折线"), panel.kind === 3 ? qsTr("单击加点，点击起点闭合；双击/回车结束，退格撤回节点")
                            : qsTr("单击加点，双击/回车结束，箭头在最后一点；退格撤回节点")],
                        ["bezier", qsTr("曲线"), qsTr("拖出曲线，再拖动两个圆形控制点调整弧度")]]
                    WordButton {
                        required property var modelData
                        objectName: "lineMode_" + modelData[0]
                        words: modelData[1]
                        tip: modelData[2]
                        checked: panel.p.lineMode === modelData[0]
                        onClicked: panel.change({"lineMode": modelData[0]})
                        onWheeled: step => panel.change({"lineMode": panel.cycle(["straight", "polyline", "bezier"], panel.p.lineMode, step)})
                    }
                }
            }
            WordButton {
                visible: panel.has("hollowArrow")
                objectName: "hollowArrowButton"
                words: qsTr("空心")
                tip: qsTr("空心箭头")
                checkable: true
                checked: panel.p.hollowArrow === true
                onClicked: panel.change({"hollowArrow": !checked})
                onWheeled: panel.change({"hollowArrow": !checked})
            }
            WordButton {
                visible: panel.has("endBars")
                objectName: "endBarsButton"
                words: qsTr("尺寸线")
                tip: qsTr("两端带短横的尺寸标注线，标出一段距离")
                checkable: true
                checked: panel.p.endBars === true
                onClicked: panel.change({"endBars": !checked})
                onWheeled: panel.change({"endBars": !checked})
            }
            // Highlighter mode.
            Row {
                visible: panel.has("markerMode")
                Repeater {
                    model: [["freehand", qsTr("涂画")], ["line", qsTr("直线")], ["rectangle", qsTr("矩形")]]
                    WordButton {
                        required property var modelData
                        objectName: "markerMode_" + modelData[0]
                        words: modelData[1]
                        tip: qsTr("新荧光笔标注的绘制方式；叠在文字上仍可读")
                        checked: panel.p.markerMode === modelData[0]
                        onClicked: panel.change({"markerMode": modelData[0]})
                        onWheeled: step => panel.change({"markerMode": panel.cycle(["freehand", "line", "rectangle"], panel.p.markerMode, step)})
                    }
                }
            }
            Separator { visible: panel.has("lineMode") || panel.has("markerMode") }

            // Redaction mode and shape.
            Row {
                visible: panel.redact
                Repeater {
                    model: [["mosaic", qsTr("马赛克"), qsTr("马赛克")], ["blur", qsTr("模糊"), qsTr("模糊")], ["solid", qsTr("纯色"), qsTr("纯色")],
                        ["smooth", qsTr("抹平"), qsTr("用四周的底色盖住，像擦掉了一样")]]
                    WordButton {
                        required property var modelData
                        objectName: "mode_" + modelData[0]
                        words: modelData[1]
                        tip: modelData[2]
                        checked: panel.p.mode === modelData[0]
                        onClicked: panel.change({"mode": modelData[0]})
                        onWheeled: step => panel.change({"mode": panel.cycle(["mosaic", "blur", "solid", "smooth"], panel.p.mode, step)})
                    }
                }
            }
            Row {
                visible: panel.showShape
                Separator {}
                Repeater {
                    model: [["box", qsTr("框"), qsTr("拖出一个框来打码")], ["brush", qsTr("涂抹"), qsTr("沿着鼠标走过的地方打码")]]
                    WordButton {
                        required property var modelData
                        objectName: "shape_" + modelData[0]
                        words: modelData[1]
                        tip: modelData[2]
                        checked: panel.p.shape === modelData[0]
                        onClicked: panel.change({"shape": modelData[0]})
                        onWheeled: step => panel.change({"shape": panel.cycle(["box", "brush"], panel.p.shape, step)})
                    }
                }
            }

            // Spotlight shape and dimming.
            Row {
                visible: panel.showSpotlight
                Repeater {
                    model: [["rect", qsTr("矩形"), qsTr("矩形聚光灯，可多次框选实现不连续高亮")],
                        ["ellipse", qsTr("圆形"), qsTr("圆形/椭圆聚光灯，按住 Shift 画正圆")],
                        ["freehand", qsTr("任意"), qsTr("按住圈出任意形状，松开自动闭合；遮罩调到 100% 就只留圈出的部分")]]
                    WordButton {
                        required property var modelData
                        objectName: "spotlightShape_" + modelData[0]
                        words: modelData[1]
                        tip: modelData[2]
                        checked: panel.p.spotlightShape === modelData[0]
                        onClicked: panel.change({"spotlightShape": modelData[0]})
                        onWheeled: step => panel.change({"spotlightShape": panel.cycle(["rect", "ellipse", "freehand"], panel.p.spotlightShape, step)})
                    }
                }
            }
            Row {
                id: dimming
                visible: panel.showSpotlight
                function wheel(step) {
                    panel.change({"spotlightOpacity": panel.clampStep(panel.p.spotlightOpacity || 60, 5 * step, 10, 100)})
                }
                Separator {}
                Repeater {
                    model: panel.showSpotlight ? panel.p.spotlightOpacities : []
                    WordButton {
                        required property var modelData
                        objectName: "spotlightOpacity_" + modelData
                        words: modelData + "%"
                        tip: modelData === 100 ? qsTr("遮罩不透明度 100%（全遮盖，只显示框选区域，支持多选区不连续截图）")
                            : qsTr("遮罩不透明度 %1%").arg(modelData)
                        tipKeys: "[  ]"
                        checked: panel.p.spotlightOpacity === modelData
                        onClicked: panel.change({"spotlightOpacity": modelData})
                        onWheeled: step => dimming.wheel(step)
                    }
                }
                ValueLabel {
                    value: panel.p.spotlightOpacity || 0
                    presets: panel.p.spotlightOpacities || []
                    suffix: "%"
                    widest: "100"
                    onWheeled: step => dimming.wheel(step)
                }
            }
            Separator { visible: (panel.redact || panel.showSpotlight) && panel.showColors }

            // Colours.
            WordButton {
                visible: panel.showColors && panel.strokeColors
                objectName: "strokeAutoButton"
                words: qsTr("自动")
                tip: qsTr("描边颜色自动：深色字配白边，浅色字配深边")
                checked: panel.p.strokeAuto === true
                onClicked: panel.change({"strokeColor": "auto"})
            }
            Row {
                visible: panel.showColors
                Repeater {
                    model: panel.colors
                    PanelButton {
                        id: swatchButton
                        required property var modelData
                        readonly property bool chosen: panel.strokeColors
                            ? panel.p.strokeAuto !== true && panel.same(modelData, panel.p.strokeColor)
                            : panel.same(modelData, panel.p.color)
                        objectName: "color_" + modelData
                        tip: modelData
                        onClicked: panel.change(panel.strokeColors ? {"strokeColor": modelData} : {"color": modelData})
                        onWheeled: step => {
                            const current = panel.strokeColors ? panel.p.strokeColor : panel.p.color
                            const next = panel.cycle(panel.colors, current, step)
                            panel.change(panel.strokeColors ? {"strokeColor": next} : {"color": next})
                        }
                        Swatch { color: swatchButton.modelData; ticked: swatchButton.chosen; button: swatchButton }
                    }
                }
            }
            PanelButton {
                id: pickedButton
                visible: panel.picker && panel.showColors && !panel.inPalette && !panel.strokeColors
                objectName: "pickedColor"
                tip: panel.p.color || ""
                onClicked: if (panel.annot) panel.annot.pickColor(!panel.annot.picking)
                Swatch { color: panel.p.color || "transparent"; ticked: true; button: pickedButton }
            }
            PanelButton {
                id: dropper
                visible: panel.picker && panel.showColors && !panel.strokeColors
                objectName: "eyedropper"
                tip: qsTr("吸管：点图上的一点，取它的颜色")
                tipKeys: "I"
                checked: panel.annot ? panel.annot.picking : false
                onClicked: if (panel.annot) panel.annot.pickColor(!panel.annot.picking)
                Mark { glyph: "\uEF3C"; size: panel.layerGlyph; button: dropper }
            }

            // Widths.
            Row {
                id: widths
                visible: panel.showWidths
                function wheel(step) { panel.change({"width": panel.clampStep(panel.p.width || 4, step, 1, 64)}) }
                Separator {}
                Repeater {
                    model: panel.showWidths ? panel.p.widths : []
                    PanelButton {
                        id: widthButton
                        required property var modelData
                        required property int index
                        objectName: "width_" + modelData
                        tip: (panel.redact ? qsTr("笔宽 %1") : qsTr("粗细 %1")).arg(modelData)
                        tipKeys: "[  ]"
                        checked: panel.p.width === modelData
                        onClicked: panel.change({"width": modelData})
                        onWheeled: step => widths.wheel(step)
                        Rectangle {
                            readonly property real side: panel.dots[Math.min(widthButton.index, panel.dots.length - 1)]
                            width: side
                            height: side
                            radius: side / 2
                            x: panel.snap((widthButton.width - side) / 2)
                            y: panel.snap((widthButton.height - side) / 2 + widthButton.markOffsetY)
                            color: widthButton.foreground
                        }
                    }
                }
                ValueLabel {
                    objectName: "widthValue"
                    value: panel.p.width || 0
                    presets: panel.p.widths || []
                    always: true
                    onWheeled: step => widths.wheel(step)
                }
            }

            // Line style.
            Row {
                visible: panel.showLineStyle
                Separator {}
                Repeater {
                    model: [["solid", qsTr("实线")], ["dashed", qsTr("虚线")], ["dotted", qsTr("点线")]]
                    PanelButton {
                        id: styleButton
                        required property var modelData
                        objectName: "lineStyle_" + modelData[0]
                        tip: qsTr("%1（滚轮切换）").arg(modelData[1])
                        checked: panel.p.lineStyle === modelData[0]
                        onClicked: panel.change({"lineStyle": modelData[0]})
                        onWheeled: step => panel.change({"lineStyle": panel.cycle(["solid", "dashed", "dotted"], panel.p.lineStyle || "solid", step)})
                        Item {
                            x: panel.snap((styleButton.width - 16) / 2)
                            y: panel.snap((styleButton.height - 2) / 2 + styleButton.markOffsetY)
                            width: 16
                            height: 2
                            Rectangle {
                                visible: styleButton.modelData[0] === "solid"
                                anchors.fill: parent
                                radius: 1
                                color: styleButton.foreground
                            }
                            Repeater {
                                model: styleButton.modelData[0] === "dashed" ? 3 : 0
                                Rectangle { required property int index; x: index * 6; width: 4; height: 2; color: styleButton.foreground }
                            }
                            Repeater {
                                model: styleButton.modelData[0] === "dotted" ? 4 : 0
                                Rectangle { required property int index; x: panel.snap(index * 4.5); width: 2; height: 2; color: styleButton.foreground }
                            }
                        }
                    }
                }
            }

            // Corner radius.
            Row {
                id: corners
                visible: panel.showCornerRadius
                function wheel(step) { panel.change({"cornerRadius": panel.clampStep(panel.p.cornerRadius || 0, 2 * step, 0, 64)}) }
                Separator {}
                WordLabel { words: qsTr("圆角") }
                Repeater {
                    model: panel.showCornerRadius ? panel.p.cornerRadii : []
                    WordButton {
                        required property var modelData
                        objectName: "cornerRadius_" + modelData
                        least: panel.compactCell
                        words: String(modelData)
                        tip: modelData === 0 ? qsTr("直角（滚轮可微调圆角）") : qsTr("圆角 %1（滚轮可微调）").arg(modelData)
                        checked: panel.p.cornerRadius === modelData
                        onClicked: panel.change({"cornerRadius": modelData})
                        onWheeled: step => corners.wheel(step)
                    }
                }
                ValueLabel {
                    value: panel.p.cornerRadius || 0
                    presets: panel.p.cornerRadii || []
                    zero: true
                    onWheeled: step => corners.wheel(step)
                }
            }

            // Highlighter opacity.
            Row {
                id: markerOpacity
                visible: panel.showMarkerOpacity
                function wheel(step) { panel.change({"markerOpacity": panel.clampStep(panel.p.markerOpacity || 100, 5 * step, 10, 100)}) }
                Separator {}
                Repeater {
                    model: panel.showMarkerOpacity ? panel.p.markerOpacities : []
                    WordButton {
                        required property var modelData
                        objectName: "markerOpacity_" + modelData
                        words: modelData + "%"
                        tip: qsTr("荧光笔不透明度 %1%（滚轮可微调）").arg(modelData)
                        checked: panel.p.markerOpacity === modelData
                        onClicked: panel.change({"markerOpacity": modelData})
                        onWheeled: step => markerOpacity.wheel(step)
                    }
                }
                ValueLabel {
                    value: panel.p.markerOpacity || 0
                    presets: panel.p.markerOpacities || []
                    suffix: "%"
                    widest: "100"
                    onWheeled: step => markerOpacity.wheel(step)
                }
            }

            // Fill.
            Row {
                visible: panel.showFill
                Separator {}
                Repeater {
                    model: [["none", qsTr("不填充")], ["soft", qsTr("浅色填充")], ["solid", qsTr("实心填充")]]
                    PanelButton {
                        id: fillButton
                        required property var modelData
                        objectName: "fill_" + modelData[0]
                        tip: modelData[1]
                        checked: panel.p.fill === modelData[0]
                        onClicked: panel.change({"fill": modelData[0]})
                        onWheeled: step => panel.change({"fill": panel.cycle(["none", "soft", "solid"], panel.p.fill || "none", step)})
                        Rectangle {
                            readonly property color ink: fillButton.foreground
                            width: panel.fillIcon
                            height: panel.fillIcon
                            x: panel.snap((fillButton.width - width) / 2)
                            y: panel.snap((fillButton.height - height) / 2 + fillButton.markOffsetY)
                            border.width: 1
                            border.color: ink
                            color: fillButton.modelData[0] === "solid" ? ink
                                : fillButton.modelData[0] === "soft" ? Qt.rgba(ink.r, ink.g, ink.b, 0.3) : "transparent"
                        }
                    }
                }
            }

            // Font sizes.
            Row {
                id: sizes
                visible: panel.showSizes
                function wheel(step) { panel.change({"size": panel.clampStep(panel.p.size || 18, step, 10, 120)}) }
                Separator {}
                Repeater {
                    model: panel.showSizes ? panel.p.sizes : []
                    WordButton {
                        required property var modelData
                        objectName: "size_" + modelData
                        words: String(modelData)
                        tip: qsTr("字号 %1").arg(modelData)
                        tipKeys: "[  ]"
                        checked: panel.p.size === modelData
                        onClicked: panel.change({"size": modelData})
                        onWheeled: step => sizes.wheel(step)
                    }
                }
                ValueLabel {
                    value: panel.p.size || 0
                    presets: panel.p.sizes || []
                    widest: "888"
                    onWheeled: step => sizes.wheel(step)
                }
            }

            // Bold and box.
            Row {
                visible: panel.showText
                Separator {}
                PanelButton {
                    id: boldButton
                    objectName: "boldButton"
                    tip: qsTr("粗体")
                    checked: panel.p.bold === true
                    onClicked: panel.change({"bold": !checked})
                    Mark { glyph: "\uE8DD"; size: panel.boldGlyph; button: boldButton }
                }
                PanelButton {
                    id: boxButton
                    objectName: "boxedButton"
                    tip: qsTr("底框")
                    checked: panel.p.boxed === true
                    onClicked: panel.change({"boxed": !checked})
                    Rectangle {
                        width: panel.boxIconWidth
                        height: panel.boxIconHeight
                        x: panel.snap((boxButton.width - width) / 2)
                        y: panel.snap((boxButton.height - height) / 2 + boxButton.markOffsetY)
                        radius: 2
                        color: "transparent"
                        border.width: 1
                        border.color: boxButton.foreground
                        Text {
                            anchors.centerIn: parent
                            text: "A"
                            color: boxButton.foreground
                            font.pixelSize: panel.boxLetter
                            font.weight: Theme.fontStrong
                        }
                    }
                }
            }

            // Text outline.
            Row {
                id: outline
                visible: panel.showStroke
                function wheel(step) { panel.change({"stroke": panel.clampStep(panel.p.stroke || 0, step, 0, 8)}) }
                Separator {}
                WordLabel { words: qsTr("描边") }
                WordButton {
                    objectName: "stroke_0"
                    words: qsTr("无边")
                    tip: qsTr("文字不描边")
                    checked: panel.p.stroke === 0
                    onClicked: panel.change({"stroke": 0})
                    onWheeled: step => outline.wheel(step)
                }
                Repeater {
                    model: panel.showStroke ? panel.p.strokes : []
                    WordButton {
                        required property var modelData
                        required property int index
                        readonly property string name: [qsTr("细"), qsTr("中"), qsTr("粗")][Math.min(index, 2)]
                        objectName: "stroke_" + modelData
                        words: name
                        tip: qsTr("描边 %1").arg(name)
                        checked: panel.p.stroke === modelData
                        onClicked: panel.change({"stroke": modelData})
                        onWheeled: step => outline.wheel(step)
                    }
                }
                PanelButton {
                    id: strokeSwatch
                    visible: panel.strokeOn
                    objectName: "strokeColorButton"
                    tip: qsTr("描边颜色：开启后，色块改为选描边的颜色")
                    checked: panel.strokeMode
                    onClicked: panel.strokeMode = !panel.strokeMode
                    onWheeled: step => outline.wheel(step)
                    Swatch {
                        color: panel.p.strokeColor || "transparent"
                        button: strokeSwatch
                        edge: strokeSwatch.checked ? strokeSwatch.foreground : Theme.windowEdge
                    }
                }
            }

            // Redaction cells.
            Row {
                id: cells
                visible: panel.showCells
                function wheel(step) { panel.change({"cell": panel.clampStep(panel.p.cell || 12, step, 3, 64)}) }
                Separator {}
                Repeater {
                    model: panel.showCells ? panel.p.cells : []
                    WordButton {
                        required property var modelData
                        objectName: "cell_" + modelData
                        words: String(modelData)
                        tip: qsTr("格子 %1").arg(modelData)
                        tipKeys: "[  ]"
                        checked: panel.p.cell === modelData
                        onClicked: panel.change({"cell": modelData})
                        onWheeled: step => cells.wheel(step)
                    }
                }
                ValueLabel {
                    value: panel.p.cell || 0
                    presets: panel.p.cells || []
                    onWheeled: step => cells.wheel(step)
                }
            }

            // Number format, start and new series.
            Row {
                visible: panel.showNumber
                Separator {}
                Repeater {
                    model: [["arabic", "1", qsTr("序号写成 1 2 3")], ["upper", "A", qsTr("序号写成 A B C")], ["lower", "a", qsTr("序号写成 a b c")],
                        ["roman", "I", qsTr("序号写成 Ⅰ Ⅱ Ⅲ（罗马数字）")], ["circled", "①", qsTr("序号写成 ① ② ③（圈里的数字）")]]
                    WordButton {
                        required property var modelData
                        objectName: "format_" + modelData[0]
                        least: panel.compactCell
                        words: modelData[1]
                        tip: modelData[2]
                        checked: panel.p.format === modelData[0]
                        onClicked: panel.change({"format": modelData[0]})
                        onWheeled: step => panel.change({"format": panel.cycle(["arabic", "upper", "lower", "roman", "circled"], panel.p.format || "arabic", step)})
                    }
                }
            }
            Row {
                id: numbers
                visible: panel.showNumber
                readonly property int start: panel.p.start !== undefined ? panel.p.start : 0
                Separator {}
                PanelButton {
                    id: minus
                    objectName: "startMinus"
                    width: panel.compactCell
                    enabled: numbers.start > 0
                    tip: qsTr("起始值减 1")
                    onClicked: panel.annot.setStart(numbers.start - 1)
                    Mark { iconName: "minus"; size: panel.stepGlyph; button: minus }
                }
                Item {
                    id: startNumber
                    objectName: "startNumber"
                    readonly property string tip: qsTr("当前组起始值（滚轮或点两侧增减）")
                    readonly property string tipKeys: ""
                    width: Math.max(panel.startWidth, panel.fourUp(startText.implicitWidth + 8))
                    height: panel.controlHeight
                    Text {
                        id: startText
                        anchors.centerIn: parent
                        text: String(numbers.start)
                        color: Theme.text
                        font.pixelSize: Theme.fontCaption
                    }
                    MouseArea {
                        anchors.fill: parent
                        hoverEnabled: true
                        acceptedButtons: Qt.NoButton
                        onContainsMouseChanged: panel.hover(startNumber, containsMouse)
                        onWheel: wheel => {
                            wheel.accepted = true
                            const step = wheel.angleDelta.y > 0 ? 1 : wheel.angleDelta.y < 0 ? -1 : 0
                            const start = numbers.start
                            const next = Math.max(0, Math.min(99999, start + step))
                            if (next !== start)
                                panel.annot.setStart(next)
                        }
                    }
                }
                PanelButton {
                    id: plus
                    objectName: "startPlus"
                    width: panel.compactCell
                    enabled: numbers.start < 99999
                    tip: qsTr("起始值加 1")
                    onClicked: panel.annot.setStart(numbers.start + 1)
                    Mark { iconName: "plus"; size: panel.stepGlyph; button: plus }
                }
                WordButton {
                    objectName: "newSeries"
                    words: qsTr("新组")
                    tip: qsTr("另起一组：之后的序号从 1 重新数")
                    onClicked: panel.annot.newSeries()
                }
            }

            // One-click redaction.
            Row {
                visible: panel.redact
                Separator {}
                WordButton {
                    objectName: "smartRedact"
                    words: !panel.annot ? "" : panel.annot.smartBusy ? qsTr("识别中…")
                        : panel.annot.smartFound > 0 ? qsTr("智能打码 %1").arg(panel.annot.smartFound) : qsTr("智能打码")
                    tip: qsTr("找出图里的手机号、证件号、银行卡、邮箱、密钥和本机用户名，一次全部打码")
                    tipKeys: "Shift+B"
                    onClicked: panel.annot.smartRedact()
                }
            }

            // Selected items.
            Row {
                visible: panel.showObject
                Separator {}
                PanelButton {
                    id: raiseButton
                    objectName: "raiseButton"
                    visible: !panel.spotlight
                    enabled: panel.p.canRaise === true
                    tip: qsTr("上移一层")
                    tipKeys: "Ctrl+]"
                    onClicked: panel.annot.raise(false)
                    Mark { glyph: "\uE74A"; size: panel.layerGlyph; button: raiseButton }
                }
                PanelButton {
                    id: lowerButton
                    objectName: "lowerButton"
                    visible: !panel.spotlight
                    enabled: panel.p.canLower === true
                    tip: qsTr("下移一层")
                    tipKeys: "Ctrl+["
                    onClicked: panel.annot.lower(false)
                    Mark { glyph: "\uE74B"; size: panel.layerGlyph; button: lowerButton }
                }
                PanelButton {
                    id: deleteButton
                    objectName: "deleteButton"
                    tip: qsTr("删除")
                    tipKeys: "Delete"
                    onClicked: panel.annot.deleteSelection()
                    Mark { glyph: "\uE74D"; size: panel.layerGlyph; button: deleteButton }
                }
            }

            // Reset.
            Row {
                visible: panel.kind >= 0 || panel.selected
                Separator {}
                PanelButton {
                    id: resetButton
                    objectName: "resetButton"
                    tip: qsTr("恢复默认样式")
                    onClicked: panel.annot.resetStyle()
                    Mark { glyph: "\uE777"; size: panel.layerGlyph; button: resetButton }
                }
            }
        }
    }

    HoverTip {
        target: panel.visible ? panel.tipItem : null
        text: panel.tipItem ? panel.tipItem.tip : ""
        shortcut: panel.tipItem ? panel.tipItem.tipKeys : ""
        host: panel.tipHost
    }

    // The panel an inner part belongs to: inline components do not see the ids above.
    component Owned: Item {
        readonly property Item owner: {
            let at = parent
            while (at && at.annotateStylePanel !== true)
                at = at.parent
            return at
        }
    }

    component PanelButton: Owned {
        id: button
        property bool checked: false
        property bool checkable: false
        property string tip
        property string tipKeys
        readonly property color foreground: face.out("foreground", checked ? Theme.accentText : Theme.text)
        readonly property real markOffsetY: face.out("contentOffsetY", 0)
        signal clicked()
        signal wheeled(int step)

        width: owner ? owner.cellWidth : 28
        height: owner ? owner.controlHeight : 32
        opacity: enabled ? 1 : face.out("disabledOpacity", 0.45)
        Accessible.role: checkable ? Accessible.CheckBox : Accessible.Button
        Accessible.name: tip
        Accessible.checkable: checkable
        Accessible.checked: checked
        Accessible.onPressAction: button.clicked()

        Hook {
            id: face
            anchors.fill: parent
            part: Theme.keySurface
            hovered: mouse.containsMouse
            pressed: mouse.pressed
            checked: button.checked
            flat: true
            role: "toolbar"
            dpr: button.owner ? button.owner.dpr : 1
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            onClicked: button.clicked()
            onContainsMouseChanged: if (button.owner) button.owner.hover(button, containsMouse)
            onWheel: wheel => {
                wheel.accepted = true
                if (wheel.angleDelta.y !== 0)
                    button.wheeled(wheel.angleDelta.y > 0 ? 1 : -1)
            }
        }
    }

    component WordButton: PanelButton {
        id: wordButton
        property string words
        property real least: owner ? owner.cellWidth : 28
        width: Math.max(least, Math.ceil((label.implicitWidth + 2 * (owner ? owner.textPad : 8)) / 4) * 4)
        Text {
            id: label
            anchors.centerIn: parent
            anchors.verticalCenterOffset: wordButton.markOffsetY
            text: wordButton.words
            textFormat: Text.PlainText
            color: wordButton.foreground
            font.pixelSize: Theme.fontCaption
        }
    }

    component WordLabel: Owned {
        id: wordLabel
        property string words
        property real minWidth: 0
        property bool strong: false
        width: Math.max(minWidth, Math.ceil((text.implicitWidth + 2 * (owner ? owner.textPad : 8)) / 4) * 4)
        height: owner ? owner.controlHeight : 32
        Text {
            id: text
            anchors.centerIn: parent
            text: wordLabel.words
            textFormat: Text.PlainText
            color: wordLabel.strong ? Theme.text : Theme.subtext
            font.pixelSize: Theme.fontCaption
        }
    }

    component ValueLabel: WordLabel {
        id: valueLabel
        property int value: 0
        property var presets: []
        property string suffix
        property bool always: false
        property bool zero: false
        property string widest: "88"
        signal wheeled(int step)
        visible: value > 0 || zero
        words: always || presets.indexOf(value) < 0 ? value + suffix : ""
        strong: true
        minWidth: Math.ceil((widestText.implicitWidth + 2 * (owner ? owner.textPad : 8)) / 4) * 4
        Text {
            id: widestText
            visible: false
            text: valueLabel.widest + valueLabel.suffix
            textFormat: Text.PlainText
            font.pixelSize: Theme.fontCaption
        }
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.NoButton
            onWheel: wheel => {
                wheel.accepted = true
                if (wheel.angleDelta.y !== 0)
                    valueLabel.wheeled(wheel.angleDelta.y > 0 ? 1 : -1)
            }
        }
    }

    component Separator: Owned {
        width: owner ? owner.separatorWidth : 12
        height: owner ? owner.controlHeight : 32
        Hook {
            readonly property real dpr2: parent.owner ? parent.owner.dpr : 1
            part: Theme.separator
            orientation: Qt.Vertical
            dpr: dpr2
            width: parent.width
            height: parent.owner ? parent.owner.separatorHeight : 20
            y: Math.round((parent.height - height) / 2 * dpr2) / dpr2
        }
    }

    // A colour square on a button, ticked when chosen.
    component Swatch: Rectangle {
        id: swatch
        property Item button: null
        property bool ticked: false
        property color edge: Theme.windowEdge
        readonly property Item owner: button ? button.owner : null
        readonly property real ratio: owner ? owner.dpr : 1
        width: owner ? owner.swatchSize : 20
        height: width
        x: button ? Math.round((button.width - width) / 2 * ratio) / ratio : 0
        y: button ? Math.round(((button.height - height) / 2 + button.markOffsetY) * ratio) / ratio : 0
        radius: Theme.smallControlRadius
        border.width: 1
        border.color: edge
        Glyph {
            anchors.fill: parent
            visible: swatch.ticked
            glyph: "\uE73E"
            size: swatch.owner ? swatch.owner.checkSize : 14
            color: swatch.owner ? swatch.owner.inkOn(swatch.color) : "white"
        }
    }

    // A glyph on a button in its foreground colour.
    component Mark: Glyph {
        id: mark
        property Item button: null
        readonly property real ratio: button && button.owner ? button.owner.dpr : 1
        width: size
        height: size
        x: button ? Math.round((button.width - size) / 2 * ratio) / ratio : 0
        y: button ? Math.round(((button.height - size) / 2 + button.markOffsetY) * ratio) / ratio : 0
        color: button ? button.foreground : Theme.text
    }
}
