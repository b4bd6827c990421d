#pragma once

// Draws an annotation document over its base picture, into a new image or a
// region of a given one, through a cache of recipes, redaction patches, the
// redaction mask and text layers held within a byte budget.

#include "capture/annotation/annotation_records.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <optional>

namespace qx::capture::annot {

struct Change;

class Compositor {
public:
    // Holds the patches and the redaction mask of a whole 4K view with room
    // for recipes and text layers.
    static constexpr std::int64_t defaultBudget = 67108864;

    explicit Compositor(std::int64_t budget = defaultBudget);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    QImage render(const Document& document, const QImage& base, const QRect& clip);
    void compose(const Document& document, const QImage& base, const QRect& clip, const QRect& region, QImage* target,
        std::optional<std::uint32_t> hidden = std::nullopt, std::optional<std::uint32_t> textHidden = std::nullopt,
        std::optional<std::uint32_t> brushPreview = std::nullopt);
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
