/*
 * Turns key and button events into at most three caps, oldest first. feed() sorts an event into
 * mouse press, modifier change or other key; shown presses end in push() as key caps or in
 * appendText() as typed text. A modifier on its own is held in pending_ and can show only on
 * release, so that a key pressed meanwhile can claim it. feed() removes no aged caps, so expire()
 * has to be called as time passes. revision_ rises when the caps' content changes.
 */
#include "capture/recording/cap_track.h"

#include <algorithm>
#include <bit>

namespace qx::capture::keycaps {

namespace {

constexpr std::int64_t mergeWindow = 25'000'000;
// Longer than the merge window, so a cap that can still take a repeat has not yet expired.
constexpr std::int64_t capLife = 27'000'000;
constexpr std::int64_t longestTap = 10'000'000;
constexpr std::size_t mostCaps = 3;
constexpr qsizetype textLength = 16;

// Rejects control characters, including the zero unit of an event without text.
bool printable(char16_t unit)
{
    return unit >= 0x20 && !(unit >= 0x7F && unit <= 0x9F);
}

} // namespace

CapTrack::CapTrack(Settings settings)
    : settings_(std::move(settings))
{
}

void CapTrack::addCap(Cap cap)
{
    caps_.push_back(std::move(cap));
    if (caps_.size() > mostCaps)
        caps_.erase(caps_.begin());
}

Cap* CapTrack::mergeable(const QStringList& parts, std::int64_t time)
{
    if (caps_.empty())
        return nullptr;
    Cap& last = caps_.back();
    return !last.text && last.parts == parts && time < last.last + mergeWindow ? &last : nullptr;
}

void CapTrack::push(const QStringList& parts, std::int64_t time, int n)
{
    if (Cap* cap = mergeable(parts, time)) {
        cap->count += n;
        // An event with an earlier time must not shorten the cap's life.
        cap->last = std::max(cap->last, time);
    } else {
        addCap({parts, false, false, n, time, time});
    }
    ++revision_;
}

void CapTrack::expire(std::int64_t now)
{
    const auto gone
        = std::remove_if(caps_.begin(), caps_.end(), [now](const Cap& c) { return now >= c.last + capLife; });
    if (gone == caps_.end())
        return;
    caps_.erase(gone, caps_.end());
    ++revision_;
}

void CapTrack::clear()
{
    caps_.clear();
    // Modifiers held across a clear can no longer end as a tap.
    pending_ = {};
    lastTap_ = {};
    ++revision_;
}

// A key or button press makes the held modifiers part of a combination, so their release is no
// tap, and it also breaks off a double tap.
void CapTrack::consumePending()
{
    if (pending_.bits)
        pending_.consumed = true;
    lastTap_ = {};
}

void CapTrack::feed(const recording::KeyEvent& event)
{
    const unsigned key = event.key;
    const std::uint8_t m = event.modifiers;
    const std::int64_t t = event.time;

    if (isMouseButton(key)) {
        if (!event.down)
            return;
        consumePending();
        if (settings_.mouse && event.shown && !event.repeat) {
            QStringList parts = modifierNames(m);
            parts.append(keyName(key, 0, settings_.words));
            push(parts, t, 1);
        }
        return;
    }

    if (const std::uint8_t bit = modifierBit(key)) {
        if (event.repeat)
            return;
        // Masks out the key's own bit, so it does not matter whether the event's modifiers already
        // include it.
        const std::uint8_t others = m & ~bit;
        if (event.down) {
            // The first modifier starts a new group and later ones join it, keeping its start
            // time. If one is held whose press was not recorded here, the group is marked consumed
            // and cannot become a tap.
            if (others == 0)
                pending_ = {bit, false, t};
            else if (pending_.bits && (pending_.bits & others) == others)
                pending_.bits |= bit;
            else
                pending_ = {static_cast<std::uint8_t>(others | pending_.bits | bit), true, pending_.time};
            return;
        }
        // The group is judged when its last modifier is released; pressing bits 1 and 2 together
        // gives one tap with bits 3.
        if (others != 0)
            return;
        if (pending_.bits && !pending_.consumed && t - pending_.time <= longestTap)
            showTap(pending_.bits, t);
        pending_ = {};
        return;
    }

    if (!event.down)
        return;
    // Comes before the mode and hotkey checks, so that even a key that is not shown keeps its
    // modifiers from counting as a tap.
    consumePending();
    if (key == 0 || settings_.mode == 0)
        return;
    const Hotkey pressed{static_cast<std::uint8_t>(m & 0xF), static_cast<std::uint16_t>(key)};
    if (std::find(settings_.hotkeys.begin(), settings_.hotkeys.end(), pressed) != settings_.hotkeys.end())
        return;
    const bool shortcut = (m & shortcutModifiers) != 0;
    if (settings_.mode == 1 && !isSpecialKey(key) && !shortcut)
        return;
    if (settings_.mode == 2 && !shortcut && printable(event.text[0])) {
        const bool continuesText = !caps_.empty() && caps_.back().text && t < caps_.back().last + mergeWindow;
        // A space only extends running text; otherwise it falls through and is shown as a named
        // key.
        if (key != 32 || continuesText) {
            appendText(event.text.data(), printable(event.text[1]) ? 2 : 1, t);
            return;
        }
    }
    const QString name = keyName(key, event.oemChar, settings_.words);
    if (name.isEmpty())
        return;
    QStringList parts = modifierNames(m);
    parts.append(name);
    // Holding a key keeps its cap alive without raising the count, and creates no cap if there is
    // none to extend.
    if (event.repeat) {
        if (Cap* cap = mergeable(parts, t))
            cap->last = std::max(cap->last, t);
        return;
    }
    push(parts, t, 1);
}

void CapTrack::showTap(std::uint8_t bits, std::int64_t t)
{
    if (settings_.mode == 0)
        return;
    const QStringList parts = modifierNames(bits);
    // These taps show at once. The remaining case, a single other modifier in mode 1, needs two
    // taps within doubleTap.
    if (settings_.mode == 2 || std::popcount(bits) > 1 || bits == 4 || bits == 8) {
        lastTap_ = {};
        push(parts, t, 1);
        return;
    }
    // Once the cap is up, each tap adds one: releases at 0, 0.3 and 1 s give no cap, then a count
    // of 2, then 3.
    if (mergeable(parts, t)) {
        push(parts, t, 1);
    } else if (lastTap_.bits == bits && t - lastTap_.time <= settings_.doubleTap) {
        lastTap_ = {};
        push(parts, t, 2);
    } else {
        lastTap_ = {bits, t};
    }
}

void CapTrack::appendText(const char16_t* units, int count, std::int64_t t)
{
    if (caps_.empty() || !caps_.back().text || t >= caps_.back().last + mergeWindow)
        addCap({QStringList{QString()}, true, false, 1, t, 0});
    Cap& cap = caps_.back();
    QString& text = cap.parts[0];
    text.append(QStringView(units, count));
    if (text.size() > textLength) {
        text = text.right(textLength);
        // Cutting to the last 16 units can split a surrogate pair; the orphaned half is dropped,
        // leaving 15.
        if (text.front().isLowSurrogate())
            text.remove(0, 1);
        cap.truncated = true;
    }
    cap.last = std::max(cap.last, t);
    ++revision_;
}

} // namespace qx::capture::keycaps
