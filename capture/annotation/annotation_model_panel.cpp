// AnnotationModel: the style panel, its change maps, number series, size
// stepping and the wheel.

#include "capture/annotation/annotation_model.h"

#include "capture/annotation/annotation_model_state.h"
#include "capture/util/capture_util.h"

#include <cmath>
#include <limits>

namespace qx::capture {

using namespace annot;

namespace {

// Turns change maps from the style panel into edits of items and tool styles, and builds the map
// that the panel reads back. setPanel and resetStyle look up a target with panelTarget, send item
// edits through restyleItems as a single command, then carry the change into the tool styles and
// publish. Tool styles are edited at scale 1.0 and items at the document's dpr, so sizes are
// scaled going into an item and unscaled coming out. The wheel gathers angle into steps for
// stepSize, which picks the next table value and hands it to setPanel.
double number(const QVariant& value)
{
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? d : std::numeric_limits<double>::quiet_NaN();
}

// Clamps before rounding, so a huge input cannot overflow the int: 612.7 gives 500 and 0.2 gives
// 1. The NaN that number() returns for unreadable input also ends up as 1.
int clampSize(double v)
{
    return std::isfinite(v) ? roundHalfAway(std::clamp(v, 1.0, 500.0)) : 1;
}

QVariantList variants(const QList<int>& values)
{
    QVariantList out;
    for (int v : values)
        out.append(v);
    return out;
}

QVariantList colourTexts(const QList<int>& colours)
{
    QVariantList out;
    for (int c : colours)
        out.append(hexColorText(QRgb(c)));
    return out;
}

bool anyOf(Kind kind, std::initializer_list<Kind> kinds)
{
    return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Searches from the back, so the spotlight added or stacked last in the list wins. The pointer
// refers into document.items and must not be kept across a change to that list.
const Item* lastSpotlight(const Document& document)
{
    for (qsizetype i = document.items.size() - 1; i >= 0; --i) {
        if (document.items[i].kind == Kind::Spotlight)
            return &document.items[i];
    }
    return nullptr;
}

// Reads a name through its parser and stores it; false when it does not parse.
template <typename Parse, typename T> bool setNamed(const QVariant& value, Parse parse, T& field)
{
    const auto parsed = parse(value.toString());
    if (!parsed)
        return false;
    field = *parsed;
    return true;
}

} // namespace

// Applies the keys that fit the given kind and skips the rest, so one map can serve several kinds.
// The result tells whether some key was accepted, not whether a value differs from before; callers
// compare styles for that. A name that does not parse leaves its field as it was.
bool applyPanelChange(const QVariantMap& change, Kind kind, Style& style, double scale)
{
    using K = Kind;
    bool applied = false;
    for (auto it = change.constBegin(); it != change.constEnd(); ++it) {
        const QString& key = it.key();
        const QVariant& value = it.value();
        const double v = number(value);
        bool used = false;
        if (key == QLatin1String("color")) {
            if (const auto colour = parseHexColor(value.toString())) {
                // Alpha is forced to full, so opacity in the panel's text is dropped. It also
                // keeps a stored colour from being 0.
                style.color = *colour | 0xFF000000;
                used = true;
            }
        } else if (key == QLatin1String("width")) {
            // The assignment inside the condition is intended: used records that this kind takes
            // the key, and the style is written in the same step. Clamping is done in panel units,
            // before the scale is applied.
            if ((used = anyOf(kind, {K::Rect, K::Ellipse, K::Arrow, K::Line, K::Pen, K::Marker, K::Redact})))
                style.width = scaled(clampSize(v), scale);
        } else if (key == QLatin1String("fill")) {
            used = anyOf(kind, {K::Rect, K::Ellipse}) && setNamed(value, parseFill, style.fill);
        } else if (key == QLatin1String("size")) {
            if ((used = anyOf(kind, {K::Text, K::Number})))
                style.fontPx = scaled(clampSize(v), scale);
        } else if (key == QLatin1String("bold")) {
            if ((used = kind == K::Text))
                style.bold = value.toBool();
        } else if (key == QLatin1String("boxed")) {
            if ((used = kind == K::Text))
                style.boxed = value.toBool();
        } else if (key == QLatin1String("stroke")) {
            // Anything below 0.5, or not a number, switches the outline off. From 0.5 up clampSize
            // gives at least 1, and the limit of 16 applies to the scaled value rather than to the
            // panel's.
            if ((used = kind == K::Text))
                style.textStroke = !std::isfinite(v) || v < 0.5 ? 0 : std::min(16, scaled(clampSize(v), scale));
        } else if (key == QLatin1String("strokeColor")) {
            if ((used = kind == K::Text)) {
                const auto colour = parseHexColor(value.toString());
                // Text that is not a colour stores 0, which buildPanel reads as the automatic
                // outline colour. A picked black is stored as 0xFF000000, so the two cannot be
                // confused.
                style.textStrokeColor = colour ? (*colour | 0xFF000000) : 0;
            }
        } else if (key == QLatin1String("mode")) {
            used = kind == K::Redact && setNamed(value, parseRedactMode, style.redact);
        } else if (key == QLatin1String("cell")) {
            if ((used = kind == K::Redact))
                style.cell = scaled(clampSize(v), scale);
        } else if (key == QLatin1String("lineMode")) {
            used = anyOf(kind, {K::Arrow, K::Line}) && setNamed(value, parseLineMode, style.lineMode);
        } else if (key == QLatin1String("lineStyle")) {
            used = anyOf(kind, {K::Rect, K::Ellipse, K::Arrow, K::Line})
                && setNamed(value, parseLineStyle, style.lineStyle);
        } else if (key == QLatin1String("cornerRadius")) {
            // Unlike width, a value that is not finite is refused here and the old radius stays,
            // since 0 is a valid radius and there is no natural fallback.
            if ((used = anyOf(kind, {K::Rect, K::Marker}) && std::isfinite(v))) {
                const int c = std::clamp(roundHalfAway(v), 0, 64);
                // Zero bypasses scaling so that square corners stay square. Other radii are
                // limited twice, to 64 in panel units and to 128 once scaled.
                style.cornerRadius = c < 1 ? 0 : std::min(128, scaled(c, scale));
            }
        } else if (key == QLatin1String("hollowArrow")) {
            if ((used = kind == K::Arrow))
                style.hollowArrow = value.toBool();
        } else if (key == QLatin1String("endBars")) {
            if ((used = kind == K::Line))
                style.endBars = value.toBool();
        } else if (key == QLatin1String("markerMode")) {
            used = kind == K::Marker && setNamed(value, parseMarkerMode, style.markerMode);
        } else if (key == QLatin1String("markerOpacity")) {
            // Opacity keeps its old value on unreadable input and otherwise stays within 10 to
            // 100, so a marker cannot be made fully invisible from here.
            if ((used = kind == K::Marker && std::isfinite(v)))
                style.markerOpacity = roundHalfAway(std::clamp(v, 10.0, 100.0));
        } else if (key == QLatin1String("shape")) {
            used = kind == K::Redact && setNamed(value, parseRedactShape, style.shape);
        } else if (key == QLatin1String("spotlightShape")) {
            used = kind == K::Spotlight && setNamed(value, parseSpotlightShape, style.spotlightShape);
        } else if (key == QLatin1String("spotlightOpacity")) {
            if ((used = kind == K::Spotlight && std::isfinite(v)))
                style.spotlightOpacity = roundHalfAway(std::clamp(v, 10.0, 100.0));
        }
        applied = applied || used;
    }
    return applied;
}

QVariantMap AnnotationModel::panel() const
{
    return buildPanel();
}

// Builds the map from the current target, adding a control's keys only where they suit the
// target's kind. Values are in panel units, the same units that applyPanelChange expects back.
QVariantMap AnnotationModel::buildPanel() const
{
    using K = Kind;
    QVariantMap map{{QStringLiteral("colors"), colourTexts(palette())}};
    const std::optional<PanelTarget> target = panelTarget();
    // With nothing to style the map still carries the palette, but kind is -1 and both stacking
    // actions are off.
    if (!target) {
        map.insert({{QStringLiteral("kind"), -1}, {QStringLiteral("selected"), false},
            {QStringLiteral("canRaise"), false}, {QStringLiteral("canLower"), false}});
        return map;
    }
    const K k = target->kind;
    // True when the style comes from selected items or from new text being typed. Those styles
    // hold scaled sizes and need unscaling, while the tool branch below already works in panel
    // units.
    const bool fromItems = !target->ids.isEmpty() || target->newText;
    const double dpr = m_document.dpr;
    Style s;
    if (fromItems) {
        s = targetStyle(*target);
        s.width = unscaled(s.width, dpr);
        s.fontPx = unscaled(s.fontPx, dpr);
        s.cell = unscaled(s.cell, dpr);
        // A radius of 0 is passed through untouched, and the cap of 64 matches the highest value
        // applyPanelChange takes, so the shown radius can be sent back without changing.
        s.cornerRadius = s.cornerRadius < 1 ? 0 : std::min(64, unscaled(s.cornerRadius, dpr));
        s.textStroke = s.textStroke < 1 ? 0 : unscaled(s.textStroke, dpr);
    } else {
        s = styleForItem(m_toolStyles, k, 1.0);
        const ToolStyle& tool = toolStyle(m_toolStyles, k);
        s.cornerRadius = tool.cornerRadius;
        s.textStroke = tool.textStroke;
        // Spotlights share colour and opacity, because setPanel writes both to all of them. Once
        // one exists, its values describe the next spotlight better than the tool's do.
        if (k == K::Spotlight) {
            if (const Item* last = lastSpotlight(m_document)) {
                s.color = last->style.color;
                s.spotlightOpacity = last->style.spotlightOpacity;
            }
        }
    }
    const ToolStyle& tool = toolStyle(m_toolStyles, k);
    const int many = int(target->ids.size());
    // A selection of several kinds reports -1, as no single kind describes it. The colour inserted
    // below is still given for it.
    map.insert(QStringLiteral("kind"), target->mixed ? -1 : int(k));
    map.insert(QStringLiteral("name"), many < 2 ? toolName(k) : tr("%1 个对象").arg(many));
    map.insert(QStringLiteral("color"), hexColorText(s.color));
    map.insert(QStringLiteral("many"), many > 1);
    // Raising and lowering need exactly one target and no open text edit. canReorder then checks
    // the stacking limits.
    const bool single = many == 1 && !m_textEdit;
    // A mixed selection stops here, before the keys that belong to one kind, so the panel gets no
    // widths, modes or sizes for it.
    if (target->mixed) {
        map.insert({{QStringLiteral("selected"), true}, {QStringLiteral("canRaise"), false},
            {QStringLiteral("canLower"), false}});
        return map;
    }
    // A selected marker decides by its own mode whether width or corner radius is offered. Without
    // a selection the tool's mode decides, since that is what will be drawn next.
    const MarkerMode markerMode = !target->ids.isEmpty() ? s.markerMode : tool.markerMode;
    if (k == K::Spotlight) {
        map.insert(QStringLiteral("colors"), colourTexts(spotlightColors()));
        map.insert({{QStringLiteral("spotlightShape"), spotlightShapeName(s.spotlightShape)},
            {QStringLiteral("spotlightOpacity"), s.spotlightOpacity},
            {QStringLiteral("spotlightOpacities"), variants(opacityOptions())}});
    }
    if (anyOf(k, {K::Rect, K::Ellipse, K::Arrow, K::Line, K::Pen})
        || (k == K::Marker && markerMode != MarkerMode::Rectangle))
        map.insert({{QStringLiteral("width"), s.width}, {QStringLiteral("widths"), variants(widthOptions(k))}});
    // The mode comes from the tool even when an item is selected, because setPanel changes this
    // mode on the tool and leaves existing items alone. The marker mode further down is reported
    // the same way.
    if (anyOf(k, {K::Arrow, K::Line}))
        map.insert(QStringLiteral("lineMode"), lineModeName(tool.lineMode));
    if (anyOf(k, {K::Rect, K::Ellipse, K::Arrow, K::Line}))
        map.insert(QStringLiteral("lineStyle"), lineStyleName(s.lineStyle));
    if (k == K::Rect || (k == K::Marker && markerMode == MarkerMode::Rectangle))
        map.insert({{QStringLiteral("cornerRadius"), s.cornerRadius},
            {QStringLiteral("cornerRadii"), variants(cornerRadiusOptions())}});
    if (k == K::Arrow)
        map.insert(QStringLiteral("hollowArrow"), s.hollowArrow);
    if (k == K::Line)
        map.insert(QStringLiteral("endBars"), s.endBars);
    if (anyOf(k, {K::Rect, K::Ellipse}))
        map.insert(QStringLiteral("fill"), fillName(s.fill));
    if (k == K::Marker)
        map.insert({{QStringLiteral("markerMode"), markerModeName(tool.markerMode)},
            {QStringLiteral("markerOpacity"), s.markerOpacity},
            {QStringLiteral("markerOpacities"), variants(opacityOptions())}});
    if (anyOf(k, {K::Text, K::Number}))
        map.insert({{QStringLiteral("size"), s.fontPx}, {QStringLiteral("sizes"), variants(widthOptions(k))}});
    if (k == K::Text) {
        // Zero marks the automatic outline, for which the panel is shown the contrast colour
        // computed from the text colour instead of a stored one.
        const bool automatic = s.textStrokeColor == 0;
        map.insert({{QStringLiteral("bold"), s.bold}, {QStringLiteral("boxed"), s.boxed},
            {QStringLiteral("stroke"), s.textStroke}, {QStringLiteral("strokes"), variants(strokeOptions())},
            {QStringLiteral("strokeAuto"), automatic},
            {QStringLiteral("strokeColor"), hexColorText(automatic ? contrastColor(s.color) : s.textStrokeColor)}});
    }
    if (k == K::Redact) {
        map.insert(
            {{QStringLiteral("mode"), redactModeName(s.redact)}, {QStringLiteral("shape"), redactShapeName(s.shape)},
                {QStringLiteral("cell"), s.cell}, {QStringLiteral("cells"), variants(widthOptions(k))}});
        // A brush redaction has two sizes, the cell of its pattern and the width of its stroke, so
        // width is added beside cell rather than replacing it.
        if (s.shape == RedactShape::Brush)
            map.insert({{QStringLiteral("width"), s.width}, {QStringLiteral("widths"), variants(brushWidthOptions())}});
    }
    if (k == K::Number) {
        // The start belongs to the current series and falls back to 1 if that series has no entry.
        // The format below follows the first selected badge instead, so the two can describe
        // different series.
        int start = 1;
        for (const Series& series : m_document.series) {
            if (series.id == m_document.currentSeries)
                start = series.start;
        }
        std::uint32_t seriesId = m_document.currentSeries;
        if (!target->ids.isEmpty()) {
            if (const Item* item = m_document.findItem(target->ids.first()))
                seriesId = item->series;
        }
        map.insert({{QStringLiteral("start"), start},
            {QStringLiteral("format"), numberFormatName(m_document.seriesFormat(seriesId))}});
    }
    map.insert(
        {{QStringLiteral("selected"), !target->ids.isEmpty()}, {QStringLiteral("canRaise"), single && canReorder(+1)},
            {QStringLiteral("canLower"), single && canReorder(-1)}});
    return map;
}

// Gathers the new styles first and runs one Restyle for all of them, so a change to ten items is
// one command. Returns the distinct kinds of the target items found, including those whose style
// did not change, so callers know which tool styles to update. Spotlights reached only through
// sharing are not counted there.
QList<Kind> AnnotationModel::restyleItems(const PanelTarget& target, bool sharing,
    const std::function<Style(const Item&)>& targeted, const std::function<Style(const Item&)>& others)
{
    QList<Kind> kinds;
    QList<std::uint32_t> ids;
    QList<Style> styles;
    const auto add = [&](const Item& item, const Style& style) {
        // Equal styles are left out. If nothing differs, ids stays empty and no command is run.
        if (!(style == item.style)) {
            ids.append(item.id);
            styles.append(style);
        }
    };
    for (std::uint32_t id : target.ids) {
        const Item* item = m_document.findItem(id);
        if (!item)
            continue;
        if (!kinds.contains(item->kind))
            kinds.append(item->kind);
        add(*item, targeted(*item));
    }
    if (sharing) {
        for (const Item& item : m_document.items) {
            // Targeted spotlights were handled in the loop above. Skipping them here keeps an id
            // from entering the command twice with different styles.
            if (item.kind == Kind::Spotlight && !target.ids.contains(item.id))
                add(item, others(item));
        }
    }
    if (!ids.isEmpty())
        execute(std::make_unique<Restyle>(m_document, ids, styles));
    return kinds;
}

// Applies a panel change to the target items and to the matching tool styles. An open path is
// finished before the target is looked up, so the lookup sees the state after that.
void AnnotationModel::setPanel(const QVariantMap& change)
{
    finishPath(false);
    const std::optional<PanelTarget> target = panelTarget();
    if (!target || change.isEmpty())
        return;
    const double dpr = m_document.dpr;
    // The number format belongs to a series and not to a Style, so it takes its own command and
    // applyPanelChange ignores the key.
    if (change.contains(QStringLiteral("format")) && target->kind == Kind::Number && !target->mixed) {
        if (const auto format = parseNumberFormat(change.value(QStringLiteral("format")).toString())) {
            std::uint32_t seriesId = m_document.currentSeries;
            if (!target->ids.isEmpty()) {
                if (const Item* item = m_document.findItem(target->ids.first()))
                    seriesId = item->series;
            }
            // The series and the tool are compared separately because they can differ. Picking the
            // format a series already has runs no command, yet may still update the tool.
            if (m_document.seriesFormat(seriesId) != *format)
                execute(seriesFormatCommand(m_document, seriesId, *format));
            if (numberToolFormat(m_toolStyles) != *format) {
                setNumberToolFormat(m_toolStyles, *format);
                m_toolStylesChanged = true;
            }
        }
    }
    QVariantMap itemChange = change;
    // These keys are taken out for items but stay in change, so existing items keep their shape
    // and modes while the tool takes the new ones.
    for (const char* toolOnly : {"shape", "lineMode", "markerMode"})
        itemChange.remove(QLatin1String(toolOnly));
    // Colour and opacity are common to all spotlights, so a change to either reaches them even
    // when none is selected.
    const bool sharing = target->kind == Kind::Spotlight && !target->mixed
        && (change.contains(QStringLiteral("color")) || change.contains(QStringLiteral("spotlightOpacity")));
    QList<Kind> kinds;
    if (!target->ids.isEmpty() || sharing) {
        // Holds just the two common values. Spotlights outside the target would otherwise take
        // over the shape as well.
        QVariantMap shared;
        for (const char* key : {"color", "spotlightOpacity"}) {
            if (change.contains(QLatin1String(key)))
                shared.insert(QLatin1String(key), change.value(QLatin1String(key)));
        }
        kinds = restyleItems(
            *target, sharing,
            [&](const Item& item) {
                Style copy = item.style;
                // A freehand spotlight never becomes a rectangle or ellipse one, nor the reverse.
                if (applyPanelChange(itemChange, item.kind, copy, dpr) && item.kind == Kind::Spotlight
                    && (copy.spotlightShape == SpotlightShape::Freehand) != item.isFreehandSpotlight())
                    copy.spotlightShape = item.style.spotlightShape;
                return copy;
            },
            [&](const Item& item) {
                Style copy = item.style;
                applyPanelChange(shared, Kind::Spotlight, copy, dpr);
                return copy;
            });
    } else if (target->newText && m_textEdit) {
        // New text is styled in place on the open edit, without a command. The full change map can
        // be used, since the keys removed for items do not apply to text.
        applyPanelChange(change, Kind::Text, m_textEdit->style, dpr);
    }
    // With no item restyled, the change still has to reach the tool of the target's own kind.
    if (kinds.isEmpty())
        kinds.append(target->kind);
    for (Kind kind : kinds) {
        Style style = styleForItem(m_toolStyles, kind, 1.0);
        if (applyPanelChange(change, kind, style, 1.0)) {
            // This has to be a copy. styleForTool writes into m_toolStyles, and a reference would
            // compare the new value with itself and never report a change.
            const ToolStyle before = toolStyle(m_toolStyles, kind);
            styleForTool(m_toolStyles, kind, style, 1.0);
            if (!(toolStyle(m_toolStyles, kind) == before))
                m_toolStylesChanged = true;
        }
    }
    // These two keys did not touch the selected items and only affect what is drawn next, so the
    // selection is let go.
    if (change.contains(QStringLiteral("lineMode")) || change.contains(QStringLiteral("markerMode")))
        m_selection.clear();
    publish();
}

// Restores defaults along the same path as setPanel: target items in one command, then the tool
// style of each kind found. Without a picture or a target it does nothing.
void AnnotationModel::resetStyle()
{
    const std::optional<PanelTarget> target = panelTarget();
    if (m_picture.isNull() || !target)
        return;
    static const ToolStyles defaults = defaultToolStyles();
    const double dpr = m_document.dpr;
    const bool sharing = target->kind == Kind::Spotlight && !target->mixed;
    QList<Kind> kinds;
    if (!target->ids.isEmpty() || sharing) {
        const Style spotlight = styleForItem(defaults, Kind::Spotlight, dpr);
        kinds = restyleItems(
            *target, sharing,
            [&](const Item& item) {
                Style style = styleForItem(defaults, item.kind, dpr);
                // An item keeps its line and marker modes, and a freehand spotlight keeps its
                // shape, just as under setPanel. Resetting changes how an item looks, not which
                // form it has.
                style.lineMode = item.style.lineMode;
                style.markerMode = item.style.markerMode;
                if (item.isFreehandSpotlight())
                    style.spotlightShape = item.style.spotlightShape;
                return style;
            },
            [&](const Item& item) {
                // Spotlights outside the target start from their own style and get back only the
                // two shared values, so their shape stays.
                Style style = item.style;
                style.color = spotlight.color;
                style.spotlightOpacity = spotlight.spotlightOpacity;
                return style;
            });
    } else if (target->newText && m_textEdit) {
        m_textEdit->style = styleForItem(defaults, Kind::Text, dpr);
    }
    if (kinds.isEmpty())
        kinds.append(target->kind);
    for (Kind kind : kinds) {
        // The changed flag is raised only for a kind that really differs from its defaults, so a
        // second reset leaves it alone.
        if (!(toolStyle(m_toolStyles, kind) == toolStyle(defaults, kind))) {
            resetToolStyle(m_toolStyles, kind);
            m_toolStylesChanged = true;
        }
    }
    publish();
}

void AnnotationModel::newSeries()
{
    if (m_picture.isNull())
        return;
    // Open path and text work is ended before the command is created, so newSeriesCommand works
    // from the settled document.
    endPathAndText();
    m_selection.clear();
    execute(newSeriesCommand(m_document));
    publish();
}

void AnnotationModel::setStart(int start)
{
    if (m_picture.isNull())
        return;
    // Out of range values are pulled in rather than refused: -3 becomes 0. If the current series
    // already starts there, the loop returns before a command is made.
    start = std::clamp(start, 0, 99999);
    for (const Series& series : m_document.series) {
        if (series.id == m_document.currentSeries && series.start == start)
            return;
    }
    execute(seriesStartCommand(m_document, m_document.currentSeries, start));
    publish();
}

// Pins a badge to a fixed number or clears the pin. A null value, blank text or a negative number
// clears it, while unreadable input returns early and leaves the number edit open.
void AnnotationModel::setNumber(int id, const QVariant& value)
{
    const Item* badge = id >= 1 ? m_document.findItem(std::uint32_t(id)) : nullptr;
    if (!badge || badge->kind != Kind::Number)
        return;
    std::optional<int> pinned;
    if (value.isValid() && !value.isNull()) {
        if (value.typeId() == QMetaType::QString) {
            const QString text = value.toString().trimmed();
            if (!text.isEmpty()) {
                bool ok = false;
                const qlonglong parsed = text.toLongLong(&ok, 10);
                if (!ok)
                    return;
                // Clamped while still 64 bits wide, so a long run of digits becomes 99999 instead
                // of wrapping in the int. Text must be a whole number: "1.5" is refused here,
                // while a numeric 1.5 below is rounded.
                pinned = int(std::clamp<qlonglong>(parsed, -1, 99999));
            }
        } else {
            const double v = number(value);
            if (!std::isfinite(v))
                return;
            pinned = roundHalfAway(std::clamp(v, -1.0, 99999.0));
        }
    }
    // Both branches let -1 through as the lowest value so that it can mean no pin: "-5" is clamped
    // to -1 and then cleared here.
    if (pinned && *pinned < 0)
        pinned.reset();
    m_numberEdit.reset();
    // The edit has closed by now either way, but a command is run only when the pin differs, so
    // confirming the same number changes nothing.
    if (pinned != badge->pinned)
        execute(std::make_unique<Renumber>(m_document, badge->id, pinned));
    publish();
}

// Moves the target's main size or opacity by count entries of its step table. Returns true
// whenever there is a target, even if the value already sits at the end of the table.
bool AnnotationModel::stepSize(int direction, int count)
{
    using K = Kind;
    const std::optional<PanelTarget> target = panelTarget();
    if (!target)
        return false;
    const bool fromTool = target->ids.isEmpty() && !target->newText;
    const double dpr = m_document.dpr;
    const ToolStyle& tool = toolStyle(m_toolStyles, target->kind);
    Style s = fromTool ? styleForItem(m_toolStyles, target->kind, 1.0) : targetStyle(*target);
    if (fromTool) {
        s.width = tool.width;
        s.fontPx = tool.fontPx;
        s.cell = tool.cell;
    } else {
        // Item sizes are brought to panel units before the lookup, because the result goes to
        // setPanel, which scales it again.
        s.width = unscaled(s.width, dpr);
        s.fontPx = unscaled(s.fontPx, dpr);
        s.cell = unscaled(s.cell, dpr);
    }
    QString key;
    int value = 0;
    const QList<int>* table = nullptr;
    switch (target->kind) {
    case K::Marker:
        // A rectangle marker is offered no width in the panel, so its opacity is stepped instead.
        // Other markers fall through to the width case.
        if (s.markerMode == MarkerMode::Rectangle) {
            key = QStringLiteral("markerOpacity");
            value = s.markerOpacity;
            table = &opacitySteps();
            break;
        }
        [[fallthrough]];
    case K::Rect:
    case K::Ellipse:
    case K::Arrow:
    case K::Line:
    case K::Pen:
        key = QStringLiteral("width");
        value = s.width;
        table = &widthSteps();
        break;
    case K::Text:
    case K::Number:
        key = QStringLiteral("size");
        value = s.fontPx;
        table = &fontSteps();
        break;
    case K::Redact:
        if (s.shape == RedactShape::Brush) {
            key = QStringLiteral("width");
            value = s.width;
            table = &widthSteps();
        } else {
            key = QStringLiteral("cell");
            value = s.cell;
            table = &cellSteps();
        }
        break;
    case K::Spotlight: {
        key = QStringLiteral("spotlightOpacity");
        value = s.spotlightOpacity;
        if (fromTool) {
            // Starts from the same spotlight that buildPanel shows, so a step moves on from the
            // value visible in the panel.
            if (const Item* last = lastSpotlight(m_document))
                value = last->style.spotlightOpacity;
        }
        table = &opacitySteps();
        break;
    }
    }
    int next = value;
    for (int i = 0; i < count; ++i) {
        if (direction >= 1) {
            // Finds the first entry above the value, so an in-between value joins the table. With
            // steps 2, 4 and 8, a value of 5 goes up to 8 or down to 4. The tables must be in
            // ascending order, and at either end the value stays put.
            const auto it = std::upper_bound(table->begin(), table->end(), next);
            if (it != table->end())
                next = *it;
        } else {
            const auto it = std::lower_bound(table->begin(), table->end(), next);
            if (it != table->begin())
                next = *(it - 1);
        }
    }
    // All steps go out as one change, so a fast wheel turn makes one command rather than one per
    // step.
    if (next != value)
        setPanel(QVariantMap{{key, next}});
    return true;
}

// Returns true when the panel has a target, meaning the event is used up even if it causes no
// step. While a gesture runs, the wheel is swallowed without effect.
bool AnnotationModel::wheel(int angleDelta, qint64 timeMs)
{
    if (!panelTarget())
        return false;
    State& s = *m_state;
    if (angleDelta == 0 || m_gesture != None)
        return true;
    // Turning back drops what was gathered the other way: after 80, a delta of -30 leaves -30 and
    // not 50, so a reversal responds at once.
    if (s.wheelAngle != 0 && (s.wheelAngle < 0) != (angleDelta < 0))
        s.wheelAngle = 0;
    s.wheelAngle += angleDelta;
    if (std::abs(s.wheelAngle) <= 119)
        return true;
    // The whole sum is taken and the excess over 120 is dropped. Two deltas of 90 give 180, which
    // makes one step and leaves 0.
    const int total = std::exchange(s.wheelAngle, 0);
    int count;
    // A delta that is not a multiple of 120 comes from a finely reporting device. It gets one step
    // at a time, and a sum completed within 60 ms of the last step is discarded.
    if (angleDelta % 120 != 0) {
        if (s.lastWheelValid && timeMs - s.lastWheelStep < 60)
            return true;
        count = 1;
    } else {
        // Whole notches may step several at once: 240 gives 2, and 1200 is held to 8.
        count = std::min(std::abs(total) / 120, 8);
    }
    s.lastWheelStep = timeMs;
    s.lastWheelValid = true;
    stepSize(total < 1 ? -1 : +1, count);
    return true;
}

} // namespace qx::capture
