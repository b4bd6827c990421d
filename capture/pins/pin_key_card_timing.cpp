// When the pin manager shows the key card: once, a moment after a pin is
// activated and left alone, for a few seconds; on request through the pin's
// key-card key; never for a collapsed or hidden pin or with the card off.

#include "capture/pins/pin_manager.h"

#include "qx/platform/screen.h"

#include <algorithm>

namespace qx::capture {

namespace {

// Milliseconds without input before the card comes up by itself, and how long that showing lasts.
constexpr qint64 restMs = 400;
constexpr qint64 shownMs = 8000;

std::optional<QRect> workAreaOf(const PinWindow* pin)
{
    namespace ps = qx::platform::screen;
    const std::vector<ps::Monitor> monitors = ps::monitors();
    // The centre decides for a pin that spans two monitors. Nearest covers a centre that lies off
    // every screen, and a negative index leaves the card without a place.
    const QPoint centre = pin->pictureRect().center();
    const int index = ps::monitorAt(monitors, centre.x(), centre.y(), ps::Fallback::Nearest);
    if (index < 0)
        return std::nullopt;
    const ps::Rect& r = monitors[std::size_t(index)].workArea;
    return QRect(r.x, r.y, r.width, r.height);
}

} // namespace

void PinManager::setKeyCardShown(bool on)
{
    cardAllowed_ = on;
    if (!on)
        cardAutoShown_ = false;
    updateKeyCard();
}

// cardDismissed_ stops the automatic showing until cardActivated() or cardRequested() starts a new
// visit and clears it.
void PinManager::dismissCardNow()
{
    cardAutoShown_ = false;
    cardDismissed_ = true;
    cardMode_ = 0;
    updateKeyCard();
}

void PinManager::dismissCard(PinWindow* pin)
{
    if (pin && pin == lastPin_)
        dismissCardNow();
}

void PinManager::cardActivated(PinWindow* pin, bool active, bool otherIsOurs)
{
    if (!active) {
        // A late deactivation from a pin that is no longer the active one must not wipe the state
        // of its successor.
        if (pin == activePin_) {
            cardActive_ = cardInputDown_ = false;
            activePin_ = nullptr;
        }
        updateKeyCard();
        return;
    }
    // Coming back to the last pin from one of our own windows continues the visit, so a dismissed
    // card stays dismissed. Coming back from elsewhere, or from another pin, starts a new visit in
    // which the card may appear once more.
    const bool sameVisit = pin == lastPin_ && (otherIsOurs || pin == activePin_);
    cardLastActivity_ = cardClock_.elapsed();
    cardActive_ = true;
    cardInputDown_ = false;
    if (!sameVisit) {
        cardAutoShown_ = cardDismissed_ = false;
        cardMode_ = 0;
    }
    activePin_ = lastPin_ = pin;
    if (pin->form() != 0) {
        cardAutoShown_ = false;
        cardDismissed_ = true;
        cardMode_ = 0;
    }
    updateKeyCard();
}

void PinManager::cardInput(PinWindow* pin, PinInput kind)
{
    if (pin != activePin_)
        return;
    const qint64 t = cardClock_.elapsed();
    switch (kind) {
    case PinInput::ButtonDown:
        if (cardActive_ && cardVisibleByRule()) {
            cardAutoShown_ = false;
            cardMode_ = 0;
            cardDismissed_ = true;
        }
        cardInputDown_ = true;
        break;
    case PinInput::ButtonUp:
        cardInputDown_ = false;
        break;
    // A key or the wheel ends an automatic showing but leaves cardMode_ alone, whereas a button
    // press on a visible card resets that as well.
    case PinInput::KeyOrWheel:
        if (cardAutoShown_) {
            cardAutoShown_ = false;
            cardDismissed_ = true;
        }
        break;
    }
    cardLastActivity_ = t;
    updateKeyCard();
    // The queued second pass runs from the event loop and so picks up what changed after this call
    // returned.
    QMetaObject::invokeMethod(
        this, [this] { updateKeyCard(); }, Qt::QueuedConnection);
}

void PinManager::cardRequested(PinWindow* pin)
{
    if (pin->form() != 0)
        return;
    if (pin != activePin_) {
        activePin_ = lastPin_ = pin;
        cardLastActivity_ = cardClock_.elapsed();
        cardActive_ = true;
        cardInputDown_ = cardAutoShown_ = cardDismissed_ = false;
        cardMode_ = 0;
    }
    // Works as a toggle: a visible card goes to mode 2, otherwise to mode 1. Any mode but 0 keeps
    // the automatic showing from starting.
    if (cardActive_ && cardVisibleByRule()) {
        cardAutoShown_ = false;
        cardDismissed_ = true;
        cardMode_ = 2;
    } else {
        cardMode_ = 1;
    }
    updateKeyCard();
}

void PinManager::cardPinClosed(PinWindow* pin)
{
    const bool wasActive = pin == activePin_;
    if (pin == lastPin_) {
        // Both pointers are cleared because the pin is about to be destroyed, and a new pin at the
        // same address would otherwise pass for the same visit.
        lastPin_ = nullptr;
        cardAutoShown_ = false;
        cardDismissed_ = true;
        cardMode_ = 0;
    }
    if (wasActive) {
        cardActive_ = cardInputDown_ = false;
        activePin_ = nullptr;
    }
    updateKeyCard();
}

void PinManager::updateKeyCard()
{
    const qint64 t = cardClock_.elapsed();
    const bool holding = cardAutoShown_ && t - cardShownAt_ < shownMs;
    if (cardAutoShown_ && !holding)
        cardAutoShown_ = false;
    // Marks the card dismissed as soon as it starts, so it comes up by itself once a visit.
    // Activated at 1000 ms, it starts at 1400, and from 9400 on the automatic showing is over.
    if (!holding && cardActive_ && cardAllowed_ && !cardDismissed_ && !cardInputDown_ && cardMode_ == 0
        && t - cardLastActivity_ >= restMs) {
        cardAutoShown_ = true;
        cardDismissed_ = true;
        cardShownAt_ = t;
    }

    bool shown = false;
    // contains() comes before any use of the pin, since the pointer may refer to one that has left
    // the list.
    if (activePin_ && contains(activePin_) && cardActive_ && cardVisibleByRule() && !allHidden_
        && activePin_->form() == 0 && activePin_->hasWindow()) {
        if (const std::optional<QRect> area = workAreaOf(activePin_)) {
            const bool text = callbacks_.readLines && callbacks_.canReadLines && callbacks_.canReadLines();
            const bool hang = callbacks_.hang && callbacks_.canHang && callbacks_.canHang();
            const std::vector<PinKeyCard::Row> rows
                = pinKeyRows(keys_, text, activePin_->hasTranslation(), activePin_->translationShown(), hang);
            const PinKeyCard::Look look = callbacks_.keyCardLook
                ? callbacks_.keyCardLook()
                : PinKeyCard::defaultLook(callbacks_.darkLook && callbacks_.darkLook());
            if (!keyCard_)
                keyCard_ = std::make_unique<PinKeyCard>();
            shown = keyCard_->show(rows, *area, activePin_->pictureRect(), activePin_->dpi() / 96.0, look);
        }
    }
    if (!shown)
        keyCard_.reset();

    qint64 next = 0;
    if (cardAutoShown_) {
        next = cardShownAt_ + shownMs;
    } else if (!cardActive_ || !cardAllowed_ || cardDismissed_ || cardInputDown_ || cardMode_ != 0) {
        cardTimer_.stop();
        return;
    } else {
        next = cardLastActivity_ + restMs;
    }
    if (next < 0) {
        cardTimer_.stop();
        return;
    }
    // A timer that fires early does no harm: the pass finds the time not yet reached and starts it
    // again for the remainder.
    cardTimer_.start(int(std::clamp<qint64>(next - t, 0, 60000)));
}

} // namespace qx::capture
