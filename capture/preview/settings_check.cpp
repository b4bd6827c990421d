/*
 * Drives a live capture settings window, shown off screen, and compares three places after a
 * change: the editor's options, what the control shows, and the ini file read back from a
 * temporary folder. runSettings builds the editor, frame and window, hands the window and editor
 * to SettingsCheck, calls run() and then savePictures(), and passes the joint result to finish().
 * Some steps emit a control's QML signal directly, while the toolbar editor is worked with mouse
 * messages. The steps share one window, one editor and one file, so their order matters and they
 * put back tabs, sizes and options that later steps rely on.
 */
#include "capture/preview/settings_check.h"

#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_window.h"
#include "capture/settings/capture_keys.h"
#include "capture/settings/capture_options.h"
#include "capture/settings/capture_settings.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/settings_pages.h"
#include "capture/uikit/window_frame.h"

#include <QtCore/QDebug>
#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtGui/QKeySequence>
#include <QtQml/QQmlComponent>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickImageProvider>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

// Qt's window-system entry for mouse input, the road of a real mouse message.
Q_GUI_EXPORT void qt_handleMouseEvent(QWindow* window, const QPointF& local, const QPointF& global,
    Qt::MouseButtons state, Qt::MouseButton button, QEvent::Type type, Qt::KeyboardModifiers mods, int timestamp);

namespace qx::captureplugin::preview {

namespace {

using capture::KeyAction;

QString okOrWrong(bool ok)
{
    return ok ? QStringLiteral("ok") : QStringLiteral("WRONG");
}

QString bit(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Packs key and modifiers into one number so that stored and expected keys compare with ==. Ctrl+S
// becomes 0x04000000 | 0x53 = 0x04000053.
int keyInt(QKeyCombination key)
{
    return key.toCombined();
}

// An unset key gives an empty string. PortableText keeps the form the same under every language,
// so keyBoxes can compare it with the literal "Ctrl+Shift+S".
QString keyText(QKeyCombination key)
{
    return capture::CaptureKeys::isNone(key) ? QString() : QKeySequence(key).toString(QKeySequence::PortableText);
}

// The key row a key box stands in: the nearest item at or above it with a "keyId".
QQuickItem* keyRowOf(QQuickItem* box)
{
    for (QQuickItem* item = box; item; item = item->parentItem())
        if (item->metaObject()->indexOfProperty("keyId") >= 0)
            return item;
    // Null means the box stands in no key row. keyBoxes tests for this before it presses anything,
    // because pressKeyBox would answer with an empty string, the same as for an accepted key.
    return nullptr;
}

// The window's base height, and the least width the check gives it: the
// window's own minimum width is larger where its tabs need more room.
constexpr int baseHeight = 640;
constexpr int leastWidth = 560;

int shownWidth(const QWindow* window, int wanted = leastWidth)
{
    // The fault: the window narrower than it can be, as a desktop never shows it.
    const int minimum = faultWanted("settings-below-minimum-width") ? leastWidth : window->minimumWidth();
    // The largest of the three wins: 720 wanted with a window minimum of 600 gives 720, with a
    // minimum of 800 gives 800. A wanted width of 0 therefore just falls back to the other two.
    return std::max({leastWidth, wanted, minimum});
}

// The application icon the title bar shows, as the plug-in run provides it.
class AppIconProvider : public QQuickImageProvider {
public:
    // The Image type makes the engine call requestImage rather than the pixmap or texture
    // variants.
    AppIconProvider()
        : QQuickImageProvider(QQuickImageProvider::Image)
    {
    }
    // The id is ignored, so whatever name the QML asks for gets the same application icon.
    QImage requestImage(const QString&, QSize* size, const QSize& requested) override
    {
        // The requested size is invalid when the QML image sets no sourceSize, hence the 16 by 16
        // default.
        const QSize wanted = requested.isValid() ? requested : QSize(16, 16);
        QImage image = QGuiApplication::windowIcon().pixmap(wanted).toImage();
        // Without a window icon the pixmap is null, and a null image would count as a failed load
        // in QML. A transparent one of the wanted size keeps the layout and the log quiet.
        if (image.isNull()) {
            image = QImage(wanted, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
        }
        *size = image.size();
        return image;
    }
};

// Borrows the window and the editor, so both must outlive it. The editor must have been opened on
// capture.ini in the isolated folder, because loadOptions reads that very file to see what was
// stored.
class SettingsCheck {
public:
    SettingsCheck(QQuickWindow* window, CaptureSettings& editor, QString isolated, QString output)
        : window_(window)
        , editor_(editor)
        , isolated_(std::move(isolated))
        , output_(std::move(output))
    {
    }

    bool run(bool pinImage);
    bool savePictures(bool groups, int width);

private:
    QQuickItem* object(const char* name) const { return findWindowItem(window_, name); }
    QQuickItem* below(const char* name) const { return findItem(window_->contentItem(), QString::fromLatin1(name)); }
    // Loads the options from the file on each call instead of asking the editor, so a value that
    // was changed in memory but not written shows up as a mismatch.
    CaptureOptions loadOptions() const { return CaptureOptions::load(isolated_ + QStringLiteral("/capture.ini")); }
    // The action's enum value is its index in the keys array.
    int readInt(KeyAction action) const { return keyInt(loadOptions().keys[static_cast<int>(action)]); }
    QString readString() const { return loadOptions().copyCaptureHotkey; }
    QString shotPath(const QString& name) const { return QDir(output_).filePath(name); }
    bool tabsWhole(const QString& picture) const;
    bool saveWindow(const QString& name) const;
    void backToBase() const;
    void settle4() const { settle(window_, 4); }
    // Changes one option the way a control would not: straight on the editor, followed by
    // commit(). An equal value returns early, so a step may restore an option without caring
    // whether it is already back.
    template <typename T> void setField(T CaptureOptions::*field, const T& value)
    {
        if (editor_.options.*field == value)
            return;
        editor_.options.*field = value;
        editor_.commit();
    }

    QPointF itemCenter(QQuickItem* item) const;
    void systemMouse(QEvent::Type type, QPointF point, Qt::MouseButtons held);
    void clickCenter(QQuickItem* item);
    void dragToolbarKey(QQuickItem* editorItem, const QString& id, QPointF target);
    bool checkSwitch(const char* name, int index, const char* property, const QVariant& expected,
        const std::function<QVariant(const CaptureOptions&)>& reader);
    QString pressKeyBox(QQuickItem* box, int key, int modifiers);
    void resizeForContent(int width);

    bool guardedKeys();
    bool switchRoundTrip(const char* name, bool CaptureOptions::*field, bool start, const QList<bool>& values);
    bool mergeLines();
    bool bubbleSeconds();
    bool segmentedChoices();
    bool recordingFolder();
    bool toolbarEditor();
    bool keyBoxes();
    bool copyCaptureHotkey();
    bool copyOnSelectNote(QQuickItem* options);
    bool lineAuto(QQuickItem* options);
    bool pinImageShortcut(bool combined);

    QQuickWindow* window_;
    CaptureSettings& editor_;
    const QString isolated_;
    const QString output_;
    // Timestamp for the made-up mouse events, in milliseconds. It is advanced by systemMouse
    // rather than taken from real time, so the gaps between clicks do not depend on the machine's
    // speed.
    int clock_ = 0;
};

QPointF SettingsCheck::itemCenter(QQuickItem* item) const
{
    const QPointF point = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    return {std::round(point.x()), std::round(point.y())};
}

// "held" is the button state after the event: left for a press and for a drag's moves, none for a
// release or a plain move.
void SettingsCheck::systemMouse(QEvent::Type type, QPointF point, Qt::MouseButtons held)
{
    // The long jump at a release keeps two clicks from merging into a double click. From 0, a
    // click moves at 16, presses at 32 and releases at 1032; the next press comes at 1064, more
    // than a second after the first.
    clock_ += type == QEvent::MouseButtonRelease ? 1000 : 16;
    // A move changes no button, so it names none, even while the left one is held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    qt_handleMouseEvent(window_, point, window_->mapToGlobal(point), held, button, type, Qt::NoModifier, clock_);
    QCoreApplication::processEvents();
}

// The move comes first so that the pointer is already over the item, with hover in place, when the
// press arrives.
void SettingsCheck::clickCenter(QQuickItem* item)
{
    const QPointF at = itemCenter(item);
    systemMouse(QEvent::MouseMove, at, Qt::NoButton);
    systemMouse(QEvent::MouseButtonPress, at, Qt::LeftButton);
    systemMouse(QEvent::MouseButtonRelease, at, Qt::NoButton);
}

// Presses on the key, travels to the target in eight moves with the button held, and releases
// there. A key that is not found sends no input at all; the caller notices because the order stays
// as it was.
void SettingsCheck::dragToolbarKey(QQuickItem* editorItem, const QString& id, QPointF target)
{
    QQuickItem* key = findItem(editorItem, QStringLiteral("captureToolbarEditorKey_") + id);
    if (!key)
        return;
    const QPointF start = itemCenter(key);
    systemMouse(QEvent::MouseMove, start, Qt::NoButton);
    systemMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    const QPointF delta = target - start;
    for (int u = 1; u <= 8; ++u) {
        // Each point is reckoned from the start, so rounding does not add up. For a distance of 45
        // the first moves land at 6 and 11 (5.625 and 11.25 rounded), the last at 45.
        const QPointF at = start + QPointF(std::round(delta.x() * u / 8), std::round(delta.y() * u / 8));
        systemMouse(QEvent::MouseMove, at, Qt::LeftButton);
        pump(15);
    }
    systemMouse(QEvent::MouseButtonRelease, target, Qt::NoButton);
    settle4();
    pump(250);
}

// Emits the control's "activated" signal with the index, then wants the expected value from the
// editor's property and from the file, and the index from the control's "current". Invoking the
// signal needs no pointer position, so it also works for a control whose tab is not showing.
bool SettingsCheck::checkSwitch(const char* name, int index, const char* property, const QVariant& expected,
    const std::function<QVariant(const CaptureOptions&)>& reader)
{
    QQuickItem* control = object(name);
    if (!control)
        return false;
    QMetaObject::invokeMethod(control, "activated", Q_ARG(int, index));
    settle4();
    const bool ok = editor_.property(property) == expected && reader(loadOptions()) == expected
        && control->property("current").toInt() == index;
    log(QStringLiteral("%1 -> %2: %3").arg(QLatin1String(name)).arg(index).arg(okOrWrong(ok)));
    return ok;
}

// Emits the box's key signal directly and returns the error text its row shows afterwards. An
// empty result means that the key raised no error.
QString SettingsCheck::pressKeyBox(QQuickItem* box, int key, int modifiers)
{
    QMetaObject::invokeMethod(box, "keyPressed", Q_ARG(int, key), Q_ARG(int, modifiers), Q_ARG(int, 0));
    settle4();
    QQuickItem* row = keyRowOf(box);
    return row ? row->property("error").toString() : QString();
}

// Each group tab's caption lies wholly inside the window, as the picture shows it.
bool SettingsCheck::tabsWhole(const QString& picture) const
{
    // Tabs that cannot be found count as a failure, otherwise a picture without them would pass.
    QQuickItem* tabs = object("captureGroupTabs");
    if (!tabs) {
        qWarning().noquote() << "capture settings: no group tabs in" << picture;
        return false;
    }
    QQuickItem* content = window_->contentItem();
    bool whole = true;
    // A std::function rather than a plain auto lambda, because the visitor calls itself for the
    // children.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* item) {
        const QString caption = item->property("text").toString();
        // The class is matched by name, which spares including Qt's private header for QQuickText.
        // isVisible() is also false under a hidden ancestor, so captions that are not drawn are
        // not judged.
        if (item->isVisible() && item->inherits("QQuickText") && !caption.isEmpty()) {
            const QRectF shown = item->mapRectToItem(content, QRectF(0, 0, item->width(), item->height()));
            // Only the left and right edges matter here. The "truncated" test catches a caption
            // that was elided to fit: its box lies inside the window, yet its text is cut.
            if (shown.left() < 0 || shown.right() > content->width() || item->property("truncated").toBool()) {
                qWarning().noquote() << QStringLiteral("capture settings: the tab \"%1\" is cut in %2 (%3 of %4 px)")
                                            .arg(caption, picture)
                                            .arg(std::ceil(shown.right()))
                                            .arg(content->width());
                // The walk goes on after a cut caption, so that one run names all of them.
                whole = false;
            }
        }
        for (QQuickItem* child : item->childItems())
            visit(child);
    };
    visit(tabs);
    return whole;
}

// Saves the window's picture; false also when a tab's caption is cut in it.
bool SettingsCheck::saveWindow(const QString& name) const
{
    const bool whole = tabsWhole(name);
    // saveShot stands left of the && so that the picture is written even when a caption is cut,
    // which is when it is most useful.
    return saveShot(window_, shotPath(name)) && whole;
}

// Only asks for the size. Callers settle afterwards, before anything reads the new layout.
void SettingsCheck::backToBase() const
{
    window_->resize(shownWidth(window_), baseHeight);
}

// Makes the window tall enough to show the whole scrolled page. The width is applied and settled
// first, because the content's height depends on how its text wraps at that width.
void SettingsCheck::resizeForContent(int width)
{
    window_->resize(width, baseHeight);
    settle4();
    if (QQuickItem* flick = object("captureSettingsFlick")) {
        const double content = flick->property("contentHeight").toDouble();
        // Window height less view height is the room taken by everything around the view. With a
        // window of 640, a view of 500 and content of 900, the new height is 900 + 140 = 1040.
        // Rounding up keeps the last partial pixel.
        window_->resize(width, int(std::ceil(content + window_->height() - flick->height())));
        settle4();
    }
}

// Sends the choices 1, 2 and 0, so the setting is left on 0. A mismatch does not end the loop: the
// later choices are still sent, only their comparison is skipped.
bool SettingsCheck::guardedKeys()
{
    QQuickItem* tabs = object("captureGuardedKeysTabs");
    bool ok = tabs != nullptr;
    if (tabs) {
        for (const int value : {1, 2, 0}) {
            QMetaObject::invokeMethod(tabs, "activated", Q_ARG(int, value));
            settle4();
            ok = ok && editor_.options.guardedKeys == value && loadOptions().guardedKeys == value
                && tabs->property("current").toInt() == value;
        }
    }
    if (!ok)
        qWarning("capture settings: the guarded keys' choice did not update the editor and isolated file");
    return ok;
}

// "start" is what the option and the switch must show before anything is toggled. Each value is
// then sent in turn and sought in editor, file and switch. Callers end the list with the start
// value, so the option is back where it began.
bool SettingsCheck::switchRoundTrip(
    const char* name, bool CaptureOptions::*field, bool start, const QList<bool>& values)
{
    QQuickItem* control = object(name);
    if (!control) {
        log(QStringLiteral("%1: not found").arg(QLatin1String(name)));
        return false;
    }
    bool ok = editor_.options.*field == start && control->property("checked").toBool() == start;
    for (const bool value : values) {
        QMetaObject::invokeMethod(control, "toggled", Q_ARG(bool, value));
        settle4();
        ok = ok && editor_.options.*field == value && loadOptions().*field == value
            && control->property("checked").toBool() == value;
    }
    log(QStringLiteral("%1: %2").arg(QLatin1String(name), okOrWrong(ok)));
    return ok;
}

bool SettingsCheck::mergeLines()
{
    QQuickItem* row = object("captureOcrMergeLinesSwitch");
    // The named item is the whole row; the signal has to go to the switch inside it.
    QQuickItem* control = row ? findItem(row, QStringLiteral("toggleRowSwitch")) : nullptr;
    if (!control) {
        log(QStringLiteral("captureOcrMergeLinesSwitch: not found"));
        return false;
    }
    bool ok = !editor_.options.ocrMergeLines && !control->property("checked").toBool();
    for (const bool value : {true, false}) {
        // Stops at the first mismatch, so no further toggles are sent once the switch has answered
        // wrongly.
        if (!ok)
            break;
        QMetaObject::invokeMethod(control, "toggled", Q_ARG(bool, value));
        settle4();
        ok = editor_.options.ocrMergeLines == value && control->property("checked").toBool() == value
            && loadOptions().ocrMergeLines == value;
    }
    log(QStringLiteral("captureOcrMergeLinesSwitch: %1").arg(okOrWrong(ok)));
    return ok;
}

bool SettingsCheck::bubbleSeconds()
{
    QQuickItem* tabs = object("captureOcrBubbleSecondsTabs");
    if (!tabs) {
        log(QStringLiteral("captureOcrBubbleSecondsTabs: not found"));
        return false;
    }
    bool ok = editor_.options.ocrBubbleSeconds == 2 && tabs->property("current").toInt() == 0;
    // Pairs of tab index and seconds; the index is not the value. Tab 1 stores 4, tab 2 stores 0,
    // and tab 0 stores 2, which is also the value demanded at the start, so the last step restores
    // it.
    const std::pair<int, int> steps[] = {{1, 4}, {2, 0}, {0, 2}};
    for (const auto& [index, seconds] : steps) {
        QMetaObject::invokeMethod(tabs, "activated", Q_ARG(int, index));
        settle4();
        ok = ok && editor_.options.ocrBubbleSeconds == seconds && loadOptions().ocrBubbleSeconds == seconds
            && tabs->property("current").toInt() == index;
    }
    log(QStringLiteral("captureOcrBubbleSecondsTabs: %1").arg(okOrWrong(ok)));
    return ok;
}

// The readers wrap int and string fields alike in a QVariant, so one checkSwitch serves them all.
// The && chain ends at the first failure, and the choices after it are then not tried.
bool SettingsCheck::segmentedChoices()
{
    const auto delay = [](const CaptureOptions& o) { return QVariant(o.delaySeconds); };
    const auto history = [](const CaptureOptions& o) { return QVariant(o.historyCount); };
    const auto pinClick = [](const CaptureOptions& o) { return QVariant(o.pinDoubleClick); };
    return checkSwitch("captureDelayTabs", 0, "captureDelay", 3, delay)
        && checkSwitch("captureDelayTabs", 1, "captureDelay", 5, delay)
        && checkSwitch("captureHistoryTabs", 2, "captureHistoryCount", 30, history)
        && checkSwitch("captureHistoryTabs", 1, "captureHistoryCount", 10, history)
        && checkSwitch("capturePinClickTabs", 2, "capturePinDoubleClick", QStringLiteral("collapse"), pinClick)
        && checkSwitch("capturePinClickTabs", 0, "capturePinDoubleClick", QStringLiteral("reset"), pinClick);
}

// An empty option stands for the default folder, and the row must then show that folder's path.
// The step goes from empty to a folder of its own and back to empty.
bool SettingsCheck::recordingFolder()
{
    QQuickItem* row = object("captureRecordingFolderRow");
    if (!row) {
        log(QStringLiteral("captureRecordingFolderRow: not found"));
        return false;
    }
    // The row's text and the stored value are compared as exact strings, so the path is put into
    // native separators first. The Chinese folder name also shows whether non-Latin text survives
    // the trip through the file.
    const QString folder = QDir::toNativeSeparators(QDir(isolated_).filePath(QStringLiteral("录屏")));
    const QString fallback = editor_.captureRecordingDefaultFolder();
    // The default must not be empty, or a row with no text at all would match it.
    bool ok = editor_.options.recordingFolder.isEmpty() && !fallback.isEmpty()
        && row->property("description").toString() == fallback;
    setField(&CaptureOptions::recordingFolder, folder.trimmed());
    settle4();
    ok = ok && loadOptions().recordingFolder == folder && row->property("description").toString() == folder;
    setField(&CaptureOptions::recordingFolder, QString());
    settle4();
    ok = ok && loadOptions().recordingFolder.isEmpty() && row->property("description").toString() == fallback;
    log(QStringLiteral("captureRecordingFolderRow: %1").arg(okOrWrong(ok)));
    return ok;
}

// Clicks and drags keys with the mouse, then resets. The order is one string with rows parted by
// "|" and keys by ",", so "a,b|c" is a row of a and b above a row of c. Hidden keys are kept in a
// separate option and stay in the order.
bool SettingsCheck::toolbarEditor()
{
    QQuickItem* editorItem = below("captureToolbarEditor");
    if (!editorItem) {
        log(QStringLiteral("captureToolbarEditor: not found"));
        return false;
    }
    QQuickItem* options = object("captureOptions");
    const int group = options ? options->property("currentGroup").toInt() : 0;
    // Mouse messages reach only what is on screen, so the editor's tab must be showing before the
    // first click.
    if (options)
        options->setProperty("currentGroup", 6);
    settle4();
    clock_ = 0;
    // Looks the key up anew at each use, so no pointer is carried across a reorder, during which
    // the editor may replace its items.
    const auto key
        = [&](const QString& id) { return findItem(editorItem, QStringLiteral("captureToolbarEditorKey_") + id); };
    bool ok = false;
    if (key(QStringLiteral("redo")) && key(QStringLiteral("copy")) && key(QStringLiteral("long"))
        && key(QStringLiteral("rect"))) {
        // The order in force while the stored option is still empty. Hiding a key must leave it
        // alone, and the reset must bring it back.
        const QString startOrder = editor_.captureToolbarOrder();
        const bool starting = editor_.options.toolbarOrder.isEmpty() && editor_.options.toolbarHidden.isEmpty()
            && loadOptions().toolbarOrder.isEmpty();

        clickCenter(key(QStringLiteral("redo")));
        settle4();
        const bool redoOff = editor_.options.toolbarHidden == QLatin1String("redo")
            && loadOptions().toolbarHidden == QLatin1String("redo")
            && key(QStringLiteral("redo"))->property("off").toBool() && editor_.captureToolbarOrder() == startOrder;
        clickCenter(key(QStringLiteral("redo")));
        settle4();
        const bool redoOn
            = editor_.options.toolbarHidden.isEmpty() && !key(QStringLiteral("redo"))->property("off").toBool();
        // This key stays off on purpose: the drag to the front must leave the hidden list
        // untouched, and the reset then has a hidden key to bring back as well as an order.
        clickCenter(key(QStringLiteral("rect")));
        settle4();
        const bool rectOff = loadOptions().toolbarHidden == QLatin1String("rect");
        log(QStringLiteral("captureToolbarEditor click: redo off %1, on %2, rect off %3")
                .arg(bit(redoOff), bit(redoOn), bit(rectOff)));

        QStringList rows = editor_.captureToolbarOrder().split(QLatin1Char('|'));
        // value() gives an empty string for an index that does not exist, so an empty order leads
        // to a lookup that finds no key instead of an out-of-range access.
        QQuickItem* first = key(rows.value(0).split(QLatin1Char(',')).value(0));
        bool copyFront = false;
        if (first) {
            const QPointF p = itemCenter(first);
            // Aims 4 px left of the first key's centre, so the drop falls on its left half and
            // "copy" has to land before it.
            dragToolbarKey(editorItem, QStringLiteral("copy"), {p.x() - 4, p.y()});
            const QString order = editor_.captureToolbarOrder();
            copyFront = order.split(QLatin1Char('|')).value(0).startsWith(QLatin1String("copy,"))
                && loadOptions().toolbarOrder == order && editor_.options.toolbarHidden == QLatin1String("rect");
        }
        rows = editor_.captureToolbarOrder().split(QLatin1Char('|'));
        // The number of commas is the index of the last key: "a,b,c" has two commas, and index 2
        // is c.
        QQuickItem* last = key(rows.value(0).split(QLatin1Char(',')).value(rows.value(0).count(QLatin1Char(','))));
        bool longUp = false;
        if (last) {
            const QPointF q = itemCenter(last);
            // Aims 20 px to the right of the last key's centre, so that "long" is appended to the
            // first row. It must also be gone from the second, which tells a move from a copy.
            dragToolbarKey(editorItem, QStringLiteral("long"), {q.x() + 20, q.y()});
            const QString order = editor_.captureToolbarOrder();
            const QStringList after = order.split(QLatin1Char('|'));
            longUp = after.value(0).endsWith(QLatin1String(",long"))
                && !after.value(1).split(QLatin1Char(',')).contains(QLatin1String("long"))
                && loadOptions().toolbarOrder == order;
        }
        // The order string alone does not prove that the keys were redrawn. The first key's corner
        // must lie within half a pixel of (4,4) in the editor.
        const QPointF corner = key(QStringLiteral("copy"))->mapToItem(editorItem, QPointF(0, 0));
        const bool drawn = std::abs(corner.x() - 4) < 0.5 && std::abs(corner.y() - 4) < 0.5;
        log(QStringLiteral("captureToolbarEditor drag: copy to the front %1, long up a row %2, drawn there %3 (%4,%5); "
                           "order %6")
                .arg(bit(copyFront), bit(longUp), bit(drawn))
                .arg(corner.x())
                .arg(corner.y())
                .arg(editor_.captureToolbarOrder()));

        // Takes the pointer 60 px below the editor, so that no key is drawn hovered in the
        // picture.
        const QPointF away = editorItem->mapToScene(QPointF(editorItem->width() * 0.5, editorItem->height() + 60));
        systemMouse(QEvent::MouseMove, {std::round(away.x()), std::round(away.y())}, Qt::NoButton);
        settle4();
        pump(400);
        const bool picture = saveWindow(QStringLiteral("capture-toolbar-order.png"));

        QQuickItem* reset = below("captureToolbarReset");
        // Reset must be visible now that an order and a hidden key are stored, and must hide
        // itself once both are empty again.
        const bool offered = reset && reset->isVisible()
            && (!editor_.options.toolbarOrder.isEmpty() || !editor_.options.toolbarHidden.isEmpty());
        if (reset)
            clickCenter(reset);
        settle4();
        pump(250);
        const CaptureOptions file = loadOptions();
        const bool back = editor_.captureToolbarOrder() == startOrder && editor_.options.toolbarHidden.isEmpty()
            && file.toolbarOrder.isEmpty() && file.toolbarHidden.isEmpty() && reset && !reset->isVisible();
        log(QStringLiteral("captureToolbarEditor reset: offered %1, back %2").arg(bit(offered), bit(back)));
        ok = starting && redoOff && redoOn && rectOff && copyFront && longUp && drawn && picture && offered && back;
    }
    log(QStringLiteral("captureToolbarEditor: %1").arg(okOrWrong(ok)));
    if (options)
        options->setProperty("currentGroup", group);
    return ok;
}

// Tries four presses on three boxes: two that must be refused with an error and leave the stored
// key alone, and two that must be taken. Each result includes the one before it, so "result" is
// true only if all four went right.
bool SettingsCheck::keyBoxes()
{
    QQuickItem* options = object("captureOptions");
    QQuickItem* saveBox = below("captureKeySave");
    QQuickItem* pinCloseBox = below("captureKeyPinClose");
    if (!options || !saveBox || !pinCloseBox || !keyRowOf(saveBox) || !keyRowOf(pinCloseBox))
        return false;
    const int group = options->property("currentGroup").toInt();
    options->setProperty("currentGroup", 1);
    settle4();
    const int ctrlS = keyInt(QKeyCombination(Qt::ControlModifier, Qt::Key_S));
    // S without a modifier must be refused here, with Ctrl+S still in the file.
    const QString e1 = pressKeyBox(saveBox, Qt::Key_S, 0);
    const bool refused = !e1.isEmpty() && readInt(KeyAction::Save) == ctrlS;
    const QString e2 = pressKeyBox(saveBox, Qt::Key_S, int(Qt::ControlModifier | Qt::ShiftModifier));
    const bool withModifiers = refused && e2.isEmpty()
        && readInt(KeyAction::Save) == keyInt(QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_S))
        && keyText(editor_.options.keys[int(KeyAction::Save)]) == QLatin1String("Ctrl+Shift+S");
    QQuickItem* longBox = below("captureKeyLong");
    const QString e3
        = longBox && keyRowOf(longBox) ? pressKeyBox(longBox, Qt::Key_L, 0) : QStringLiteral("no 长截图 row");
    const bool plain = withModifiers && e3.isEmpty() && readInt(KeyAction::Long) == keyInt(QKeyCombination(Qt::Key_L))
        && keyText(editor_.options.keys[int(KeyAction::Long)]) == QLatin1String("L");
    // The Left key must be refused here, and Escape must remain the stored key.
    const QString e4 = pressKeyBox(pinCloseBox, Qt::Key_Left, 0);
    const bool result
        = plain && !e4.isEmpty() && readInt(KeyAction::PinClose) == keyInt(QKeyCombination(Qt::Key_Escape));
    log(QStringLiteral("key boxes: refused \"%1\", \"%2\"; taken: %3").arg(e1, e4, okOrWrong(result)));

    // The picture comes before the resets, so that it shows the changed keys and the refusal's
    // error text.
    resizeForContent(shownWidth(window_));
    const bool picture = saveWindow(QStringLiteral("capture-keys-states.png"));

    editor_.resetCaptureKey(QStringLiteral("Save"));
    editor_.resetCaptureKey(QStringLiteral("Long"));
    // The refused key was never stored, so there is nothing to reset; pressing the box's own key,
    // Escape, is what clears the error from the row.
    pressKeyBox(pinCloseBox, Qt::Key_Escape, 0);
    settle4();
    const bool restored = readInt(KeyAction::Save) == ctrlS
        && readInt(KeyAction::Long) == keyInt(QKeyCombination(Qt::ControlModifier, Qt::Key_L))
        && keyRowOf(pinCloseBox)->property("error").toString().isEmpty();

    options->setProperty("currentGroup", group);
    backToBase();
    settle4();
    return picture && result && restored;
}

// Records F2 on the row, reports a problem with it, then clears both, and watches whether the row
// shows its extra body only while the problem stands.
bool SettingsCheck::copyCaptureHotkey()
{
    QQuickItem* copyRow = object("captureCopyCaptureHotkey");
    QQuickItem* pinRow = object("capturePinCaptureHotkey");
    bool ok = false;
    if (copyRow && pinRow) {
        QMetaObject::invokeMethod(copyRow, "recorded", Q_ARG(QString, QStringLiteral("F2")));
        settle4();
        const bool recorded = editor_.options.copyCaptureHotkey == QLatin1String("F2")
            && readString() == QLatin1String("F2") && copyRow->property("hotkey").toString() == QLatin1String("F2");
        // setProblems takes the whole set, so the current texts are gathered first and only one is
        // altered. The position decides which row a text belongs to: counted from 0, the
        // copy-capture hotkey is number 9.
        CaptureSettings::Problems problems = {editor_.captureHotkeyError(), editor_.capturePinsHotkeyError(),
            editor_.capturePinsRestoreHotkeyError(), editor_.captureLastPinHotkeyError(),
            editor_.capturePresentHotkeyError(), editor_.captureOcrHotkeyError(), editor_.captureOcrTableHotkeyError(),
            editor_.captureTranslateHotkeyError(), editor_.capturePinCaptureHotkeyError(),
            editor_.captureCopyCaptureHotkeyError(), editor_.capturePinGroupHotkeyError(), editor_.captureNote()};
        problems[9] = QStringLiteral("F2 is another program's");
        editor_.setProblems(problems);
        settle4();
        // The other row's text sits right beside this one, at number 8. Its body must stay hidden,
        // which would expose a list shifted by one.
        const bool reported
            = recorded && copyRow->property("bodyShown").toBool() && !pinRow->property("bodyShown").toBool();
        problems[9].clear();
        editor_.setProblems(problems);
        QMetaObject::invokeMethod(copyRow, "recorded", Q_ARG(QString, QString()));
        settle4();
        ok = reported && editor_.options.copyCaptureHotkey.isEmpty() && readString().isEmpty()
            && !copyRow->property("bodyShown").toBool();
    }
    log(QStringLiteral("captureCopyCaptureHotkey row: %1")
            .arg(ok           ? QStringLiteral("ok")
                    : copyRow ? QStringLiteral("WRONG")
                              : QStringLiteral("not found")));
    return ok;
}

// The note may show only while copyOnSelect is on. The option is switched on through the editor
// and must be switched off again by the note's own button.
bool SettingsCheck::copyOnSelectNote(QQuickItem* options)
{
    bool ok = false;
    if (options) {
        const int group = options->property("currentGroup").toInt();
        options->setProperty("currentGroup", 6);
        settle4();
        QQuickItem* note = object("captureToolbarNeverShown");
        QQuickItem* button = object("captureToolbarCopyOnSelectOff");
        // Also records that both items exist; the code below uses them only when this is true.
        const bool hidden = note && button && !note->isVisible();
        setField(&CaptureOptions::copyOnSelect, true);
        settle4();
        if (hidden && note->isVisible() && note->height() > 0) {
            window_->resize(shownWidth(window_), 520);
            settle4();
            const bool picture = saveWindow(QStringLiteral("capture-toolbar-copy-on-select.png"));
            QMetaObject::invokeMethod(button, "clicked");
            settle4();
            ok = picture && !editor_.options.copyOnSelect && !note->isVisible() && !loadOptions().copyOnSelect;
            backToBase();
        }
        // Restores the option even if the button did nothing. If the button worked, setField finds
        // the value equal and commits nothing.
        setField(&CaptureOptions::copyOnSelect, false);
        options->setProperty("currentGroup", group);
        settle4();
    }
    log(QStringLiteral("captureToolbarNeverShown note: %1").arg(okOrWrong(ok)));
    return ok;
}

// Follows a chain of dependent rows: the peek row shows only once lineAuto is on, and the
// automatic row itself disappears when the line option is off.
bool SettingsCheck::lineAuto(QQuickItem* options)
{
    bool ok = false;
    if (options) {
        const int group = options->property("currentGroup").toInt();
        options->setProperty("currentGroup", 2);
        // Tall enough to bring far more of the tab into the two pictures than the base height
        // would.
        window_->resize(shownWidth(window_), 2400);
        settle4();
        QQuickItem* autoRow = object("captureLineAutoRow");
        QQuickItem* peekRow = object("captureLinePeekRow");
        const bool before = autoRow && peekRow && autoRow->isVisible() && !peekRow->isVisible()
            && !editor_.options.lineAuto && saveWindow(QStringLiteral("capture-line.png"));
        if (before) {
            QQuickItem* control = findItem(autoRow, QStringLiteral("toggleRowSwitch"));
            // invokeMethod returns false if the switch has no such signal, so a renamed signal is
            // told apart from a toggle that was ignored.
            const bool delivered = control && QMetaObject::invokeMethod(control, "toggled", Q_ARG(bool, true));
            settle4();
            const bool autoOn = delivered && editor_.options.lineAuto && loadOptions().lineAuto && autoRow->isVisible()
                && peekRow->isVisible();
            const bool picture = saveWindow(QStringLiteral("capture-line-auto.png"));
            setField(&CaptureOptions::line, false);
            settle4();
            ok = picture && autoOn && !autoRow->isVisible();
            setField(&CaptureOptions::line, true);
            setField(&CaptureOptions::lineAuto, false);
        }
        backToBase();
        options->setProperty("currentGroup", group);
        settle4();
    }
    log(QStringLiteral("captureLineAuto row: %1").arg(okOrWrong(ok)));
    return ok;
}

// Scrolls the row into view and wants it wholly inside the window. The earlier result comes in as
// a parameter so that the scrolling and the log happen even after a failure. The tab and the
// scroll position are left as they are, so a single picture taken afterwards shows this row.
bool SettingsCheck::pinImageShortcut(bool combined)
{
    if (QQuickItem* options = object("captureOptions"))
        options->setProperty("currentGroup", 4);
    settle4();
    QQuickItem* row = object("capturePinImageHotkey");
    if (!row)
        return false;
    QQuickItem* flick = row->parentItem();
    // The scrolling view is recognised as the nearest ancestor with a "contentY" property.
    while (flick && flick->metaObject()->indexOfProperty("contentY") < 0)
        flick = flick->parentItem();
    if (flick) {
        // The row's place is measured from the view's top edge, so the present scroll is added
        // back, less a 24 px margin. Scrolled to 100 with the row 300 down, the target is 376.
        const double y = flick->property("contentY").toDouble() + row->mapToItem(flick, QPointF(0, 0)).y() - 24;
        // The furthest scroll: content of 900 in a view of 500 allows 400, so a target of 576 is
        // held at 400. The floor of 0 matters for short content, since clamp needs its upper bound
        // not to be below the lower.
        const double most = std::max(0.0, flick->property("contentHeight").toDouble() - flick->height());
        flick->setProperty("contentY", std::clamp(y, 0.0, most));
    }
    settle4();
    QQuickItem* content = window_->contentItem();
    const QRectF bounds = row->mapRectToItem(content, QRectF(0, 0, row->width(), row->height()));
    const bool visible
        = combined && row->isVisible() && QRectF(0, 0, content->width(), content->height()).contains(bounds);
    log(QStringLiteral("pin image shortcut: %1; %2; visible=%3")
            .arg(row->property("title").toString(), row->property("description").toString(), bit(visible)));
    return visible;
}

// Each result goes into its own variable before they are joined, because && between the calls
// themselves would skip the steps after a failure.
bool SettingsCheck::run(bool pinImage)
{
    // Every step runs, whatever the ones before it gave.
    const bool a1 = guardedKeys();
    const bool a2 = switchRoundTrip("captureKeyHintsSwitch", &CaptureOptions::keyHints, true, {false, true});
    const bool a3 = switchRoundTrip("captureWindowsOnlySwitch", &CaptureOptions::windowsOnly, false, {true, false});
    const bool a4 = mergeLines();
    const bool a5 = switchRoundTrip("captureOcrBubbleSwitch", &CaptureOptions::ocrBubble, true, {false, true});
    const bool a6 = bubbleSeconds();
    const bool a = a1 && a2 && a3 && a4 && a5 && a6;
    const bool b7 = segmentedChoices();
    const bool b8 = recordingFolder();
    const bool b = b7 && b8;
    const bool t = toolbarEditor();
    if (!b || !t)
        qWarning("capture settings: a segmented choice did not update the editor and isolated file");
    bool combined = a && b && t;
    const bool k = keyBoxes();
    if (!k)
        qWarning("capture settings: the key boxes did not take, refuse or store keys as they should");
    combined = combined && k;
    const bool h = copyCaptureHotkey();
    QQuickItem* options = object("captureOptions");
    const bool n = copyOnSelectNote(options);
    const bool l = lineAuto(options);
    if (!l)
        qWarning(
            "capture settings: the 晾衣绳's automatic-hang row is missing, not stored, or does not take its sub-row "
            "with it");
    if (!n)
        qWarning(
            "capture settings: the toolbar tab did not say that 选好就复制 leaves no toolbar, or its button did not "
            "turn it off");
    if (!h)
        qWarning("capture settings: the capture-and-copy hotkey row did not record, report or clear its key");
    combined = combined && l && n && h;
    // Comes last because it stays on its own tab, scrolled to its row, instead of returning to
    // where it started.
    if (pinImage)
        combined = pinImageShortcut(combined);
    return combined;
}

// Without "groups" it takes one picture of the window as run() left it. Otherwise it takes one for
// each tab, capture-settings-0.png onwards, each as tall as its content, and stops at the first
// that fails.
bool SettingsCheck::savePictures(bool groups, int width)
{
    if (!groups)
        return saveWindow(QStringLiteral("capture-settings.png"));
    QQuickItem* options = object("captureOptions");
    QQuickItem* flick = object("captureSettingsFlick");
    if (!options || !flick)
        return false;
    const int count = options->property("groups").toList().size();
    for (int j = 0; j < count; ++j) {
        options->setProperty("currentGroup", j);
        const int groupWidth = shownWidth(window_, width);
        // Returns to the base height for each tab, so that the content is measured at the new
        // width and not in the height fitted to the tab before.
        window_->resize(groupWidth, baseHeight);
        settle4();
        window_->resize(groupWidth,
            int(std::ceil(window_->height() - flick->height() + flick->property("contentHeight").toDouble())));
        settle4();
        if (!saveWindow(QStringLiteral("capture-settings-%1.png").arg(j)))
            return false;
    }
    return true;
}

} // namespace

// Returns 4 if no temporary folder could be made and 3 if the window could not be created;
// otherwise the code comes from finish().
int runSettings(const QStringList& arguments)
{
    const QString output = valueAfter(arguments, QStringLiteral("--preview-capture-settings"));
    // The folder holds the settings file this run works on and is deleted with the object. Being
    // declared first, it is destroyed last, after the editor that writes into it.
    QTemporaryDir isolated(QDir::tempPath() + QStringLiteral("/quillet-settings-check-XXXXXX"));
    if (!isolated.isValid())
        return 4;
    QTranslator translator;
    loadLanguage(arguments, translator);
    auto editor = std::make_unique<CaptureSettings>(isolated.filePath(QStringLiteral("capture.ini")));
    auto frame = std::make_unique<WindowFrame>(false);
    // Declared after the editor and the frame, so it is destroyed before them and its QML never
    // outlives the objects handed to it.
    QQmlEngine engine;
    uikit::prepareEngine(engine);
    // The engine takes ownership of the provider, so it is not deleted here. It must be registered
    // before the window is created, as the title bar's icon is requested from it.
    engine.addImageProvider(QStringLiteral("quilleticon"), new AppIconProvider);
    const QString appDir = valueAfter(arguments, QStringLiteral("--app-dir"));
    if (!appDir.isEmpty())
        engine.addImportPath(QDir(appDir).filePath(QStringLiteral("qml")));
    SettingsPages pages(engine);
    QQmlComponent component(&engine);
    // The source is inline, and the URL serves as the base for relative references and as the name
    // in error messages.
    component.setData(
        "import Quillet\nCaptureSettingsWindow {}\n", QUrl(QStringLiteral("qrc:/quillet/settings-window.qml")));
    // A component that is not ready must not be asked for an object (Qt 6.4 crashes there).
    QObject* made = !component.isReady()
        ? nullptr
        : component.createWithInitialProperties({{QStringLiteral("editor"), QVariant::fromValue(editor.get())},
            {QStringLiteral("frame"), QVariant::fromValue(frame.get())},
            {QStringLiteral("pages"), QVariant::fromValue<QObject*>(&pages)}});
    auto* window = qobject_cast<QQuickWindow*>(made);
    // Also reached when the root object is something other than a window; "made" is then not null
    // and has to be deleted here.
    if (!window) {
        log(component.errorString());
        delete made;
        return 3;
    }
    frame->attach(window);
    window->resize(shownWidth(window), baseHeight);
    showOffScreen(window);
    settle(window, 4);

    SettingsCheck check(window, *editor, isolated.path(), output);
    bool passed = check.run(arguments.contains(QLatin1String("--pin-image")));
    bool ok = false;
    const int width = valueAfter(arguments, QStringLiteral("--width"), QStringLiteral("720")).toInt(&ok);
    // savePictures stands left of the && so that the pictures are taken even when a check failed.
    // A "--width" that is not a number becomes 0, which shownWidth raises to the least width
    // allowed.
    passed = check.savePictures(arguments.contains(QLatin1String("--groups")), ok ? width : 0) && passed;
    return finish(window, passed);
}

} // namespace qx::captureplugin::preview
