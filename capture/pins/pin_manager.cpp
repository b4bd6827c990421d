/*
 * Owns the pinned pictures and carries settings, groups and hiding to them, and keeps them on disk
 * so that they can come back. add() creates pins, whose hooks lead back here for copying, closing,
 * card handling and saving. Changes start a short timer; keepNow() then records state in the store
 * and passes file work to a pool thread. Results return through a locked queue that
 * mergeKeptWork() empties on the manager's own thread, so pins and store are touched there alone.
 * A generation number marks work that belongs to an earlier store.
 */
#include "capture/pins/pin_manager.h"

#include "capture/util/capture_util.h"
#include "qx/platform/screen.h"
#include "qx/platform/surface.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace qx::capture {

namespace {

QList<QRect> workAreas()
{
    QList<QRect> areas;
    for (const qx::platform::screen::Monitor& monitor : qx::platform::screen::monitors())
        areas.append(QRect(monitor.workArea.x, monitor.workArea.y, monitor.workArea.width, monitor.workArea.height));
    return areas;
}

} // namespace

PinManager::PinManager(Callbacks callbacks, QObject* parent)
    : QObject(parent)
    , callbacks_(std::move(callbacks))
    , keys_(CaptureKeys::defaults())
    , keptWork_(std::make_shared<KeptWork>())
{
    watchTimer_.setInterval(40);
    watchTimer_.setTimerType(Qt::CoarseTimer);
    connect(&watchTimer_, &QTimer::timeout, this, [this] { watchCtrl(); });
    // Single shot, and scheduleKeep() does not restart it while it runs, so a steady stream of
    // changes, such as a drag, is still saved 600 ms after the first one.
    keepTimer_.setInterval(600);
    keepTimer_.setTimerType(Qt::CoarseTimer);
    keepTimer_.setSingleShot(true);
    connect(&keepTimer_, &QTimer::timeout, this, [this] { keepNow(); });
    cardTimer_.setSingleShot(true);
    connect(&cardTimer_, &QTimer::timeout, this, [this] { updateKeyCard(); });
    cardClock_.start();
    // One thread means jobs run one after another in the order given, so two writes do not
    // overlap.
    pool_.setMaxThreadCount(1);
    pool_.setExpiryTimeout(10000);
    pool_.setThreadPriority(QThread::LowPriority);
}

PinManager::~PinManager()
{
    keepTimer_.stop();
    cardTimer_.stop();
    keyCard_.reset();
    // keepNow() must come before closing_ is set, because it returns at once afterwards. The pool
    // is then drained, as its jobs use this object, and merged once more so that the final save
    // knows the files just written.
    keepNow();
    closing_ = true;
    pool_.waitForDone();
    mergeKeptWork();
    if (store_)
        store_->save();
    // Dropped without closing: no hook runs and the kept records stay.
    pins_.clear();
    removed_.clear();
    keptWork_.reset();
    store_.reset();
}

PinWindow* PinManager::pin(
    const QImage& picture, QPoint position, bool screenshot, const QByteArray& project, const QList<RedactLine>& lines)
{
    return add(picture, position, screenshot, project, std::nullopt, lines, true, std::nullopt);
}

PinWindow* PinManager::pinFitted(const QImage& picture, QPoint position, QPoint anchor, bool screenshot,
    const QString& text, const QList<RedactLine>& lines)
{
    PinWindow* made = add(picture, position, screenshot, QByteArray(), anchor, lines, text.isEmpty(), std::nullopt);
    if (made && !text.isEmpty())
        made->setText(text);
    return made;
}

PinWindow* PinManager::add(const QImage& picture, QPoint position, bool screenshot, const QByteArray& project,
    std::optional<QPoint> anchor, const QList<RedactLine>& lines, bool linesAllowAuto,
    const std::optional<pinkeep::State>& kept)
{
    if (picture.isNull())
        return nullptr;
    // A new pin must be visible, so it brings the hidden ones back; a restored pin leaves the
    // hidden state as it is.
    if (allHidden_ && !kept)
        showHiddenPins();
    std::optional<PinWindow::KeptLook> look;
    if (kept)
        look = PinWindow::KeptLook{kept->zoom, kept->fitZoom, kept->opacity, kept->topmost};
    auto made = std::make_unique<PinWindow>(picture, position, hooksFor(), anchor, kept ? kept->framed : framed_, look);
    made->setScreenshot(screenshot);
    made->setProject(project);
    made->setDoubleClickAction(doubleClickAction_);
    made->setKeys(keys_);
    if (kept)
        made->setGroup(groups_.normalise(kept->group));
    else
        made->setGroup(groups_.showAll() ? QString() : groups_.current());
    // Without a window the pin is dropped here, before it enters the list or the store.
    if (!made->hasWindow())
        return nullptr;
    if (!lines.isEmpty())
        made->setLines(lines, linesAllowAuto && autoOcr_);
    // Restored pins wait for their first activation or input before reading text on their own, so
    // bringing back many pins does not start as many scans at once.
    if (kept)
        deferredScans_.insert(made.get());
    else
        made->setTextAuto(autoOcr_);
    PinWindow* result = made.get();
    pins_.push_back(std::move(made));
    scheduleKeep();
    return result;
}

double PinManager::scaleOf(const PinWindow* pin) const
{
    // A dpi under 96, including 0, counts as scale 1; 144 gives 1.5.
    return std::max(96, pin->dpi()) / 96.0;
}

// The hooks capture this manager, so the pins must not outlive it. Callbacks that are copied
// through unchanged stay empty when the owner did not set them.
PinWindow::Callbacks PinManager::hooksFor()
{
    PinWindow::Callbacks hooks;
    hooks.closing = [this](PinWindow* pin) {
        if (callbacks_.remember)
            callbacks_.remember(pin);
    };
    hooks.closed = [this](PinWindow* pin) { onPinClosed(pin); };
    hooks.menu = [this](PinWindow* pin, QPoint at) { contextMenu(pin, at); };
    hooks.copy = [this](PinWindow* pin) {
        // A pin with text copies the text and not its picture; without a text callback it falls
        // back to the picture.
        if (!pin->text().isEmpty() && callbacks_.copyText)
            callbacks_.copyText(pin->text());
        else if (callbacks_.copyImage)
            callbacks_.copyImage(pin->picture(), pin->screenshot());
    };
    hooks.save = [this](PinWindow* pin) {
        if (!pin->source().isEmpty() && callbacks_.saveToSource)
            callbacks_.saveToSource(pin, pin->picture(), pin->source());
        else if (callbacks_.save)
            callbacks_.save(pin->picture(), pin->source());
    };
    hooks.edit = [this](PinWindow* pin) {
        dismissCard(pin);
        if (callbacks_.edit)
            callbacks_.edit(pin);
    };
    hooks.readText = [this](PinWindow* pin) { readPinText(pin); };
    hooks.copyAllText = [this](PinWindow* pin) { copyAllText(pin); };
    hooks.formula = [this](PinWindow* pin) {
        if (callbacks_.formula)
            callbacks_.formula(pin->flatPicture(), pin->pictureRect());
    };
    hooks.hang = [this](PinWindow* pin) { hangPin(pin); };
    hooks.darkLook = callbacks_.darkLook;
    hooks.accentColor = callbacks_.accentColor;
    hooks.errorColor = callbacks_.errorColor;
    hooks.frameColor = callbacks_.frameColor;
    hooks.pillRadius = callbacks_.pillRadius;
    hooks.copyText = callbacks_.copyText;
    // The lambda calls copyText unchecked, and an empty std::function throws, so the hook is set
    // just when there is something to call.
    if (callbacks_.copyText) {
        hooks.copyWholeText
            = [this](const QString& text) { callbacks_.copyText(mergeCopiedLines_ ? mergeLines(text) : text); };
    }
    hooks.readLines = callbacks_.readLines;
    hooks.canReadLines = callbacks_.canReadLines;
    // Collects the tabs of the other pins, leaving out those hidden with their group, as they take
    // up no room on the edge.
    hooks.edgeTabs = [this](const PinWindow* self) {
        std::vector<QRect> tabs;
        for (const auto& other : pins_) {
            if (other.get() == self || other->isGroupHidden())
                continue;
            if (const std::optional<QRect> tab = other->edgeTabRect())
                tabs.push_back(*tab);
        }
        return tabs;
    };
    hooks.pictureReleased = [this](PinWindow* pin) {
        dismissCard(pin);
        if (callbacks_.activity)
            callbacks_.activity();
    };
    hooks.activated = [this](PinWindow* pin, bool active, bool otherIsOurs) {
        cardActivated(pin, active, otherIsOurs);
        if (active)
            startDeferredScan(pin);
    };
    hooks.input = [this](PinWindow* pin, PinInput kind) {
        cardInput(pin, kind);
        startDeferredScan(pin);
    };
    hooks.keyCard = [this](PinWindow* pin) { cardRequested(pin); };
    hooks.changed = [this](PinWindow* pin) {
        // The card stays clear of its pin wherever the pin goes; a collapsed pin never shows it.
        if (keyCard_ && pin == activePin_)
            updateKeyCard();
        scheduleKeep();
    };
    return hooks;
}

// Goes from the cheapest source to the dearest: the pin's own text, the translated words while
// they are showing, what the pin can copy by itself, and last a fresh reading of the picture.
void PinManager::copyAllText(PinWindow* pin)
{
    const QString own = !pin->text().isEmpty() ? pin->text()
        : pin->translationShown()              ? pin->translatedText()
                                               : QString();
    if (!own.isEmpty() && callbacks_.copyText) {
        callbacks_.copyText(own);
        pin->showCopiedAll();
        return;
    }
    if (pin->copyWholeText())
        return;
    if (callbacks_.readAndCopy)
        callbacks_.readAndCopy(pin->flatPicture(), scaleOf(pin), pin->pictureRect());
}

// A translated pin is read from its untranslated picture, with the known translation passed along;
// a translation without words is read like a plain pin.
void PinManager::readPinText(PinWindow* pin)
{
    if (pin->hasTranslation() && !pin->translatedText().isEmpty() && callbacks_.readTranslated) {
        callbacks_.readTranslated(
            flattenOnContrast(pin->untranslatedPicture()), scaleOf(pin), pin->pictureRect(), pin->translatedText());
        return;
    }
    if (callbacks_.readText)
        callbacks_.readText(pin->flatPicture(), scaleOf(pin), pin->pictureRect());
}

void PinManager::hangPin(PinWindow* pin)
{
    const QImage picture = pin->picture();
    if (callbacks_.hang && callbacks_.canHang && callbacks_.canHang() && !picture.isNull())
        callbacks_.hang(picture, pin->project());
}

void PinManager::startDeferredScan(PinWindow* pin)
{
    // erase() answers 0 for a pin that is not waiting, so this can be called on every input and
    // acts once per restored pin.
    if (deferredScans_.erase(pin) > 0)
        pin->setTextAuto(autoOcr_);
}

// Compares addresses without looking into the pin, so it can be asked about a pointer whose pin is
// already gone.
bool PinManager::contains(const PinWindow* pin) const
{
    return std::any_of(pins_.begin(), pins_.end(), [pin](const auto& p) { return p.get() == pin; });
}

PinWindow* PinManager::pinOf(const PinHandle* handle) const
{
    for (const auto& pin : pins_) {
        // The cast to the base makes both sides the same type, as a base part need not share its
        // object's address. A null handle matches no pin.
        if (handle && static_cast<const PinHandle*>(pin.get()) == handle)
            return pin.get();
    }
    return nullptr;
}

bool PinManager::hasPinFrom(const void* recentKey) const
{
    // Pins without a key would match a null one, so null is refused first.
    return recentKey
        && std::any_of(pins_.begin(), pins_.end(), [recentKey](const auto& p) { return p->recentKey() == recentKey; });
}

bool PinManager::allTopmost() const
{
    // all_of is true for an empty list, hence the separate check.
    return !pins_.empty() && std::all_of(pins_.begin(), pins_.end(), [](const auto& p) { return p->isTopmost(); });
}

bool PinManager::hasClickThroughPin() const
{
    return std::any_of(
        pins_.begin(), pins_.end(), [](const auto& p) { return p->isClickThrough() && !p->isGroupHidden(); });
}

int PinManager::countInGroup(const QString& id) const
{
    const QString group = groups_.normalise(id);
    return int(std::count_if(
        pins_.begin(), pins_.end(), [&](const auto& p) { return groups_.normalise(p->group()) == group; }));
}

// Runs inside the pin's own closed hook, so the pin must not be deleted here. It moves to
// removed_, and a queued sweep() destroys it after the hook has returned. Its record leaves the
// store too, so a closed pin does not come back.
void PinManager::onPinClosed(PinWindow* pin)
{
    if (menuPin_ == pin)
        menuPin_ = nullptr;
    cardPinClosed(pin);
    const auto it = std::find_if(pins_.begin(), pins_.end(), [pin](const auto& p) { return p.get() == pin; });
    if (it == pins_.end())
        return;
    deferredScans_.erase(pin);
    if (const auto kept = keptIds_.find(pin); kept != keptIds_.end()) {
        const qint64 id = kept->second.id;
        keptIds_.erase(kept);
        if (store_ && id != 0)
            store_->remove(id);
    }
    removed_.push_back(std::move(*it));
    pins_.erase(it);
    updateWatcher();
    QMetaObject::invokeMethod(
        this, [this] { sweep(); }, Qt::QueuedConnection);
}

void PinManager::sweep()
{
    removed_.clear();
    if (callbacks_.activity)
        callbacks_.activity();
}

void PinManager::showHiddenPins()
{
    allHidden_ = false;
    for (const auto& p : pins_)
        p->setAllHidden(false);
    updateKeyCard();
}

void PinManager::setHidden(bool hidden)
{
    allHidden_ = hidden;
    for (const auto& p : pins_)
        p->setAllHidden(hidden);
    if (hidden)
        dismissCardNow();
    else
        updateKeyCard();
}

void PinManager::setTopmostAll(bool topmost)
{
    for (const auto& p : pins_)
        p->setTopmost(topmost);
}

void PinManager::releaseClickThrough()
{
    for (const auto& p : pins_)
        p->setClickThrough(false);
    updateWatcher();
}

// The watcher polls every 40 ms, so it runs just while a visible click-through pin needs it. Call
// this after anything that changes click-through, group hiding or the list of pins.
void PinManager::updateWatcher()
{
    if (hasClickThroughPin()) {
        if (!watchTimer_.isActive()) {
            watchTimer_.start();
            qInfo().noquote() << "Screen capture: pin watcher on (a click-through pin)";
        }
    } else if (watchTimer_.isActive()) {
        watchTimer_.stop();
        qInfo().noquote() << "Screen capture: pin watcher off (no click-through pin)";
    }
}

void PinManager::watchCtrl()
{
    const bool ctrl = qx::platform::surface::ctrlHeld();
    const QPoint cursor = qx::platform::surface::cursorPosition();
    for (const auto& p : pins_) {
        if (!p->isGroupHidden())
            p->updateCtrlReach(ctrl, cursor, p.get() == menuPin_);
    }
}

void PinManager::setAutoOcr(bool on)
{
    autoOcr_ = on;
    for (const auto& p : pins_) {
        // Switching on skips restored pins still waiting for their first use, which take the
        // setting then; switching off reaches every pin.
        if (!(on && deferredScans_.count(p.get())))
            p->setTextAuto(on);
    }
}

void PinManager::setDoubleClick(int action)
{
    doubleClickAction_ = action;
    for (const auto& p : pins_)
        p->setDoubleClickAction(action);
}

void PinManager::setFramed(bool framed)
{
    // Pins can differ from the setting, since a restored one keeps its own frame state. Setting
    // the same value again leaves those alone.
    if (framed == framed_)
        return;
    framed_ = framed;
    for (const auto& p : pins_)
        p->setFramed(framed);
}

void PinManager::setKeys(const CaptureKeys::Keys& keys)
{
    keys_ = keys;
    for (const auto& p : pins_)
        p->setKeys(keys);
    updateKeyCard();
}

void PinManager::refreshLook()
{
    for (const auto& p : pins_)
        p->refreshLook();
    updateKeyCard();
}

// Gathers the pins first because closing one erases it from pins_, which would break a loop over
// that list.
void PinManager::closeWhere(const std::function<bool(const PinWindow*)>& wanted)
{
    std::vector<PinWindow*> snapshot;
    for (const auto& p : pins_) {
        if (wanted(p.get()))
            snapshot.push_back(p.get());
    }
    // Each close runs the pin's hooks, so the list is checked again before every one.
    for (PinWindow* p : snapshot) {
        if (contains(p))
            p->close();
    }
}

void PinManager::closeAll()
{
    closeWhere([](const PinWindow*) { return true; });
}

void PinManager::closeOthers(PinWindow* keep)
{
    closeWhere([keep](const PinWindow* p) { return p != keep && !p->isGroupHidden(); });
}

void PinManager::closeCurrentGroup()
{
    if (groups_.showAll()) {
        closeAll();
        return;
    }
    closeWhere([this](const PinWindow* p) { return groups_.normalise(p->group()) == groups_.current(); });
}

// Brings all pins in line with the groups: a pin whose group no longer exists gets the normalised
// one, and pins outside the shown group are hidden. Call it after every change to groups_ or to a
// pin's group. The watcher follows, as hidden pins do not count for it.
void PinManager::applyGroups()
{
    for (const auto& p : pins_) {
        const QString group = groups_.normalise(p->group());
        if (group != p->group())
            p->setGroup(group);
        p->setGroupHidden(!groups_.isShown(group));
    }
    if (activePin_ && activePin_->isGroupHidden())
        dismissCardNow();
    else
        updateKeyCard();
    updateWatcher();
    scheduleKeep();
}

void PinManager::groupsChangedNow()
{
    if (callbacks_.groupsChanged)
        callbacks_.groupsChanged();
}

void PinManager::setGroups(const QString& json, const QString& currentKey)
{
    groups_.load(json);
    groups_.setCurrent(currentKey);
    applyGroups();
}

void PinManager::selectGroup(const QString& id)
{
    groups_.select(id);
    if (allHidden_)
        showHiddenPins();
    applyGroups();
    groupsChangedNow();
}

std::optional<QString> PinManager::nextGroup()
{
    const std::optional<QString> next = groups_.next();
    if (!next)
        return std::nullopt;
    selectGroup(*next);
    return groups_.current();
}

void PinManager::showAllGroups()
{
    groups_.setShowAll(true);
    if (allHidden_)
        showHiddenPins();
    applyGroups();
    groupsChangedNow();
}

void PinManager::moveToGroup(PinWindow* pin, const QString& id)
{
    const QString group = groups_.normalise(id);
    if (!contains(pin) || pin->group() == group)
        return;
    pin->setGroup(group);
    applyGroups();
    // The move may have just hidden the pin, and a hint on it would go unseen, so the message goes
    // out as a notification.
    if (!pin->isGroupHidden())
        pin->showHint(tr("已移至「%1」").arg(groups_.name(group)));
    else if (callbacks_.notify)
        callbacks_.notify(tr("已移至分组「%1」").arg(groups_.name(group)));
}

// With a null or unknown pin the group is still created and reported; a refused name returns
// nothing and leaves the pins untouched.
std::optional<PinGroups::Added> PinManager::moveToNewGroup(const QString& name, PinWindow* pin, QString* error)
{
    const PinGroups::Added added = groups_.add(name, error);
    if (!added.ok)
        return std::nullopt;
    if (pin && contains(pin)) {
        pin->setGroup(added.id);
        applyGroups();
        if (groups_.showAll() || groups_.current() == added.id)
            pin->showHint(tr("已移至「%1」").arg(added.name));
        else if (callbacks_.notify)
            callbacks_.notify(tr("已新建分组「%1」并移入贴图").arg(added.name));
    }
    groupsChangedNow();
    return added;
}

bool PinManager::renameGroup(const QString& id, const QString& name, QString* error)
{
    if (!groups_.rename(id, name, error))
        return false;
    groupsChangedNow();
    return true;
}

bool PinManager::removeGroup(const QString& id)
{
    if (!groups_.remove(id))
        return false;
    // Pins of the removed group become ungrouped before applyGroups(), so they are hidden or shown
    // by their new place.
    for (const auto& p : pins_) {
        if (p->group() == id)
            p->setGroup(QString());
    }
    applyGroups();
    groupsChangedNow();
    return true;
}

// ---- keeping ----

pinkeep::State PinManager::stateOf(const PinWindow* pin) const
{
    pinkeep::State state;
    state.pos = pin->keptPosition();
    state.zoom = pin->zoom();
    state.fitZoom = pin->fitZoom();
    state.opacity = pin->opacity();
    state.topmost = pin->isTopmost();
    state.clickThrough = pin->isClickThrough();
    state.framed = pin->isFramed();
    state.screenshot = pin->screenshot();
    state.translationShown = pin->hasTranslation() && pin->translationShown();
    state.form = pin->form();
    if (const std::optional<QRect> tab = pin->edgeTabRect())
        state.tab = tab->topLeft();
    state.group = pin->group();
    state.source = pin->source();
    return state;
}

// The same folder, compared without case, changes nothing, so settings can be applied again
// without a restart of the store. An empty name switches keeping off and clears the store, while a
// move to another folder does not clear the old one.
void PinManager::setKeepFolder(const QString& folder)
{
    if (!folder.isEmpty()) {
        const QString clean = QDir::cleanPath(folder);
        if (store_ && store_->folder().compare(clean, Qt::CaseInsensitive) == 0)
            return;
        startStore(std::make_unique<pinkeep::Store>(clean));
        scheduleKeep();
        return;
    }
    if (store_) {
        keepTimer_.stop();
        store_->clear();
        startStore(nullptr);
    }
}

void PinManager::startStore(std::unique_ptr<pinkeep::Store> store)
{
    // The records of another store mean nothing in this one: every open pin is
    // kept anew, the new store is loaded before it is used, and work of the
    // old store that comes back later is dropped.
    store_ = std::move(store);
    ++storeGeneration_;
    keptIds_.clear();
    restoreStarted_ = false;
    pendingRestores_ = 0;
    // The reads this callback waits for will now be dropped, so it runs here or not at all.
    // exchange() empties the member first, so a callback that comes back into this code cannot run
    // twice.
    if (std::function<void()> done = std::exchange(restoreDone_, {}))
        done();
}

void PinManager::loadStore()
{
    restoreStarted_ = true;
    store_->load();
    if (const QString aside = store_->setAsideFolder(); !aside.isEmpty() && callbacks_.keptSetAside)
        callbacks_.keptSetAside(aside);
}

void PinManager::scheduleKeep()
{
    if (store_ && !closing_ && !keepTimer_.isActive())
        keepTimer_.start();
}

// Called on the pool thread; the queued call moves the merge to the thread this object lives on.
void PinManager::postMerge()
{
    QMetaObject::invokeMethod(
        this, [this] { mergeKeptWork(); }, Qt::QueuedConnection);
}

// Works once per store and has to come before the first keepNow(), which loads the store itself
// and sets restoreStarted_; after that this just runs done. Otherwise done runs when the last kept
// pin has been dealt with, readable or not.
void PinManager::restoreKept(std::function<void()> done)
{
    if (!store_ || restoreStarted_) {
        if (done)
            done();
        return;
    }
    loadStore();
    if (store_->items().empty()) {
        if (done)
            done();
        return;
    }
    restoreDone_ = std::move(done);
    pendingRestores_ = int(store_->items().size());
    for (const pinkeep::Item& item : store_->items()) {
        // The job holds its own copy of the item and a share of the queue, so it touches neither
        // the store nor the pins.
        pool_.start(
            [this, work = keptWork_, item, generation = storeGeneration_] {
                KeptRead read{item, pinkeep::readFiles(item.files), generation};
                {
                    const std::lock_guard lock(work->mutex);
                    work->read.push_back(std::move(read));
                }
                postMerge();
            },
            0);
    }
}

void PinManager::keepNow()
{
    if (!store_ || closing_)
        return;
    if (!restoreStarted_)
        loadStore();
    for (const auto& owned : pins_) {
        PinWindow* p = owned.get();
        if (!p->hasWindow())
            continue;
        KeptRef& ref = keptIds_[p];
        const pinkeep::State state = stateOf(p);
        if (ref.id != 0)
            store_->change(ref.id, state);
        else
            ref.id = store_->add(state, p->pictureSize(), QDateTime::currentMSecsSinceEpoch());
        // Skips a pin whose write is still under way, one the store gave no id, and one whose
        // files already match its revision and translation. State such as position was updated
        // above in any case, without writing the picture.
        if (ref.writing || ref.id == 0 || (p->revision() == ref.version && p->hasTranslation() == ref.translated))
            continue;
        pinkeep::Content content;
        // The stored bytes are taken when present and no translation is showing; otherwise the
        // untranslated picture is used, so the original is what gets kept as the main picture.
        if (!p->translationShown() && !p->pngBytes().isEmpty())
            content.pictureBytes = p->pngBytes();
        else
            content.picture = p->untranslatedPicture();
        if (content.picture.isNull() && content.pictureBytes.isEmpty())
            continue;
        content.translated = p->translatedPicture();
        content.project = p->project();
        content.text = p->text();
        content.words = p->translatedText();
        // The revision is noted before the write starts. If revision 5 is being written and the
        // pin moves on to 6, the merge sees the difference and asks for another pass.
        ref.version = p->revision();
        ref.translated = p->hasTranslation();
        ref.writing = true;
        KeptWrite job{p, ref.id, store_->fileNames(ref.id, content), p->pictureSize(), false, 0, storeGeneration_};
        pool_.start([this, work = keptWork_, job = std::move(job), content = std::move(content)]() mutable {
            job.ok = pinkeep::writeFiles(job.files, content, &job.error);
            {
                const std::lock_guard lock(work->mutex);
                work->written.push_back(std::move(job));
            }
            postMerge();
        });
    }
    if (!store_->save())
        keepFailed(store_->saveError());
}

// Reports the first failure and then stays quiet until a write succeeds and clears keepFailing_,
// so a full disk does not bring a message on every pass.
void PinManager::keepFailed(unsigned error)
{
    if (closing_ || std::exchange(keepFailing_, true))
        return;
    if (callbacks_.keepFailed)
        callbacks_.keepFailed(store_ ? store_->folder() : QString(), error);
}

void PinManager::mergeKeptWork()
{
    if (!keptWork_)
        return;
    std::vector<KeptWrite> written;
    std::vector<KeptRead> read;
    {
        // Holds the lock just for the swap; the work below runs callbacks and must not keep the
        // pool thread waiting.
        const std::lock_guard lock(keptWork_->mutex);
        written.swap(keptWork_->written);
        read.swap(keptWork_->read);
    }
    bool again = false;
    for (const KeptWrite& write : written) {
        const bool current = store_ && write.generation == storeGeneration_;
        const auto it = current ? keptIds_.find(write.pin) : keptIds_.end();
        // The pin may have closed meanwhile and a new one may sit at its address, so the id has to
        // match as well.
        const bool same = it != keptIds_.end() && it->second.id == write.id;
        if (same)
            it->second.writing = false;
        if (!current) {
            // Keeping was switched off, or went to a store of its own, meanwhile.
            if (store_ && QFileInfo(write.files.picture).path() == store_->folder())
                store_->discardFiles(write.files);
            else
                pinkeep::Store(QFileInfo(write.files.picture).path()).discardFiles(write.files);
        } else if (write.ok) {
            store_->updateFiles(write.id, write.files, write.size);
            if (store_->isDirty())
                keepFailed(store_->saveError());
            else
                keepFailing_ = false;
            if (same && contains(write.pin) && write.pin->revision() != it->second.version)
                again = true;
        } else {
            qWarning().noquote() << "Screen capture: a pin's picture could not be kept in" << store_->folder();
            store_->discardFiles(write.files);
            // The next pass writes the picture again.
            if (same)
                it->second.version = -1;
            keepFailed(write.error);
        }
    }
    // While closing, finished writes are still recorded above, but reads are dropped, since no new
    // windows should appear then.
    if (!closing_) {
        for (const KeptRead& r : read) {
            // Reads of an earlier store are not counted, because startStore() has already reset
            // the pending number.
            if (r.generation != storeGeneration_)
                continue;
            restoreOne(r.item, r.content);
            if (--pendingRestores_ == 0) {
                applyGroups();
                if (std::function<void()> done = std::exchange(restoreDone_, {}))
                    done();
            }
        }
    }
    if (again && store_ && !closing_ && !keepTimer_.isActive())
        keepTimer_.start();
}

void PinManager::restoreOne(const pinkeep::Item& item, const pinkeep::Content& content)
{
    // The record may have been removed between the read and this call.
    if (!store_ || !store_->find(item.id))
        return;
    if (content.picture.isNull()) {
        qWarning().noquote() << "Screen capture: a kept pin's picture does not read, pin" << item.id;
        store_->remove(item.id);
        return;
    }
    // The kept size is unzoomed: 800 by 600 at zoom 0.5 gives 400 by 300. A side that rounds to 0
    // is raised to 1, so the rectangle to be placed is not empty.
    const QSize size(std::max(1, int(std::lround(item.size.width() * item.state.zoom))),
        std::max(1, int(std::lround(item.size.height() * item.state.zoom))));
    const QPoint position = pinkeep::placeRestored(QRect(item.state.pos, size), workAreas());
    PinWindow* made
        = add(content.picture, position, item.state.screenshot, content.project, std::nullopt, {}, false, item.state);
    if (!made) {
        store_->remove(item.id);
        return;
    }
    if (!content.text.isEmpty())
        made->setText(content.text);
    if (!item.state.source.isEmpty())
        made->setSource(item.state.source);
    const bool translated
        = !content.translated.isNull() && made->setTranslated(content.translated, content.words, made->revision());
    // The translation is set in any case so that it stays available, then switched away from if
    // the original was showing when the pin was kept.
    if (translated && !item.state.translationShown)
        made->toggleTranslated();
    if (item.state.form != 0) {
        made->collapse(item.state.form);
        if (item.state.form == 2)
            made->placeEdgeTab(item.state.tab);
    }
    if (item.state.clickThrough)
        made->setClickThrough(true);
    // Noted after the setters above, so the revision includes their changes and the next pass does
    // not write the same files again. The id also keeps that pass from adding the pin a second
    // time.
    keptIds_[made] = KeptRef{item.id, made->revision(), translated, false};
    // Both kinds of hiding are applied before setShown(), so a pin of a hidden group does not
    // flash up.
    made->setGroupHidden(!groups_.isShown(made->group()));
    made->setAllHidden(allHidden_);
    made->setShown(true);
    updateWatcher();
}

} // namespace qx::capture
