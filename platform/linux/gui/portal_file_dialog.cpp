#include "platform/linux/gui/portal_file_dialog.h"

#include "platform/linux/gui/dialog_stacking.h"
#include "platform/linux/portal_names.h"
#include "platform/linux/session_bus_address.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <QWindow>

#include <memory>

namespace {

constexpr char chooserInterface[] = "org.freedesktop.portal.FileChooser";
constexpr char requestInterface[] = "org.freedesktop.portal.Request";
// Answers to calls (not the dialog, whose answer is the Response signal) come within this.
constexpr int callTimeoutMs = 5000;
// A folder is asked with OpenFile's "directory" option, from version 3 on.
constexpr uint folderVersion = 3;
// The desktop's dialog asked again for a name the suffix completed at most so often.
constexpr int rounds = 4;

// One glob pattern of a filter: kind 0.
struct Pattern {
    uint kind = 0;
    QString text;
};
// A filter: its name and patterns, D-Bus (sa(us)).
struct Filter {
    QString name;
    QList<Pattern> patterns;
};

QDBusArgument& operator<<(QDBusArgument& argument, const Pattern& pattern)
{
    argument.beginStructure();
    argument << pattern.kind << pattern.text;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Pattern& pattern)
{
    argument.beginStructure();
    argument >> pattern.kind >> pattern.text;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const Filter& filter)
{
    argument.beginStructure();
    argument << filter.name << filter.patterns;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, Filter& filter)
{
    argument.beginStructure();
    argument >> filter.name >> filter.patterns;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(Pattern)
Q_DECLARE_METATYPE(Filter)

namespace qx::platform {

namespace {

void registerTypes()
{
    [[maybe_unused]] static const bool registered = [] {
        qDBusRegisterMetaType<Pattern>();
        qDBusRegisterMetaType<QList<Pattern>>();
        qDBusRegisterMetaType<Filter>();
        qDBusRegisterMetaType<QList<Filter>>();
        return true;
    }();
}

Filter portalFilter(const FileDialogRequest::Filter& filter)
{
    Filter made{filter.name, {}};
    for (const QString& pattern : filter.patterns)
        made.patterns.append({0, pattern});
    return made;
}

// A folder as the portal takes it: its bytes, NUL-terminated.
QByteArray folderBytes(const QString& folder)
{
    return QFile::encodeName(folder) + '\0';
}

// The suffix a filter's first pattern gives ("*.png": "png"); empty for none.
QString suffixOf(const Filter& filter)
{
    if (filter.patterns.isEmpty() || !filter.patterns.front().text.startsWith(QLatin1String("*.")))
        return {};
    const QString suffix = filter.patterns.front().text.mid(2);
    return suffix.contains(u'*') ? QString() : suffix;
}

// One request to the portal and the wait for its answer.
class PortalRequest : public QObject {
    Q_OBJECT

public:
    PortalRequest(QDBusConnection bus, QEventLoop& loop)
        : bus_(std::move(bus))
        , loop_(loop)
    {
    }

    // Runs the method with the options; the outcome and, when chosen, the results.
    PortalPick::Outcome run(
        const QString& method, const QString& parent, const QString& title, QVariantMap options, QVariantMap* results)
    {
        static uint requests = 0;
        const QString token = QStringLiteral("quillet%1").arg(++requests);
        options.insert(QStringLiteral("handle_token"), token);
        QString sender = bus_.baseService().mid(1);
        sender.replace(u'.', u'_');
        // Heard before the call, so that an answer right after it is not missed.
        listen(
            QStringLiteral("%1/request/%2/%3").arg(QLatin1String(qx::platform::detail::portal::object), sender, token));

        QDBusMessage call = QDBusMessage::createMethodCall(QLatin1String(qx::platform::detail::portal::service),
            QLatin1String(qx::platform::detail::portal::object), QLatin1String(chooserInterface), method);
        call << parent << title << options;
        auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, callTimeoutMs), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* done) {
            done->deleteLater();
            const QDBusPendingReply<QDBusObjectPath> reply = *done;
            if (reply.isError()) {
                qWarning("file dialog: the portal refused the dialog (%s)", qPrintable(reply.error().name()));
                finish(PortalPick::Unavailable);
            } else if (reply.value().path() != handle_) {
                listen(reply.value().path()); // an older portal's own handle
            }
        });
        const QMetaObject::Connection quitting
            = connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] {
                  close();
                  finish(PortalPick::Cancelled);
              });
        loop_.exec();
        disconnect(quitting);
        if (results)
            *results = results_;
        return outcome_;
    }

private slots:
    void response(uint code, const QVariantMap& results)
    {
        results_ = results;
        // 1: cancelled by the person; 2: the dialog ended another way (it could not be shown).
        finish(code == 0 ? PortalPick::Chosen : code == 1 ? PortalPick::Cancelled : PortalPick::Unavailable);
        if (code > 1)
            qWarning("file dialog: the portal's dialog ended without an answer (%u)", code);
    }

private:
    void listen(const QString& handle)
    {
        if (!handle_.isEmpty())
            bus_.disconnect(QLatin1String(qx::platform::detail::portal::service), handle_,
                QLatin1String(requestInterface), QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
        handle_ = handle;
        bus_.connect(QLatin1String(qx::platform::detail::portal::service), handle_, QLatin1String(requestInterface),
            QStringLiteral("Response"), this, SLOT(response(uint, QVariantMap)));
    }

    void close()
    {
        if (!handle_.isEmpty())
            bus_.asyncCall(QDBusMessage::createMethodCall(QLatin1String(qx::platform::detail::portal::service), handle_,
                QLatin1String(requestInterface), QStringLiteral("Close")));
    }

    void finish(PortalPick::Outcome outcome)
    {
        if (done_)
            return;
        done_ = true;
        outcome_ = outcome;
        loop_.quit();
    }

    QDBusConnection bus_;
    QEventLoop& loop_;
    QString handle_;
    QVariantMap results_;
    PortalPick::Outcome outcome_ = PortalPick::Unavailable;
    bool done_ = false;
};

// The file chooser's interface version; 0 when no portal offers one.
uint chooserVersion(const QDBusConnection& bus)
{
    QDBusConnectionInterface* names = bus.interface();
    if (!names
        || (!names->isServiceRegistered(QLatin1String(qx::platform::detail::portal::service))
            && !names->activatableServiceNames().value().contains(
                QLatin1String(qx::platform::detail::portal::service))))
        return 0;
    QDBusMessage get = QDBusMessage::createMethodCall(QLatin1String(qx::platform::detail::portal::service),
        QLatin1String(qx::platform::detail::portal::object), QStringLiteral("org.freedesktop.DBus.Properties"),
        QStringLiteral("Get"));
    get << QLatin1String(chooserInterface) << QStringLiteral("version");
    // Waited for in a loop of its own, so that the GUI keeps going while a portal starts.
    QEventLoop loop;
    QDBusPendingCallWatcher watcher(bus.asyncCall(get, callTimeoutMs));
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
    const QDBusPendingReply<QDBusVariant> reply = watcher;
    return reply.isError() ? 0 : reply.value().variant().toUInt();
}

} // namespace

PortalPick pickThroughPortal(const FileDialogRequest& request)
{
    // Without a session bus none is launched: the widget dialog serves.
    if (detail::sessionBusAddress().empty())
        return {};
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return {};
    const uint version = chooserVersion(bus);
    const bool save = request.mode == FileDialogRequest::SaveFile;
    if (version == 0 || (!save && version < folderVersion))
        return {};
    registerTypes();

    QString parent;
    WindowId owner = 0;
    if (request.owner) {
        owner = WindowId(request.owner->winId());
        parent = QStringLiteral("x11:%1").arg(owner, 0, 16);
    }
    QString folder = !request.startFolder.isEmpty() && QFileInfo(request.startFolder).isDir() ? request.startFolder
                                                                                              : QDir::homePath();
    QString name = request.fileName;
    QList<Filter> filters;
    for (const FileDialogRequest::Filter& filter : request.filters)
        filters.append(portalFilter(filter));

    for (int round = 0; round < rounds; ++round) {
        QVariantMap options{{QStringLiteral("modal"), true}, {QStringLiteral("current_folder"), folderBytes(folder)}};
        if (save) {
            if (!name.isEmpty())
                options.insert(QStringLiteral("current_name"), name);
            if (!filters.isEmpty()) {
                options.insert(QStringLiteral("filters"), QVariant::fromValue(filters));
                options.insert(QStringLiteral("current_filter"),
                    QVariant::fromValue(filters[std::clamp(request.filterIndex, 0, int(filters.size()) - 1)]));
            }
        } else {
            options.insert(QStringLiteral("directory"), true);
        }
        QEventLoop loop;
        PortalRequest asked(bus, loop);
        // The desktop's dialog, another program's window, stands over ours as one of ours would.
        const std::unique_ptr<DialogStacking> stacking = owner ? std::make_unique<DialogStacking>(owner) : nullptr;
        QVariantMap results;
        const PortalPick::Outcome outcome = asked.run(
            save ? QStringLiteral("SaveFile") : QStringLiteral("OpenFile"), parent, request.title, options, &results);
        if (outcome != PortalPick::Chosen)
            return {outcome, {}};

        const QStringList uris = results.value(QStringLiteral("uris")).toStringList();
        const QUrl chosen = uris.isEmpty() ? QUrl() : QUrl(uris.front());
        if (!chosen.isLocalFile()) {
            qWarning("file dialog: the portal chose no local file");
            return {PortalPick::Cancelled, {}};
        }
        const QString path = QDir::cleanPath(chosen.toLocalFile());
        if (!save || !QFileInfo(path).suffix().isEmpty())
            return {PortalPick::Chosen, path};
        // A name without a suffix takes the chosen type's; one that names a file
        // already there goes back to the dialog, which asks before replacing it.
        QString suffix = request.defaultSuffix;
        if (results.contains(QStringLiteral("current_filter"))) {
            Filter picked;
            results.value(QStringLiteral("current_filter")).value<QDBusArgument>() >> picked;
            if (const QString own = suffixOf(picked); !own.isEmpty())
                suffix = own;
        }
        if (suffix.isEmpty())
            return {PortalPick::Chosen, path};
        const QString completed = path + u'.' + suffix;
        if (!QFileInfo::exists(completed))
            return {PortalPick::Chosen, completed};
        folder = QFileInfo(completed).absolutePath();
        name = QFileInfo(completed).fileName();
    }
    return {PortalPick::Cancelled, {}};
}

} // namespace qx::platform

#include "portal_file_dialog.moc"
