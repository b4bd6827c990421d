/*
 * Turns raw key and button events into KeyEvent entries on a stream, for showing the input made
 * during a recording. The listener calls onEvent, which passes keys to onKeyboard and button
 * presses to onButton. Both rely on one ModifierTracker: onKeyboard updates it and onButton reads
 * it, so a click carries the modifiers held at the time. The tracker has no lock, so events must
 * arrive one at a time, while the pause flag and the listener pointer are atomic. Keys go through
 * the mode's filter before they are queued.
 */
#include "capture/recording/key_hooks.h"

#include "capture/recording/recording_clock.h"

#include <QDebug>

#include <unistd.h>

namespace qx::capture::keycaps {

using platform::input::RawEvent;
using recording::KeyEvent;

namespace {

constexpr unsigned rightAlt = 165;

// The event's time on the recording clock; now when its stamp is a second or more old.
std::int64_t eventTicks(std::uint32_t serverTime)
{
    const std::uint32_t age = recording::ageOfServerTime(serverTime);
    // A millisecond is 10,000 ticks, so an age of 40 puts the event 400,000 ticks before now.
    return recording::clockNow() - (age < 1000 ? static_cast<std::int64_t>(age) * 10'000 : 0);
}

} // namespace

std::uint8_t ModifierTracker::modifiers() const
{
    std::uint8_t bits = 0;
    if (down_[162] || down_[163])
        bits |= 1;
    if (down_[160] || down_[161])
        bits |= 2;
    // The right Alt sets either this bit or the AltGr bit, never both. With left Ctrl and an AltGr
    // held, the result is 1 + 16 = 17.
    if (down_[164] || (down_[rightAlt] && !altGr_))
        bits |= 4;
    if (down_[91] || down_[92])
        bits |= 8;
    if (down_[rightAlt] && altGr_)
        bits |= 16;
    return bits;
}

ModifierTracker::Classified ModifierTracker::onKey(unsigned virtualKey, bool down, bool altGr, std::uint32_t millis)
{
    Classified c;
    c.key = static_cast<std::uint16_t>(virtualKey);
    // Taken before the state changes, so a modifier's own press lacks its bit and its release
    // still has it: Ctrl down gives 0, then C gives 1, then Ctrl up gives 1.
    c.modifiers = modifiers();
    const std::size_t k = virtualKey & 0xFF;
    if (virtualKey == rightAlt) {
        // The role is fixed at the first press and kept through repeats until the release, so both
        // ends of one hold report the same key.
        if (down && !down_[k])
            altGr_ = altGr;
        if (altGr_)
            c.key = 7;
        if (!down) {
            down_[k] = false;
            altGr_ = false;
            return c;
        }
    }
    if (down) {
        // A held modifier repeats however long ago it was pressed. Another key counts as repeating
        // only within 1500 ms of its last press, so a release that was missed does not mark later
        // presses as repeats for good. The unsigned difference stays right when the stamp wraps:
        // 10 - 4294967290 gives 16.
        c.repeat = modifierBit(virtualKey) != 0 ? down_[k] : down_[k] && millis - pressedAt_[k] < 1500;
        down_[k] = true;
        pressedAt_[k] = millis;
    } else {
        down_[k] = false;
    }
    return c;
}

bool isIgnoredInput(unsigned virtualKey, bool ownInjection)
{
    // Key 7 has to be dropped here because onKey uses that number for AltGr.
    return ownInjection || virtualKey == 0 || virtualKey == 7 || virtualKey == 231 || virtualKey == 232
        || virtualKey >= 255;
}

KeyHooks::KeyHooks(
    int mode, const QRect& region, std::uint32_t controlWindow, std::shared_ptr<recording::KeyStream> stream)
    : mode_(mode)
    , region_(region)
    , controlWindow_(controlWindow)
    , stream_(std::move(stream))
{
    platform::ErrorCode code = 0;
    listener_ = platform::input::RawInputListener::open(
        mode_ != 0, [this](const RawEvent& event) { onEvent(event); }, &code);
    // Until this is set, onEvent drops what it receives, so an event arriving before open() has
    // returned finds no half-assigned listener.
    active_ = listener_.get();
    if (!listener_)
        qWarning().noquote() << "Recording keycaps: input cannot be watched, error" << code;
}

KeyHooks::~KeyHooks()
{
    // Cleared first, so that events coming in while the listener closes are dropped. The explicit
    // reset closes it while active_, declared after it, still exists.
    active_ = nullptr;
    listener_.reset();
}

void KeyHooks::onEvent(const RawEvent& event)
{
    platform::input::RawInputListener* listener = active_.load();
    if (!listener)
        return;
    if (event.kind == RawEvent::Kind::KeyPress || event.kind == RawEvent::Kind::KeyRelease)
        onKeyboard(event, *listener);
    else if (event.kind == RawEvent::Kind::ButtonPress)
        onButton(event, *listener);
}

void KeyHooks::onKeyboard(const RawEvent& event, platform::input::RawInputListener& listener)
{
    const unsigned vk = listener.virtualKey(event.detail);
    if (isIgnoredInput(vk, listener.isOwnInjection(event)))
        return;
    const bool down = event.kind == RawEvent::Kind::KeyPress;
    const bool altGr = vk == rightAlt && down && listener.isLevel3Shift(event.detail);
    // The modifiers are followed while paused too, so that none seems held after a resume.
    const ModifierTracker::Classified c = tracker_.onKey(vk, down, altGr, event.time);
    // Keys typed into the program's own windows are never shown.
    if (paused_.load() || listener.activeWindowProcess() == static_cast<std::uint32_t>(::getpid()))
        return;
    KeyEvent e;
    e.time = eventTicks(event.time);
    e.modifiers = c.modifiers;
    e.down = down;
    e.repeat = c.repeat;
    if (passesKeyFilter(mode_, c.key, c.modifiers)) {
        const bool modifier = modifierBit(c.key) != 0;
        // Releases are queued for modifiers only; other keys are reported by their presses.
        if (!down && !modifier)
            return;
        e.key = c.key;
        if (down && !modifier) {
            if (c.key >= 186 && c.key <= 226)
                e.oemChar = listener.keyText(event.detail, false, false, false)[0] & 0x7FFF;
            // Ctrl, Alt or Win (mask 13) suppress the text, Shift and AltGr do not: Shift gives 2
            // & 13 = 0, Ctrl gives 1 & 13 = 1.
            if (mode_ == 2 && !(c.modifiers & shortcutModifiers))
                e.text = listener.keyText(event.detail, c.modifiers & 2, c.modifiers & 16, listener.capsLockOn());
        }
    } else {
        // A key the filter rejects still leaves an entry with key 0 and no modifiers on its first
        // press: it tells that something was typed and when, but not what.
        if (!down || c.repeat)
            return;
        e.modifiers = 0;
    }
    stream_->add(e);
}

void KeyHooks::onButton(const RawEvent& event, platform::input::RawInputListener& listener)
{
    if (listener.isOwnInjection(event) || paused_.load())
        return;
    // Only the codes of buttons 1 and 3 trade places when the user has swapped them.
    const bool swapped = listener.buttonsSwapped();
    std::uint16_t code = 0;
    switch (event.detail) {
    case 1:
        code = swapped ? 2 : 1;
        break;
    case 3:
        code = swapped ? 1 : 2;
        break;
    case 2:
        code = 4;
        break;
    case 8:
        code = 5;
        break;
    case 9:
        code = 6;
        break;
    default:
        break;
    }
    const std::uint8_t modifiers = tracker_.modifiers();
    if (code == 0) {
        // A wheel turn with a modifier held counts as another action done with it.
        if (event.detail >= 4 && event.detail <= 7 && modifiers) {
            KeyEvent e;
            e.time = eventTicks(event.time);
            e.modifiers = modifiers;
            stream_->add(e);
        }
        return;
    }
    int x = 0, y = 0;
    if (!listener.pointer(&x, &y))
        return;
    KeyEvent e;
    e.time = eventTicks(event.time);
    e.key = code;
    e.modifiers = modifiers;
    // Clicks on the program's own windows (the panel among them) are input to it, never shown.
    const bool own = listener.processUnderPointer() == static_cast<std::uint32_t>(::getpid())
        || (controlWindow_ && listener.windowContains(controlWindow_, x, y));
    // A click outside the region or on an own window is still queued, marked as not shown. This
    // differs from keys typed into own windows, which are not queued at all.
    e.shown = region_.contains(QPoint(x, y)) && !own;
    stream_->add(e);
}

} // namespace qx::capture::keycaps
