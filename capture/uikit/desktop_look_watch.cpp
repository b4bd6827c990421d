#include "capture/uikit/desktop_look_watch.h"

#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry_watch.h"
#include "qx/platform/window_style.h"

#include <QtCore/QSocketNotifier>

namespace qx {

namespace {

constexpr const char* watchedKeys[] = {
    "Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
    "Software\\Microsoft\\Windows\\DWM",
};

constexpr int retryMs = 2000;

} // namespace

struct DesktopLookWatch::Key {
    const char* path = nullptr;
    std::unique_ptr<platform::RegistryWatch> watch;
    std::unique_ptr<QSocketNotifier> notifier;
};

DesktopLookWatch::DesktopLookWatch(QObject* parent)
    : QObject(parent)
{
    if (!platform::desktopSettingsStandIn()) {
        platform::ErrorCode error = platform::error::success;
        desktop_ = platform::DesktopLookWatch::open(&error);
        if (!desktop_) {
            qWarning("SystemTheme: not following the desktop's look (error %u)", error);
            return;
        }
        desktopNotifier_ = std::make_unique<QSocketNotifier>(desktop_->descriptor(), QSocketNotifier::Read);
        connect(desktopNotifier_.get(), &QSocketNotifier::activated, this, [this] {
            if (desktop_->takeChange())
                emit changed();
        });
        return;
    }
    for (const char* path : watchedKeys) {
        auto key = std::make_unique<Key>();
        key->path = path;
        keys_.push_back(std::move(key));
    }
    retry_.setInterval(retryMs);
    connect(&retry_, &QTimer::timeout, this, [this] {
        // A key that appeared since the last look already holds its values.
        if (openMissing())
            emit changed();
    });
    openMissing();
}

DesktopLookWatch::~DesktopLookWatch() = default;

bool DesktopLookWatch::openMissing()
{
    bool watching = false;
    bool opened = false;
    for (const std::unique_ptr<Key>& key : keys_) {
        if (!key->watch) {
            key->watch = platform::RegistryWatch::open(platform::RegistryHive::CurrentUser, key->path);
            if (!key->watch)
                continue;
            opened = true;
            key->notifier = std::make_unique<QSocketNotifier>(key->watch->descriptor(), QSocketNotifier::Read);
            Key* raw = key.get();
            connect(key->notifier.get(), &QSocketNotifier::activated, this, [this, raw] { take(*raw); });
        }
        watching = true;
    }
    // A watched key hears every change of the hive, a new key included; without one, look again now and then.
    if (watching)
        retry_.stop();
    else if (!retry_.isActive())
        retry_.start();
    return opened;
}

void DesktopLookWatch::take(Key& key)
{
    platform::ErrorCode error = platform::error::success;
    bool changedNow = key.watch->takeChange(&error);
    if (error == platform::error::fileNotFound) {
        // The hive's folder is gone: start over once it is back.
        key.notifier.reset();
        key.watch.reset();
    }
    // The hive changed: a key that was missing may exist now.
    changedNow = openMissing() || changedNow;
    if (changedNow)
        emit changed();
}

} // namespace qx
