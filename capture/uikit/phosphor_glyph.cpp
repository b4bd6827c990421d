/*
 * Draws an icon glyph as an alpha mask fitted to the device pixels, then colours it into a
 * texture. Property changes lead to resolve, which picks a font family and text, and to layOut,
 * which places the ink and takes the mask from a shared cache or paints it. updatePaintNode later
 * turns the mask and colour into a texture that glyphs in the same window share. The key_ member
 * joins these steps: a side of 0 in it means there is nothing to draw. Both resolve and layOut do
 * nothing until the component is complete.
 */
#include "capture/uikit/phosphor_glyph.h"

#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/system_theme.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QPointer>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPainterPathStroker>
#include <QtGui/QRawFont>
#include <QtQuick/QQuickWindow>
#include <QtQuick/QSGImageNode>
#include <QtQuick/QSGTexture>

#include <cmath>
#include <memory>

namespace qx {

// Stands in the key's own namespace so that QHash, and qHashMulti for TextureKey, find it by
// argument-dependent lookup.
size_t qHash(const PhosphorGlyph::MaskKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.family, key.text, key.inkSize64, key.offsetX64, key.offsetY64, key.side);
}

namespace {

constexpr char drawnFamily[] = "qx-drawn";
constexpr int maskLimit = 512;
constexpr int textureLimit = 512;

// The colour is kept apart from the mask, so a recoloured glyph needs a new texture but no new
// mask.
struct TextureKey {
    PhosphorGlyph::MaskKey mask;
    QRgb color = 0;
    bool operator==(const TextureKey&) const = default;
};

size_t qHash(const TextureKey& key, size_t seed = 0)
{
    return qHashMulti(seed, key.mask, key.color);
}

// There is no lock here: the cache must stay on one thread. updatePaintNode, which may run on the
// render thread, reads the item's own mask_ instead.
QHash<PhosphorGlyph::MaskKey, QImage>& maskCache()
{
    static QHash<PhosphorGlyph::MaskKey, QImage> cache;
    return cache;
}

// Loads a family once at a large, unhinted size whose outlines layOut scales down. A later
// insertion into the hash may move its entries, so use the returned reference before the next
// call.
const QRawFont& rawFontFor(const QString& family)
{
    static QHash<QString, QRawFont> fonts;
    auto found = fonts.find(family);
    if (found == fonts.end()) {
        QFont font(family);
        font.setPixelSize(1024);
        font.setHintingPreference(QFont::PreferNoHinting);
        // Without this, Qt could fill a missing glyph from another family.
        font.setStyleStrategy(QFont::NoFontMerging);
        found = fonts.insert(family, QRawFont::fromFont(font));
    }
    return *found;
}

// The one icon the library draws itself, on Phosphor's 256-unit grid.
QPainterPath drawnPath(const QString& name)
{
    if (name != QLatin1String("copyPath"))
        return {};
    QPainterPath outline;
    outline.addRoundedRect(QRectF(32, 48, 192, 160), 8, 8);
    outline.moveTo(72, 96);
    outline.lineTo(96, 160);
    outline.moveTo(112, 96);
    outline.lineTo(136, 160);
    QPainterPathStroker stroker;
    stroker.setWidth(16);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    // The stroke becomes a filled shape, so it scales with the icon: at 32 pixels of ink the scale
    // is 32 / 256 and the 16-unit line is 2 pixels wide.
    QPainterPath shape = stroker.createStroke(outline);
    shape.addEllipse(QPointF(168, 160), 8, 8);
    shape.addEllipse(QPointF(200, 160), 8, 8);
    // Winding fill keeps overlapping parts of the stroke solid, where the default odd-even rule
    // would cut holes.
    shape.setFillRule(Qt::WindingFill);
    return shape;
}

int roundAway(double v)
{
    return static_cast<int>(std::round(v));
}

struct WindowTextureCache {
    QMutex mutex;
    // Weak references: the nodes own the textures, and one that no node shows any longer is freed
    // although its entry remains.
    QHash<TextureKey, std::weak_ptr<QSGTexture>> textures;
};

QMutex windowCachesLock;
QHash<const QQuickWindow*, std::shared_ptr<WindowTextureCache>> windowCaches;

// Finds or makes the window's cache and, on making it, ties its life to the window. The map has
// its own lock, apart from the lock of each cache.
std::shared_ptr<WindowTextureCache> cacheOf(QQuickWindow* window)
{
    QMutexLocker lock(&windowCachesLock);
    auto found = windowCaches.find(window);
    if (found != windowCaches.end())
        return *found;
    auto cache = std::make_shared<WindowTextureCache>();
    windowCaches.insert(window, cache);
    std::weak_ptr<WindowTextureCache> weak = cache;
    // Textures belong to one scene graph, so the entries must go when it is invalidated. The
    // direct connection does this at once on the emitting thread, and the weak pointer keeps the
    // connection from holding the cache alive.
    QObject::connect(
        window, &QQuickWindow::sceneGraphInvalidated, window,
        [weak] {
            if (auto live = weak.lock()) {
                QMutexLocker cacheLock(&live->mutex);
                live->textures.clear();
            }
        },
        Qt::DirectConnection);
    // A later window could get the same address and would otherwise find this one's cache.
    QObject::connect(
        window, &QObject::destroyed, window,
        [window] {
            QMutexLocker mapLock(&windowCachesLock);
            windowCaches.remove(window);
        },
        Qt::DirectConnection);
    return cache;
}

// Ties a shared texture's life to the image node that shows it. The image node does not own the
// texture, so this node holds a reference for as long as it lives.
class SharedGlyphNode : public QSGNode {
public:
    explicit SharedGlyphNode(QSGImageNode* image)
        : image_(image)
    {
        appendChildNode(image_);
    }
    ~SharedGlyphNode() override
    {
        // Detached first so that the base class does not delete the child a second time. The image
        // goes before the texture member is released, as members are destroyed after this body.
        removeChildNode(image_);
        delete image_;
    }
    QSGImageNode* image() const { return image_; }
    std::shared_ptr<QSGTexture> texture;

private:
    QSGImageNode* image_;
};

} // namespace

PhosphorGlyph::PhosphorGlyph(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setImplicitSize(size_, size_);
}

PhosphorGlyph::~PhosphorGlyph() = default;

void PhosphorGlyph::setGlyph(const QString& glyph)
{
    if (glyph_ == glyph)
        return;
    glyph_ = glyph;
    resolve();
    emit iconChanged();
}

void PhosphorGlyph::setIconName(const QString& name)
{
    if (iconName_ == name)
        return;
    iconName_ = name;
    resolve();
    emit iconChanged();
}

void PhosphorGlyph::setFilled(bool filled)
{
    if (filled_ == filled)
        return;
    filled_ = filled;
    resolve();
    emit iconChanged();
}

void PhosphorGlyph::setCaption(bool caption)
{
    if (caption_ == caption)
        return;
    caption_ = caption;
    resolve();
    emit iconChanged();
}

void PhosphorGlyph::setOverlay(const QString& overlay)
{
    if (overlay_ == overlay)
        return;
    // The overlay plays no part in resolve or layOut, so a change is only announced.
    overlay_ = overlay;
    emit iconChanged();
}

void PhosphorGlyph::setSize(qreal size)
{
    if (size_ == size && !std::isnan(size))
        return;
    size_ = size;
    setImplicitSize(size, size);
    layOut();
    emit sizeChanged();
}

void PhosphorGlyph::setColor(const QColor& color)
{
    if (color_ == color)
        return;
    color_ = color;
    // The mask stays valid; the flag makes updatePaintNode look up a texture for the new colour.
    dirty_ = true;
    update();
    emit colorChanged();
}

void PhosphorGlyph::setInkScale(qreal scale)
{
    if (inkScale_ == scale && !std::isnan(scale))
        return;
    inkScale_ = scale;
    layOut();
    emit inkScaleChanged();
}

void PhosphorGlyph::componentComplete()
{
    QQuickItem::componentComplete();
    resolve();
    layOut();
}

void PhosphorGlyph::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (!qFuzzyCompare(newGeometry.width(), oldGeometry.width())
        || !qFuzzyCompare(newGeometry.height(), oldGeometry.height()))
        layOut();
}

void PhosphorGlyph::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // The mask is made for one pixel ratio, and layOut needs a window to read it from, so a new
    // ratio or window means a new layout.
    if (change == ItemDevicePixelRatioHasChanged || (change == ItemSceneChange && value.window))
        layOut();
}

// Turns the name properties into the family and text of key_. An icon name wins over the glyph in
// the table lookup, while the glyph "copyPath" comes before both. If nothing is found the text
// stays empty and layOut drops the mask.
void PhosphorGlyph::resolve()
{
    if (!isComponentComplete())
        return;
    QString family;
    QString text;
    // No system icon font on this desktop: caption glyphs come from the native table too.
    const bool systemFont = SystemTheme::iconFontInstalled();
    if (glyph_ == QLatin1String("copyPath")) {
        family = QLatin1String(drawnFamily);
        text = glyph_;
    } else if ((!caption_ || !systemFont) && (!glyph_.isEmpty() || !iconName_.isEmpty())) {
        // An icon name "gear" becomes "ph:gear", or "ph-fill:gear" when filled; a glyph is passed
        // on as it stands.
        const QString reference
            = iconName_.isEmpty() ? glyph_ : (filled_ ? QStringLiteral("ph-fill:") : QStringLiteral("ph:")) + iconName_;
        const icons::Glyph found = icons::glyphFor(reference);
        if (found.found) {
            family = found.family;
            text = found.text;
        }
    }
    // True for a glyph that got no text here and has no icon name, such as a caption glyph while
    // the system icon font is installed.
    const bool drawnByFont = text.isEmpty() && iconName_.isEmpty() && !glyph_.isEmpty();
    if (drawnByFont != fontDrawn_) {
        fontDrawn_ = drawnByFont;
        emit fontDrawnChanged();
    }
    if (family != key_.family || text != key_.text) {
        key_.family = family;
        key_.text = text;
        layOut();
    }
}

// Places a square of ink in the item's middle, in device pixels, and gives the mask's side and the
// ink's offset within it. With ratio 1, size 16, scale 1 and a 16 by 16 item, the ink starts at
// 0.5, left is -1, right is 17 and the side is 19, with an offset of 1.5 pixels, or 96
// sixty-fourths.
PhosphorGlyph::Layout PhosphorGlyph::layoutFor(qreal r, qreal size, qreal k, qreal width, qreal height)
{
    Layout out;
    const double c = r * size;
    // A scaled glyph is rounded to whole device pixels, never below 1: 20 at scale 0.85 gives 17.
    // At scale 1 the size is kept as it is, fraction included.
    const double d = k == 1 ? c : std::max<double>(roundAway(c * k), 1);
    // c / 16 is the width in pixels of a 16-unit line on the 256-unit grid. When it rounds to an
    // odd number the centre moves to half a pixel, so that a centred line covers whole pixels.
    const double e = (roundAway(c / 16) % 2 != 0) ? 0.5 : 0;
    const double cx = std::round(width * r / 2 - e);
    const double cy = std::round(height * r / 2 - e);
    const double l0 = cx + e - d / 2;
    const double t0 = cy + e - d / 2;
    // The tiny term keeps rounding errors from shifting a whole number to the next pixel; the
    // extra 1 leaves a margin for antialiasing.
    const int left = static_cast<int>(std::floor(l0 + 0.000001)) - 1;
    const int top = static_cast<int>(std::floor(t0 + 0.000001)) - 1;
    const int right = static_cast<int>(std::ceil(l0 + d - 0.000001));
    out.side = right - left + 1;
    out.x = left / r + 1.0 / 64;
    out.y = top / r + 1.0 / 64;
    out.inkSize64 = roundAway(d * 64);
    out.offsetX64 = roundAway((l0 - left) * 64);
    out.offsetY64 = roundAway((t0 - top) * 64);
    out.inkLeft = l0 - left;
    out.inkTop = t0 - top;
    out.ink = d;
    return out;
}

// Recomputes the placement and fetches or paints the matching mask. It marks the item dirty before
// the early returns, so that a glyph that became empty also has its node removed.
void PhosphorGlyph::layOut()
{
    if (!isComponentComplete())
        return;
    dirty_ = true;
    update();
    QQuickWindow* win = window();
    if (key_.text.isEmpty() || size_ <= 0 || !win) {
        mask_ = QImage();
        key_.side = 0;
        return;
    }
    ratio_ = win->effectiveDevicePixelRatio();
    const Layout layout = layoutFor(ratio_, size_, inkScale_, width(), height());
    x_ = layout.x;
    y_ = layout.y;
    // Sizes and offsets are compared in 1/64 pixel, so items with the same fraction share a mask
    // wherever they stand.
    key_.inkSize64 = layout.inkSize64;
    key_.offsetX64 = layout.offsetX64;
    key_.offsetY64 = layout.offsetY64;
    key_.side = layout.side;

    QHash<MaskKey, QImage>& cache = maskCache();
    const auto hit = cache.constFind(key_);
    if (hit != cache.constEnd()) {
        mask_ = *hit;
        return;
    }
    QPainterPath outline;
    double scale = 0;
    double shift = 0;
    if (key_.family == QLatin1String(drawnFamily)) {
        outline = drawnPath(key_.text);
        scale = layout.ink / 256;
    } else {
        const QRawFont& raw = rawFontFor(key_.family);
        if (raw.isValid()) {
            const QList<quint32> indexes = raw.glyphIndexesForString(key_.text);
            const QList<QPointF> advances = raw.advancesForGlyphIndexes(indexes);
            QPointF pen;
            for (qsizetype i = 0; i < indexes.size(); ++i) {
                // Each glyph is moved by the advances before it, so a text of several glyphs is
                // laid out in a row.
                outline.addPath(raw.pathForGlyph(indexes[i]).translated(pen));
                pen += advances.value(i);
            }
            scale = layout.ink / raw.pixelSize();
            // Font outlines are relative to the baseline; moving down by the ascent puts the top
            // of the text at the ink's top.
            shift = raw.ascent() * scale;
        }
    }
    if (outline.isEmpty()) {
        mask_ = QImage();
        key_.side = 0;
        return;
    }
    outline.setFillRule(Qt::WindingFill);
    QImage image(layout.side, layout.side, QImage::Format_Alpha8);
    image.fill(0);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        // Translated before scaling, so the offsets count in mask pixels and not in font units.
        painter.translate(layout.inkLeft, layout.inkTop + shift);
        painter.scale(scale, scale);
        painter.drawPath(outline);
    }
    // At 512 masks the whole cache is emptied before the next goes in. Items on screen keep
    // theirs, because mask_ shares the image data.
    if (cache.size() > maskLimit - 1)
        cache.clear();
    cache.insert(key_, image);
    mask_ = image;
}

// Fills the mask with the colour, premultiplied by the combined alpha as the image format demands.
// An invalid colour is drawn as opaque black.
QImage PhosphorGlyph::colorize(const QImage& mask, QColor color)
{
    QImage out(mask.size(), QImage::Format_ARGB32_Premultiplied);
    const QRgb rgba = color.isValid() ? color.rgba() : qRgba(0, 0, 0, 255);
    const unsigned a0 = qAlpha(rgba);
    if (a0 == 0) {
        out.fill(0);
        return out;
    }
    // Division by 255 with rounding, in integers: 255 * 255 gives 255, and 128 * 255 gives 128.
    const auto div255 = [](unsigned x) { return (x + 128 + ((x + 128) >> 8)) >> 8; };
    for (int y = 0; y < mask.height(); ++y) {
        const uchar* in = mask.constScanLine(y);
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < mask.width(); ++x) {
            const unsigned m = in[x];
            if (m == 0) {
                line[x] = 0;
                continue;
            }
            const unsigned a = div255(a0 * m);
            line[x] = qRgba(static_cast<int>(div255(qRed(rgba) * a)), static_cast<int>(div255(qGreen(rgba) * a)),
                static_cast<int>(div255(qBlue(rgba) * a)), static_cast<int>(a));
        }
    }
    return out;
}

void PhosphorGlyph::clearCache()
{
    maskCache().clear();
}

int PhosphorGlyph::cachedMaskCount()
{
    return static_cast<int>(maskCache().size());
}

// Runs during scene sync, while the GUI thread waits, so the item's members can be read here. The
// texture is looked up again when the node is new or the item dirty; the rectangle is set each
// time.
QSGNode* PhosphorGlyph::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    auto* node = static_cast<SharedGlyphNode*>(old);
    QQuickWindow* win = window();
    if (key_.side <= 0 || mask_.isNull() || !win) {
        delete node;
        return nullptr;
    }
    if (!node || dirty_) {
        const std::shared_ptr<WindowTextureCache> cache = cacheOf(win);
        const TextureKey key{key_, color_.isValid() ? color_.rgba() : qRgba(0, 0, 0, 255)};
        std::shared_ptr<QSGTexture> texture;
        {
            QMutexLocker lock(&cache->mutex);
            texture = cache->textures.value(key).lock();
        }
        if (!texture) {
            QSGTexture* made = win->createTextureFromImage(colorize(mask_, color_),
                QQuickWindow::CreateTextureOptions(
                    QQuickWindow::TextureHasAlphaChannel | QQuickWindow::TextureCanUseAtlas));
            if (!made) {
                // dirty_ stays set, so the next call tries again.
                delete node;
                return nullptr;
            }
            texture = std::shared_ptr<QSGTexture>(made);
            QMutexLocker lock(&cache->mutex);
            // Past the limit, entries whose texture is gone are removed; those in use stay, so the
            // map can grow beyond it.
            if (cache->textures.size() > textureLimit)
                cache->textures.removeIf([](const auto& entry) { return entry.value().expired(); });
            cache->textures.insert(key, texture);
        }
        if (!node) {
            node = new SharedGlyphNode(win->createImageNode());
            node->image()->setOwnsTexture(false);
            // The mask was painted for these exact device pixels, and smoothing would blur it.
            node->image()->setFiltering(QSGTexture::Nearest);
        }
        if (node->texture != texture) {
            // The image node must point to the new texture before the next line lets go of the old
            // one, which may free it.
            node->image()->setTexture(texture.get());
            node->texture = texture;
        }
        dirty_ = false;
    }
    // The rectangle is in item units: a side of 34 pixels at ratio 2 covers 17.
    node->image()->setRect(QRectF(x_, y_, key_.side / ratio_, key_.side / ratio_));
    return node;
}

} // namespace qx
