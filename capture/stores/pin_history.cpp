/*
 * Keeps a bounded list of pictures, each held as pixels or as PNG bytes. New pixels raise an
 * entry's version, and storePng swaps them for encoded bytes only if the version it was given
 * still holds, so encoding can happen apart from the list. Additions and changes end in trim,
 * which may reorder or drop entries: a pointer from find is good only until then, while an id
 * stays good for as long as its entry lives.
 */
#include "capture/stores/pin_history.h"

#include "capture/settings/clipboard_pictures.h"

#include <QBuffer>
#include <QDateTime>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>

namespace qx::capture {

QByteArray encodePng(const QImage& picture)
{
    if (picture.isNull())
        return {};
    const QImage source
        = picture.hasAlphaChannel() ? picture.convertToFormat(QImage::Format_ARGB32_Premultiplied) : picture;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setQuality(80);
    return writer.write(source) ? bytes : QByteArray();
}

QImage decodePng(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "png");
    // The header's size is checked before anything is allocated.
    const QSize size = reader.size();
    // The product is taken in 64 bits so that huge sides cannot overflow past the limit.
    if (!size.isValid() || qint64(size.width()) * size.height() > clipboard::maxPicturePixels)
        return {};
    // Zero turns off Qt's own allocation limit, which could refuse a picture that the check above
    // allows.
    reader.setAllocationLimit(0);
    return reader.read();
}

QImage PinHistory::Entry::image() const
{
    // Decoded pixels are not kept, so each call on an encoded entry decodes again.
    return picture.isNull() ? decodePng(png) : picture;
}

PinHistory::Order pinHistoryOrderFromText(const QString& text)
{
    // Any other text, the empty one included, means order by use.
    return text.trimmed().compare(QLatin1String("created"), Qt::CaseInsensitive) == 0 ? PinHistory::Order::ByCreation
                                                                                      : PinHistory::Order::ByUse;
}

PinHistory::Entry* PinHistory::find(std::int64_t id)
{
    // 0 is what add returns when it stores nothing, so it never names an entry.
    if (id == 0)
        return nullptr;
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    return it == entries_.end() ? nullptr : &*it;
}

const PinHistory::Entry* PinHistory::findEntry(std::int64_t id) const
{
    return const_cast<PinHistory*>(this)->find(id);
}

std::int64_t PinHistory::add(Entry entry)
{
    if (limit_ <= 0 || (entry.picture.isNull() && entry.png.isEmpty()))
        return 0;
    if (entry.created < 1)
        entry.created = QDateTime::currentMSecsSinceEpoch();
    // An entry of the same history name is replaced in place. It keeps its id, so holders still
    // find it, and its version rises, so a PNG of the old picture is turned away later.
    if (!entry.historyName.isEmpty()) {
        const auto it = std::find_if(
            entries_.begin(), entries_.end(), [&entry](const Entry& e) { return e.historyName == entry.historyName; });
        if (it != entries_.end()) {
            // These are read before the move overwrites the old entry; a kind of 0 in the new one
            // keeps the old kind.
            const int kind = entry.kind ? entry.kind : it->kind;
            const std::int64_t id = it->id;
            const int version = it->version + 1;
            *it = std::move(entry);
            it->id = id;
            it->version = version;
            it->kind = kind;
            trim();
            return id;
        }
    }
    entry.id = nextId_++;
    entry.version = 1;
    const std::int64_t id = entry.id;
    entries_.push_back(std::move(entry));
    // The entry may be dropped at once if it is older than those filling the list; its id is
    // returned all the same.
    trim();
    return id;
}

void PinHistory::update(std::int64_t id, std::int64_t usedMs, const QImage& picture, const QByteArray& project,
    std::optional<QPoint> position, std::optional<QString> sourcePath)
{
    Entry* entry = find(id);
    if (!entry)
        return;
    entry->used = usedMs < 1 ? QDateTime::currentMSecsSinceEpoch() : usedMs;
    if (!picture.isNull()) {
        entry->picture = picture;
        // The bytes encode the old picture, and image() would fall back on them once the pixels
        // were gone.
        entry->png.clear();
        ++entry->version;
    }
    // A new picture takes the given project even when it is empty, since the old one belonged to
    // the old picture. Without a new picture, an empty project changes nothing.
    if (!project.isEmpty() || !picture.isNull())
        entry->project = project;
    if (position) {
        entry->position = *position;
        entry->position2 = *position;
    }
    if (sourcePath)
        entry->sourcePath = *sourcePath;
    trim();
}

int PinHistory::setPicture(std::int64_t id, const QImage& picture, const QByteArray& project)
{
    Entry* entry = find(id);
    if (!entry || picture.isNull())
        return 0;
    entry->picture = picture;
    entry->png.clear();
    entry->project = project;
    // Copied before trim, which can leave the entry pointer dangling.
    const int version = ++entry->version;
    trim();
    return version;
}

void PinHistory::storePng(std::int64_t id, int version, const QByteArray& png)
{
    Entry* entry = png.isEmpty() ? nullptr : find(id);
    // A PNG made from version 3 is dropped if the picture has meanwhile reached version 4.
    if (!entry || entry->version != version)
        return;
    entry->png = png;
    // Frees the pixels. Only now do the encoded bytes count towards the budget, so trim must run
    // again.
    entry->picture = QImage();
    trim();
}

int PinHistory::versionOf(std::int64_t id) const
{
    const Entry* entry = findEntry(id);
    // Stored versions start at 1, so 0 can stand for no entry.
    return entry ? entry->version : 0;
}

bool PinHistory::containsHistoryName(const QString& name) const
{
    return !name.isEmpty()
        && std::any_of(entries_.begin(), entries_.end(), [&name](const Entry& e) { return e.historyName == name; });
}

std::optional<std::int64_t> PinHistory::lastOfKind(int kind) const
{
    if (kind == 0)
        return std::nullopt;
    for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
        if (it->kind == kind)
            return it->id;
    }
    return std::nullopt;
}

std::optional<PinHistory::Entry> PinHistory::latest(const std::function<bool(std::int64_t)>& exclude) const
{
    if (limit_ < 1)
        return std::nullopt;
    const Entry* best = nullptr;
    for (const Entry& entry : entries_) {
        if (exclude && exclude(entry.id))
            continue;
        if (!best || newer(entry, *best))
            best = &entry;
    }
    // Returns a copy, which stays valid when the list changes.
    return best ? std::optional<Entry>(*best) : std::nullopt;
}

void PinHistory::setLimit(int n)
{
    limit_ = std::clamp(n, 0, maxLimit);
    trim();
}

std::int64_t PinHistory::totalBytes() const
{
    std::int64_t total = 0;
    // Pixels not yet encoded are left out of the sum.
    for (const Entry& entry : entries_)
        total += entry.png.size() + entry.project.size();
    return total;
}

std::int64_t PinHistory::sortKey(const Entry& entry) const
{
    // An entry never used counts by its creation time, thanks to the maximum.
    return order_ == Order::ByCreation ? entry.created : std::max(entry.created, entry.used);
}

bool PinHistory::newer(const Entry& a, const Entry& b) const
{
    const std::int64_t ka = sortKey(a);
    const std::int64_t kb = sortKey(b);
    // At equal times the higher id, added later, counts as newer, which keeps the order definite.
    return ka != kb ? ka > kb : a.id > b.id;
}

void PinHistory::trim()
{
    if (limit_ <= 0) {
        entries_.clear();
        return;
    }
    // A budget of 0 or less sets no bound, and a lone entry stays even when it exceeds the budget.
    const bool overBudget = budget_ > 0 && entries_.size() > 1 && totalBytes() > budget_;
    if (int(entries_.size()) <= limit_ && !overBudget)
        return;
    std::stable_sort(entries_.begin(), entries_.end(), [this](const Entry& a, const Entry& b) { return newer(a, b); });
    if (int(entries_.size()) > limit_)
        entries_.resize(std::size_t(limit_));
    // The list is sorted newest first here, so the oldest go: with a budget of 10 and sizes 6, 5
    // and 4, the 4 and then the 5 are dropped.
    while (budget_ > 0 && entries_.size() > 1 && totalBytes() > budget_)
        entries_.pop_back();
}

} // namespace qx::capture
