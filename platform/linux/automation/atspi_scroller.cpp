#include "atspi_call.h"

#include <algorithm>
#include <cmath>
#include <vector>

// AT-SPI has no scroll pattern: a scroll container is an element whose
// scroll bar (a child, or the only child of a holder, as Qt nests it) offers
// the Value interface; the view is the container's other child and the
// content that child's biggest child.
namespace qx::platform::automation::atspi {

namespace {

// Viewport, two scroll bars or their holders, a corner and a little more:
// lists and tables, whose children are their items, are no scroll containers.
constexpr gint containerChildren = 8;

// Owned references, given back under the caller's Call.
struct Refs {
    std::vector<AtspiAccessible*> list;
    Refs() = default;
    Refs(const Refs&) = delete;
    Refs& operator=(const Refs&) = delete;
    ~Refs()
    {
        for (AtspiAccessible* a : list)
            unref(a);
    }
};

// The element's children, none when it has more than `limit` or they cannot be read.
bool childrenOf(AtspiAccessible* accessible, gint limit, Refs& out)
{
    GError* error = nullptr;
    const gint count = atspi_accessible_get_child_count(accessible, &error);
    if (failed(error) || count > limit)
        return false;
    for (gint i = 0; i < count; ++i) {
        AtspiAccessible* child = atspi_accessible_get_child_at_index(accessible, i, &error);
        if (failed(error)) {
            unref(child);
            return false;
        }
        if (child)
            out.list.push_back(child);
    }
    return true;
}

struct Range {
    double current = 0;
    double minimum = 0;
    double maximum = 0;
    double increment = 0;
};

std::optional<Range> readRange(AtspiAccessible* bar)
{
    AtspiValue* value = atspi_accessible_get_value_iface(bar);
    if (!value)
        return std::nullopt;
    GError* error = nullptr;
    Range r;
    r.current = atspi_value_get_current_value(value, &error);
    if (!error)
        r.minimum = atspi_value_get_minimum_value(value, &error);
    if (!error)
        r.maximum = atspi_value_get_maximum_value(value, &error);
    if (!error)
        r.increment = atspi_value_get_minimum_increment(value, &error);
    g_object_unref(value);
    if (failed(error))
        return std::nullopt;
    return r;
}

// A shown scroll bar of the axis that can move. Its orientation is its state
// when it tells one, else its shape.
bool scrollsAxis(AtspiAccessible* bar, bool horizontal)
{
    AtspiStateSet* states = atspi_accessible_get_state_set(bar);
    if (!states)
        return false;
    const bool showing = atspi_state_set_contains(states, ATSPI_STATE_SHOWING);
    const bool saysVertical = atspi_state_set_contains(states, ATSPI_STATE_VERTICAL);
    const bool saysHorizontal = atspi_state_set_contains(states, ATSPI_STATE_HORIZONTAL);
    g_object_unref(states);
    if (!showing)
        return false;
    bool lying = saysHorizontal;
    if (saysVertical == saysHorizontal) {
        const std::optional<Rect> shape = extentsOf(bar);
        if (!shape)
            return false;
        lying = shape->width > shape->height;
    }
    const std::optional<Range> r = readRange(bar);
    return lying == horizontal && r && r->maximum > r->minimum;
}

class AtspiScroller : public Scroller {
public:
    // Takes the references; viewport and content may be null.
    AtspiScroller(
        AtspiAccessible* bar, AtspiAccessible* viewport, AtspiAccessible* content, bool horizontal, int timeoutMs)
        : bar_(bar)
        , viewport_(viewport)
        , content_(content)
        , horizontal_(horizontal)
        , timeoutMs_(timeoutMs)
    {
    }
    ~AtspiScroller() override
    {
        Call call(timeoutMs_);
        unref(bar_);
        unref(viewport_);
        unref(content_);
    }
    AtspiScroller(const AtspiScroller&) = delete;
    AtspiScroller& operator=(const AtspiScroller&) = delete;

    ScrollPosition position() override
    {
        Call call(timeoutMs_);
        const std::optional<Range> r = readRange(bar_);
        if (!r)
            return {error::genFailure};
        ScrollPosition at;
        const double span = r->maximum - r->minimum;
        if (span <= 0) {
            at.viewSize = 100;
            return at;
        }
        at.percent = std::clamp((r->current - r->minimum) / span * 100, 0.0, 100.0);
        at.viewSize = viewSize(span);
        return at;
    }

    ErrorCode setPercent(double percent) override
    {
        Call call(timeoutMs_);
        const std::optional<Range> r = readRange(bar_);
        if (!r)
            return error::genFailure;
        return moveTo(*r, r->minimum + std::clamp(percent, 0.0, 100.0) / 100 * (r->maximum - r->minimum));
    }

    ErrorCode smallStep(int sign) override
    {
        Call call(timeoutMs_);
        const std::optional<Range> r = readRange(bar_);
        if (!r)
            return error::genFailure;
        if (!(r->increment > 0))
            return error::notSupported;
        return moveTo(*r, r->current + (sign < 0 ? -r->increment : r->increment));
    }

private:
    // The view in percent of the content, known when the range is what the
    // content has beyond the view in pixels; -1 otherwise.
    double viewSize(double span) const
    {
        if (!viewport_ || !content_)
            return -1;
        const std::optional<Rect> view = extentsOf(viewport_);
        const std::optional<Rect> whole = extentsOf(content_);
        if (!view || !whole)
            return -1;
        const double shown = horizontal_ ? view->width : view->height;
        const double all = horizontal_ ? whole->width : whole->height;
        if (shown <= 0 || all <= shown || std::abs(span - (all - shown)) > 1)
            return -1;
        return shown / all * 100;
    }

    ErrorCode moveTo(const Range& r, double wanted) const
    {
        const double value = std::clamp(wanted, r.minimum, r.maximum);
        AtspiValue* iface = atspi_accessible_get_value_iface(bar_);
        if (!iface)
            return error::notSupported;
        GError* error = nullptr;
        const gboolean taken = atspi_value_set_current_value(iface, value, &error);
        g_object_unref(iface);
        if (failed(error))
            return error::genFailure;
        return taken ? error::success : error::notSupported;
    }

    AtspiAccessible* bar_ = nullptr;
    AtspiAccessible* viewport_ = nullptr;
    AtspiAccessible* content_ = nullptr;
    bool horizontal_ = false;
    int timeoutMs_ = 0;
};

std::int64_t area(AtspiAccessible* accessible)
{
    const std::optional<Rect> r = extentsOf(accessible);
    return r && r->width > 0 && r->height > 0 ? std::int64_t(r->width) * r->height : 0;
}

int length(AtspiAccessible* accessible, bool horizontal)
{
    const std::optional<Rect> r = extentsOf(accessible);
    return r ? (horizontal ? r->width : r->height) : 0;
}

AtspiAccessible* kept(AtspiAccessible* accessible)
{
    return accessible ? static_cast<AtspiAccessible*>(g_object_ref(accessible)) : nullptr;
}

} // namespace

std::unique_ptr<Scroller> findScroller(AtspiAccessible* container, bool horizontal, int timeoutMs)
{
    if (hasState(container, ATSPI_STATE_MANAGES_DESCENDANTS))
        return nullptr;
    Refs children;
    if (!childrenOf(container, containerChildren, children))
        return nullptr;
    Refs held; // a bar taken out of its holder
    AtspiAccessible* bar = nullptr;
    AtspiAccessible* viewport = nullptr;
    std::int64_t viewportArea = 0;
    for (AtspiAccessible* child : children.list) {
        if (roleOf(child) == ATSPI_ROLE_SCROLL_BAR) {
            if (!bar && scrollsAxis(child, horizontal))
                bar = child;
            continue;
        }
        Refs inner;
        const bool holder = childrenOf(child, containerChildren, inner) && !inner.list.empty()
            && std::all_of(inner.list.begin(), inner.list.end(),
                [](AtspiAccessible* a) { return roleOf(a) == ATSPI_ROLE_SCROLL_BAR; });
        if (holder) {
            for (AtspiAccessible* b : inner.list) {
                if (!bar && scrollsAxis(b, horizontal))
                    bar = held.list.emplace_back(kept(b));
            }
            continue;
        }
        if (const std::int64_t a = area(child); a > viewportArea) {
            viewport = child;
            viewportArea = a;
        }
    }
    if (!bar)
        return nullptr;
    AtspiAccessible* content = nullptr;
    Refs shown;
    if (viewport && childrenOf(viewport, containerChildren, shown)) {
        int longest = 0;
        for (AtspiAccessible* c : shown.list) {
            if (const int l = length(c, horizontal); l > longest) {
                content = c;
                longest = l;
            }
        }
    }
    return std::make_unique<AtspiScroller>(kept(bar), kept(viewport), kept(content), horizontal, timeoutMs);
}

} // namespace qx::platform::automation::atspi
