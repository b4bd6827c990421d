#pragma once

// Draws an annotation document over its base picture, into a new image or a
// region of a given one, through a cache of recipes, redaction patches, the
// redaction mask and text layers held within a byte budget.

#include "capture/annotation/annotation_records.h"

#include <QImage>

#include <QDeadlineTimer>
#include <QSize>

#include <cstdint>
#include <memory>
#include <optional>

namespace qx::capture::annot {

struct Change;

// Where a compose that keeps to a deadline stopped: the next one goes on
// from there into the same target.
struct ComposeProgress {
    bool begun = false;
    bool spotlights = false; // the spotlight layer is drawn
    qsizetype next = 0; // the index of the next item to draw
    int part = 0; // the parts of it already drawn, for an item drawn in parts
};

// The items a compose leaves out or draws otherwise (see compose).
struct ComposeIds {
    std::optional<std::uint32_t> hidden;
    std::optional<std::uint32_t> textHidden;
    std::optional<std::uint32_t> brushPreview;

    bool operator==(const ComposeIds&) const = default;
};

class Compositor {
public:
    // Holds the patches and the redaction mask of a whole 4K view with room
    // for recipes and text layers.
    static constexpr std::int64_t defaultBudget = 67108864;

    // The budget of a compositor drawing a picture of that size: eight bytes
    // a pixel (a patch over all of it, its share of the redaction mask and
    // room for recipes and text layers), at least the default.
    static std::int64_t budgetFor(QSize picture);

    explicit Compositor(std::int64_t budget = defaultBudget);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    QImage render(const Document& document, const QImage& base, const QRect& clip);
    void compose(const Document& document, const QImage& base, const QRect& clip, const QRect& region, QImage* target,
        std::optional<std::uint32_t> hidden = std::nullopt, std::optional<std::uint32_t> textHidden = std::nullopt,
        std::optional<std::uint32_t> brushPreview = std::nullopt);
    // The same in steps: draws items until the deadline passes, then returns
    // false with `progress` saying where it stopped; the next call with the
    // same document, region and target goes on from there. True once the
    // region is whole. The steps are items, and the parts of a dense stroke.
    bool composeWithin(const Document& document, const QImage& base, const QRect& clip, const QRect& region,
        QImage* target, const ComposeIds& ids, ComposeProgress& progress, const QDeadlineTimer& deadline);
    void setBudget(std::int64_t budget);
    void invalidate(const Change& change);
    void clear();
    std::int64_t cacheBytes() const;
    std::uint64_t patchBuilds() const;

    bool transparent = false;
    // The part of the canvas the display shows. A redaction patch asked for
    // inside it is first built for this part alone; the rest of the patch is
    // built, around that part, when a region beyond it is composed.
    QRect focus;

    class Private;

private:
    std::unique_ptr<Private> d;
};

} // namespace qx::capture::annot
