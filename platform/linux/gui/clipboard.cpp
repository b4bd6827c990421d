/*
 * Reads the clipboard into snapshots, puts file lists on it, and numbers its changes so that
 * callers can tell whether it moved on. A read goes one of two ways: through QClipboard on the GUI
 * thread, for the Null back end, for callers already on that thread and when no X reader can be
 * had, or else through an X connection of its own on the calling thread. Both ways take the change
 * number first and the data after it. The X connections are shared by all callers, each behind a
 * mutex.
 */
#include "qx/platform/clipboard.h"
#include "../../null/gui/clipboard_changes.h"
#include "../x11/display_connection.h"
#include "selection_reader.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QThread>
#include <QUrl>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

namespace qx::platform {

namespace {

// Counts XFixes selection-owner events of CLIPBOARD on a connection of its own.
class OwnerChanges {
public:
    // Each early return leaves `notify_` and `count_` at 0, so a count of 0 means that changes are
    // not watched; once the subscription stands, counting starts at 1.
    OwnerChanges()
    {
        if (!std::getenv("DISPLAY"))
            return;
        int screenNumber = 0;
        c_ = x11::connect(&screenNumber);
        if (!c_)
            return;
        auto screens = xcb_setup_roots_iterator(xcb_get_setup(c_));
        // The iterator starts at screen 0, so screen number 1 takes one step; running out of
        // screens ends in `rem` 0.
        for (int i = 0; i < screenNumber && screens.rem; ++i)
            xcb_screen_next(&screens);
        if (!screens.rem)
            return;
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c_, &xcb_xfixes_id);
        if (!extension || !extension->present)
            return;
        // XFixes wants a client to announce its version before any other request; the reply itself
        // is not needed, only freed.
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
        // The check waits for the server's verdict, so a refused subscription leaves the count at
        // 0 instead of a 1 that would never move.
        if (xcb_generic_error_t* error = xcb_request_check(c_, selected)) {
            std::free(error);
            return;
        }
        // The server assigns extension event codes at run time, hence the offset from
        // `first_event`.
        notify_ = extension->first_event + XCB_XFIXES_SELECTION_NOTIFY;
        count_ = 1;
    }

    // A round trip first: every owner change the server made before it is then
    // among the connection's events, so a change another program just made counts.
    std::uint32_t count()
    {
        std::lock_guard lock(mutex_);
        // After the connection breaks, the last count is returned again and again.
        if (!notify_ || xcb_connection_has_error(c_))
            return count_;
        x11::roundTrip(c_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(c_)) {
            // The top bit only marks events sent by another client and is masked off before
            // comparing.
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
    // Waiting for the call lets `work` capture the caller's locals by reference. On the
    // application's own thread the same wait would deadlock, which is why that case runs directly
    // above.
    return QMetaObject::invokeMethod(application, std::forward<Work>(work), Qt::BlockingQueuedConnection);
}

} // namespace

std::uint32_t clipboardSequenceNumber()
{
    if (nullBackend())
        return null::clipboardChanges();
    // Made on the first call, from whichever thread comes first, and kept until exit: the count
    // needs one connection that goes on listening.
    static OwnerChanges changes;
    return changes.count();
}

namespace {

QStringList localFiles(const QList<QUrl>& urls)
{
    QStringList files;
    for (const QUrl& url : urls) {
        if (url.isLocalFile())
            files.append(url.toLocalFile());
    }
    return files;
}

// Whether the text takes more than `limit` bytes as UTF-8, counted on the
// text itself: a copy of a text past the limit would cost as much again.
bool utf8LongerThan(QStringView text, qint64 limit)
{
    // A UTF-16 unit takes at least one byte and at most three, so only lengths in between need
    // counting: with a limit of 10, 11 units are too long, 3 units fit with at most 9 bytes, and 4
    // to 10 units are counted.
    if (text.size() > limit)
        return true;
    if (text.size() * 3 <= limit)
        return false;
    qint64 bytes = 0;
    for (qsizetype i = 0; i < text.size() && bytes <= limit; ++i) {
        const char16_t unit = text[i].unicode();
        if (unit < 0x80)
            bytes += 1;
        else if (unit < 0x800)
            bytes += 2;
        else if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            // A surrogate pair is one character of 4 bytes in two units, so the low half is
            // skipped; a surrogate without its partner counts as 3.
            bytes += 4;
            ++i;
        } else
            bytes += 3;
    }
    return bytes > limit;
}

// Through the application's QClipboard on its thread: the Null back end's
// clipboard, and the application's own data on the GUI thread.
std::optional<ClipboardSnapshot> readThroughQt(const QStringList& formatNames, qint64 maxBytes)
{
    ClipboardSnapshot snapshot;
    const bool read = onGuiThread([&] {
        // Taken before the data: a change during the read leaves an older number in the snapshot,
        // so a later comparison sees the difference.
        snapshot.sequence = clipboardSequenceNumber();
        const QMimeData* data = QGuiApplication::clipboard()->mimeData(QClipboard::Clipboard);
        const QStringList offered = data ? data->formats() : QStringList();
        for (const QString& name : formatNames) {
            ClipboardFormat format{name, offered.contains(name), false, {}};
            if (format.offered) {
                QByteArray bytes = data->data(name);
                // Exactly `maxBytes` still fits; past it, the format stays marked as offered but
                // carries no bytes.
                format.tooBig = bytes.size() > maxBytes;
                if (!format.tooBig)
                    format.bytes = std::move(bytes);
            }
            snapshot.formats.append(std::move(format));
        }
        if (!data)
            return;
        // The Null back end's clipboard is this process's own data, whole
        // already: no size is announced before it, and the text is shared,
        // not copied, until it is kept.
        if (data->hasText()) {
            QString text = data->text();
            snapshot.textTooBig = utf8LongerThan(text, maxBytes);
            if (!snapshot.textTooBig)
                snapshot.text = std::move(text);
        }
        snapshot.files = localFiles(data->urls());
    });
    if (!read)
        return std::nullopt;
    return snapshot;
}

// The text targets in the order of preference, the last one Latin-1.
constexpr const char* textTargets[] = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain", "STRING"};

// Through a connection of its own, on the calling thread: nothing waits on
// the GUI thread, which answers for the application's own copies meanwhile.
std::optional<ClipboardSnapshot> readThroughX(
    x11::SelectionReader& reader, const QStringList& formatNames, qint64 maxBytes, std::chrono::milliseconds timeout)
{
    using Reader = x11::SelectionReader;
    // One deadline covers all transfers together, however many formats are asked for.
    const Reader::Deadline deadline = std::chrono::steady_clock::now() + timeout;
    ClipboardSnapshot snapshot;
    snapshot.sequence = clipboardSequenceNumber();
    std::vector<xcb_atom_t> offered;
    // No owner means an empty clipboard, a valid answer with nothing offered; an owner that does
    // not list its targets fails the read.
    if (reader.hasOwner()) {
        std::optional<std::vector<xcb_atom_t>> targets = reader.targets(deadline);
        if (!targets)
            return std::nullopt;
        offered = std::move(*targets);
    }
    const auto isOffered = [&](xcb_atom_t atom) {
        return atom != XCB_ATOM_NONE && std::find(offered.begin(), offered.end(), atom) != offered.end();
    };
    // Each target is transferred once, however many names ask for it.
    std::map<xcb_atom_t, Reader::Value> values;
    bool unanswered = false;
    // After one transfer goes unanswered, further targets get an empty value without being asked
    // for, and the whole read fails at the end. The returned reference stays good because map
    // entries do not move when others are added.
    const auto valueOf = [&](xcb_atom_t atom) -> const Reader::Value& {
        auto [at, added] = values.try_emplace(atom);
        if (added && !unanswered) {
            at->second = reader.read(atom, maxBytes, deadline);
            unanswered = at->second.outcome == Reader::Outcome::NoAnswer;
        }
        return at->second;
    };
    const auto firstText = [&]() -> xcb_atom_t {
        for (const char* name : textTargets)
            if (const xcb_atom_t atom = reader.atom(name); isOffered(atom))
                return atom;
        return XCB_ATOM_NONE;
    };

    for (const QString& name : formatNames) {
        // "text/plain" stands for whichever text target comes first: an owner offering only
        // UTF8_STRING still counts as offering it. Other names must match exactly.
        const xcb_atom_t atom
            = name == QLatin1String("text/plain") ? firstText() : reader.atom(name.toUtf8().constData());
        ClipboardFormat format{name, isOffered(atom), false, {}};
        if (format.offered) {
            const Reader::Value& value = valueOf(atom);
            format.tooBig = value.outcome == Reader::Outcome::TooBig;
            format.bytes = value.bytes;
        }
        snapshot.formats.append(std::move(format));
    }
    if (const xcb_atom_t text = firstText(); text != XCB_ATOM_NONE) {
        const Reader::Value& value = valueOf(text);
        snapshot.textTooBig = value.outcome == Reader::Outcome::TooBig;
        snapshot.text = text == XCB_ATOM_STRING ? QString::fromLatin1(value.bytes) : QString::fromUtf8(value.bytes);
    }
    if (const xcb_atom_t uris = reader.atom("text/uri-list"); isOffered(uris)) {
        QList<QUrl> urls;
        for (const QByteArray& line : valueOf(uris).bytes.split('\n')) {
            const QByteArray entry = line.trimmed();
            if (!entry.isEmpty() && !entry.startsWith('#'))
                urls.append(QUrl::fromEncoded(entry));
        }
        snapshot.files = localFiles(urls);
    }
    if (unanswered)
        return std::nullopt;
    return snapshot;
}

} // namespace

std::optional<ClipboardSnapshot> readClipboard(
    const QStringList& formatNames, qint64 maxBytes, std::chrono::milliseconds timeout)
{
    QCoreApplication* application = QCoreApplication::instance();
    // The GUI thread must not wait on the X way: if the application itself owns the clipboard,
    // that same thread has to answer the request.
    const bool guiThread = application && QThread::currentThread() == application->thread();
    if (nullBackend() || guiThread)
        return readThroughQt(formatNames, maxBytes);
    static std::mutex mutex;
    static std::unique_ptr<x11::SelectionReader> reader;
    // Held for the whole read, since the reader and its connection serve one transfer at a time;
    // the timeout starts only after the lock is taken.
    std::lock_guard lock(mutex);
    if (!reader || reader->broken())
        reader = x11::SelectionReader::connect();
    // `timeout` has no effect on this way.
    if (!reader)
        return readThroughQt(formatNames, maxBytes);
    return readThroughX(*reader, formatNames, maxBytes, timeout);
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
        // The clipboard takes ownership of the data, hence the release.
        QGuiApplication::clipboard()->setMimeData(data.release(), QClipboard::Clipboard);
    });
}

} // namespace qx::platform
