#include "capture/shell/components_watch.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QSet>

namespace qx::captureplugin {

namespace {

// An installer writes a few components; a folder holding many more is not
// followed into past these.
constexpr int watchedComponents = 64;

// Changes closer together than this are one install step.
constexpr int settleMilliseconds = 100;

} // namespace

ComponentsWatch::ComponentsWatch(QObject* parent)
    : QObject(parent)
{
    settle_.setSingleShot(true);
    settle_.setInterval(settleMilliseconds);
    connect(&settle_, &QTimer::timeout, this, &ComponentsWatch::changed);
    // New folders and markers are watched before the change is told, so a
    // step that follows the one told is never missed.
    const auto changedHere = [this] {
        follow();
        settle_.start();
    };
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, changedHere);
    connect(&watcher_, &QFileSystemWatcher::fileChanged, this, changedHere);
}

void ComponentsWatch::watch(const QString& folder)
{
    folder_ = folder;
    follow();
}

void ComponentsWatch::follow()
{
    if (folder_.isEmpty())
        return;
    QStringList wanted{folder_};
    const QDir top(folder_);
    const QStringList components = top.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (qsizetype i = 0; i < components.size() && i < watchedComponents; ++i) {
        const QString component = top.filePath(components[i]);
        wanted.append(component);
        // The marker itself too: one made empty and filled after is a change.
        if (QFileInfo::exists(component + QStringLiteral("/.ready")))
            wanted.append(component + QStringLiteral("/.ready"));
    }
    const QStringList now = watcher_.directories() + watcher_.files();
    const QSet<QString> watched(now.begin(), now.end());
    const QSet<QString> kept(wanted.begin(), wanted.end());
    if (const QStringList gone = (watched - kept).values(); !gone.isEmpty())
        watcher_.removePaths(gone);
    if (const QStringList added = (kept - watched).values(); !added.isEmpty())
        watcher_.addPaths(added);
}

} // namespace qx::captureplugin
