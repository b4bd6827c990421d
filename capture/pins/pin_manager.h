#pragma once

// Every pinned picture of the capture plug-in and what concerns pins as a
// set: making pins, the hooks each pin calls, hiding, topmost and
// click-through for all pins, the Ctrl watcher, the groups that decide which
// pins are shown, and keeping pins on disk across restarts. The shell reaches
// in through the operations below and is reached only through Callbacks.

#include "capture/contracts/pin_manager_callbacks.h"
#include "capture/contracts/pin_target.h"
#include "capture/pins/pin_key_card.h"
#include "capture/pins/pin_window.h"
#include "capture/settings/pin_group.h"
#include "capture/stores/pin_keep_store.h"

#include <QElapsedTimer>
#include <QImage>
#include <QObject>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

namespace qx::capture {

class PinManager : public QObject, public PinTarget {
    Q_OBJECT

public:
    using Callbacks = PinManagerCallbacks;

    struct KeptRef {
        qint64 id = 0;
        int version = -1;
        bool translated = false;
        bool writing = false;
    };
    struct KeptWrite {
        PinWindow* pin = nullptr; // a key only
        qint64 id = 0;
        pinkeep::Files files;
        QSize size;
        bool ok = false;
        unsigned error = 0; // the Win32 number of a failed write
        int generation = 0; // of the store it was written for
    };
    struct KeptRead {
        pinkeep::Item item;
        pinkeep::Content content;
        int generation = 0;
    };
    struct KeptWork {
        std::mutex mutex;
        std::vector<KeptWrite> written;
        std::vector<KeptRead> read;
    };

    explicit PinManager(Callbacks callbacks, QObject* parent = nullptr);
    ~PinManager() override;

    PinWindow* pin(const QImage& picture, QPoint position, bool screenshot, const QByteArray& project,
        const QList<RedactLine>& lines = {}) override;
    PinWindow* pinFitted(const QImage& picture, QPoint position, QPoint anchor, bool screenshot, const QString& text,
        const QList<RedactLine>& lines = {});

    bool contains(const PinWindow* pin) const;
    // The pin behind a handle this manager gave out; null once it is gone.
    PinWindow* pinOf(const PinHandle* handle) const;
    bool hasPinFrom(const void* recentKey) const;
    bool allHidden() const { return allHidden_; }
    bool allTopmost() const;
    bool hasClickThroughPin() const;
    int countInGroup(const QString& id) const;
    const std::vector<std::unique_ptr<PinWindow>>& pins() const { return pins_; }

    void setHidden(bool hidden);
    void setTopmostAll(bool topmost);
    void releaseClickThrough();
    void setAutoOcr(bool on);
    void setDoubleClick(int action);
    void setFramed(bool framed);
    void setKeys(const CaptureKeys::Keys& keys);
    void setKeyCardShown(bool on);
    const PinKeyCard* keyCard() const { return keyCard_.get(); }
    void setMergeCopiedLines(bool on) { mergeCopiedLines_ = on; }
    void setKeepFolder(const QString& folder);
    void refreshLook();

    void closeAll();
    void closeOthers(PinWindow* keep);
    void closeCurrentGroup();

    void setGroups(const QString& json, const QString& currentKey);
    void selectGroup(const QString& id);
    void showAllGroups();
    std::optional<QString> nextGroup();
    void moveToGroup(PinWindow* pin, const QString& id);
    std::optional<PinGroups::Added> moveToNewGroup(const QString& name, PinWindow* pin, QString* error);
    bool renameGroup(const QString& id, const QString& name, QString* error);
    bool removeGroup(const QString& id);
    const PinGroups& groups() const { return groups_; }

    void restoreKept(std::function<void()> done);
    void keepNow();

    // The pin's popup menu at the point; the chosen entry is carried out.
    void contextMenu(PinWindow* pin, QPoint at);
    // The menu as it would show for the pin now.
    std::vector<qx::shell::MenuItem> menuItems(const PinWindow* pin) const;
    void runMenuChoice(PinWindow* pin, int id);

private:
    PinWindow* add(const QImage& picture, QPoint position, bool screenshot, const QByteArray& project,
        std::optional<QPoint> anchor, const QList<RedactLine>& lines, bool linesAllowAuto,
        const std::optional<pinkeep::State>& kept);
    PinWindow::Callbacks hooksFor();
    double scaleOf(const PinWindow* pin) const;
    void copyAllText(PinWindow* pin);
    void readPinText(PinWindow* pin);
    void hangPin(PinWindow* pin);
    void saveAsDialog(PinWindow* pin, bool pdf);

    void cardActivated(PinWindow* pin, bool active, bool otherIsOurs);
    void cardInput(PinWindow* pin, PinInput kind);
    void cardRequested(PinWindow* pin);
    void dismissCard(PinWindow* pin);
    void dismissCardNow();
    void cardPinClosed(PinWindow* pin);
    bool cardVisibleByRule() const { return cardMode_ == 1 || (cardMode_ == 0 && cardAutoShown_); }
    void updateKeyCard();
    void closeWhere(const std::function<bool(const PinWindow*)>& wanted);
    void onPinClosed(PinWindow* pin);
    void sweep();
    void showHiddenPins();
    void updateWatcher();
    void watchCtrl();
    void applyGroups();
    void groupsChangedNow();
    void startDeferredScan(PinWindow* pin);
    pinkeep::State stateOf(const PinWindow* pin) const;
    void startStore(std::unique_ptr<pinkeep::Store> store);
    void loadStore();
    void scheduleKeep();
    void mergeKeptWork();
    // Tells the shell once that pins are not kept, until something is kept again.
    void keepFailed(unsigned error);
    void restoreOne(const pinkeep::Item& item, const pinkeep::Content& content);
    void postMerge();

    Callbacks callbacks_;
    PinGroups groups_;
    std::vector<std::unique_ptr<PinWindow>> pins_;
    QTimer watchTimer_;
    bool allHidden_ = false;
    bool autoOcr_ = true;
    bool framed_ = true;
    bool mergeCopiedLines_ = false;
    int doubleClickAction_ = 0;
    CaptureKeys::Keys keys_;
    PinWindow* menuPin_ = nullptr;
    std::vector<std::unique_ptr<PinWindow>> removed_;
    std::unique_ptr<pinkeep::Store> store_;
    int storeGeneration_ = 0; // counts the stores kept in
    std::map<const PinWindow*, KeptRef> keptIds_;
    std::set<const PinWindow*> deferredScans_;
    QTimer keepTimer_;
    QThreadPool pool_;
    std::shared_ptr<KeptWork> keptWork_;
    std::function<void()> restoreDone_;
    int pendingRestores_ = 0;
    bool restoreStarted_ = false;
    bool closing_ = false;
    bool keepFailing_ = false; // told, and nothing kept since

    bool cardAllowed_ = true;
    bool cardActive_ = false;
    bool cardInputDown_ = false;
    bool cardAutoShown_ = false;
    bool cardDismissed_ = false;
    qint64 cardLastActivity_ = 0;
    qint64 cardShownAt_ = 0;
    int cardMode_ = 0; // 0 automatic, 1 shown on request, 2 hidden on request
    QTimer cardTimer_;
    QElapsedTimer cardClock_;
    PinWindow* activePin_ = nullptr;
    PinWindow* lastPin_ = nullptr;
    std::unique_ptr<PinKeyCard> keyCard_;
};

} // namespace qx::capture
