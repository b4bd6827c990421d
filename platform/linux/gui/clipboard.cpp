#include "qx/platform/clipboard.h"
#include "../../null/gui/clipboard_changes.h"
#include "../x11/display_connection.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

namespace qx::platform {

namespace {

// Counts XFixes selection-owner events of CLIPBOARD on a connection of its own.
class OwnerChanges {
public:
    OwnerChanges()
    {
        if (!std::getenv("DISPLAY"))
            return;
        int screenNumber = 0;
        c_ = x11::connect(&screenNumber);
        if (!c_)
            return;
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_xfixes_id);
        if (!extension || !extension->present)
            return;
        std::free(xcb_xfixes_query_version_reply(c_, xcb_xfixes_query_version(c_, 5, 0), nullptr));
        auto* atom = xcb_intern_atom_reply(c_, xcb_intern_atom(c_, 0, 9, "CLIPBOARD"), nullptr);
        if (!atom)
            return;
        const xcb_atom_t clipboard = atom->atom;
        std::free(atom);
        xcb_void_cookie_t selected = xcb_xfixes_select_selection_input_checked(c_, screens.data->root, clipboard,
            XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY
                | XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
        if (xcb_generic_error_t* error = xcb_request_check(c_, selected)) {
            std::free(error);
            return;
        }
        notify_ = extension->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        count_ = 1;
    }

    // A round trip first: every owner change the server made before it is then
    // among the connection's events, so a change another program just made counts.
    std::uint32_t count()
    {
        std::lock_guard lock(mutex_);
        if (!notify_ || xcb_connection_has_error(c_))
            return count_;
        x11::roundTrip(c_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            if ((event->response_type & 0x7f) == notify_)
                ++count_;
            std::free(event);
        }
        return count_;
    }

private:
    std::mutex mutex_;
    xcb_connection_t* c_ = nullptr;
    uint8_t notify_ = 0;
    std::uint32_t count_ = 0;
};

// Runs `work` on the application's thread: directly there, else queued and waited for.
template <typename Work> bool onGuiThread(Work&& work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!qobject_cast<QGuiApplication*>(application))
        return false;
    if (QThread::currentThread() == application->thread()) {
        work();
        return true;
    }
    return QMetaObject::invokeMethod(application, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

} // namespace

std::uint32_t clipboardSequenceNumber()
{
    if (nullBackend())
        return null::clipboardChanges();
    static OwnerChanges changes;
    return changes.count();
}

std::optional<ClipboardSnapshot> readClipboard(const QStringList& formatNames, qint64 maxBytes)
{
    ClipboardSnapshot snapshot;
    const bool read = onGuiThread([&] {
        snapshot.sequence = clipboardSequenceNumber();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        const QStringList offered = data ? data->formats() : QStringList();
        for (const QString& name : formatNames) {
            ClipboardFormat format{name, offered.contains(name), {}};
            if (format.offered) {
                QByteArray bytes = data->data(name);
                if (!bytes.isEmpty() && bytes.size() <= maxBytes)
                    format.bytes = std::move(bytes);
            }
            snapshot.formats.append(std::move(format));
        }
        if (!data)
            return;
        if (data->hasText())
            snapshot.text = data->text();
        for (const QUrl& url : data->urls()) {
            if (url.isLocalFile())
                snapshot.files.append(url.toLocalFile());
        }
    });
    if (!read)
        return std::nullopt;
    return snapshot;
}

bool setClipboardFiles(const QStringList& paths)
{
    return onGuiThread([&] {
        auto data = std::make_unique<QMimeData>();
        QList<QUrl> urls;
        QByteArray copied("copy");
        for (const QString& path : paths) {
            const QUrl url = QUrl::fromLocalFile(path);
            urls.append(url);
            copied += '\n' + url.toEncoded();
        }
        data->setUrls(urls);
        data->setData(QStringLiteral("x-special/gnome-copied-files"), copied);
        QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
    });
}

} // namespace qx::platform
