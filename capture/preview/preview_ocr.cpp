/*
 * Runs one scripted check of the text recognition window, or of two small companion windows, and
 * reports pass or fail as an exit code. The arguments pick a single scenario, which feeds the
 * recogniser a drawn picture or ready-made text, presses buttons or sends mouse and key events,
 * and then reads QML properties and captured signals back. A scenario lets the window settle
 * between acting and looking, because the window follows the recogniser's state through bindings
 * and delays. Shots of the states go into the output folder for a person to compare. The
 * recogniser, frame and engine are shared by the scenario and torn down in a fixed order at the
 * end.
 */
#include "capture/preview/preview_ocr.h"

#include "capture/ocr/capture_ocr.h"
#include "capture/ocr/components.h"
#include "capture/ocr/engine.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_input.h"
#include "capture/preview/preview_window.h"
#include "capture/shell/module_component.h"
#include "capture/uikit/quillet_module.h"
#include "capture/uikit/window_frame.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtGui/QFontMetricsF>
#include <QtGui/QKeyEvent>
#include <QtGui/QPainter>
#include <QtQml/QQmlApplicationEngine>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickWindow>

#include <chrono>
#include <cmath>
#include <memory>

namespace qx::captureplugin::preview {

namespace {

using capture::CaptureOcr;

// The picture scenario both draws and measures with this font, so the expected place of a word
// follows the glyphs that were really painted, even when the name is substituted.
const QString fixtureFont = QStringLiteral("Microsoft YaHei UI");

// The worker reads below normal priority, so a busy machine can slow a read
// many times over; only a read that never ends should stop the check.
constexpr std::chrono::milliseconds readLimit = std::chrono::minutes(2);

// Compares whole arguments, so "--table-model" on its own does not count as "--table".
bool hasFlag(const QStringList& arguments, const char* flag)
{
    return arguments.contains(QLatin1String(flag));
}

QString shortest(double value)
{
    return QString::number(value, 'g', 12);
}

// A QML object of the window by name: its QObject descendants first, then its items.
QObject* findObject(QQuickWindow* window, const char* name)
{
    if (QObject* found = window->findChild<QObject*>(QLatin1String(name)))
        return found;
    // Items are sought through the visual tree here, because an item's visual parent need not be
    // its QObject parent.
    return findItem(window->contentItem(), QLatin1String(name));
}

// Emits the button's parameterless clicked signal by name, with no hit test. It therefore works on
// a hidden button too, so callers that care whether the button was on show must test that
// separately. A null button gives false.
bool clickButton(QObject* button)
{
    return button && QMetaObject::invokeMethod(button, "clicked");
}

// A missing object counts as not visible. A test that something is hidden must therefore check the
// pointer as well, as table() does at its end.
bool visibleOf(QObject* object)
{
    return object && object->property("visible").toBool();
}

// Everything one run of the check owns.
class OcrCheck {
public:
    OcrCheck(const QStringList& arguments)
        : arguments_(arguments)
        , out_(valueAfter(arguments, QStringLiteral("--preview-ocr")))
    {
    }

    int run();

private:
    // Full path of a shot in the output folder, from its bare file name.
    QString shot(const QString& name) const { return out_.filePath(name); }
    bool save(QQuickWindow* window, const QString& name) { return saveShot(window, shot(name)); }
    QQuickWindow* makeWindow(const QString& type, const QVariantMap& properties);
    bool readAndWait(const QImage& picture);

    int missingPackage();
    int table();
    int mergeDefault();
    int selectionCopy();
    int picture();
    int translation();
    int bubble();
    int keyAgain();

    const QStringList arguments_;
    QDir out_;
    // Declared before the frame and the engine, so that default destruction would also run engine,
    // frame, recogniser, the same order run() uses. The QML side holds plain pointers to this
    // object and to the frame.
    std::unique_ptr<CaptureOcr> ocr_;
    std::unique_ptr<WindowFrame> frame_;
    std::unique_ptr<QQmlApplicationEngine> engine_;
    // Set for the scenarios that use OcrPanel. It stays null in bubble() and keyAgain(), which
    // work on a window of their own, so readAndWait() must not be called from those two.
    QQuickWindow* window_ = nullptr;
};

// Creates a window from a type of the QML module with its properties set before bindings are first
// evaluated, then attaches the shared frame. Returns null after logging the component's errors if
// the type cannot be loaded or its root is not a window.
QQuickWindow* OcrCheck::makeWindow(const QString& type, const QVariantMap& properties)
{
    const auto component = moduleComponent(*engine_, type);
    QObject* made = component->isReady() ? component->createWithInitialProperties(properties) : nullptr;
    auto* window = qobject_cast<QQuickWindow*>(made);
    if (!window) {
        log(component->errorString().trimmed());
        // Reached also when an object was created but is not a window, so it has to be freed here.
        // Deleting null is harmless when nothing was created.
        delete made;
        return nullptr;
    }
    frame_->attach(window);
    return window;
}

// Starts a read and blocks in a local event loop until the recogniser is no longer busy, then lets
// the window take up the result. False means the time limit passed; callers then finish with a
// failure instead of looking at old text.
bool OcrCheck::readAndWait(const QImage& picture)
{
    ocr_->read(picture, 2.0, false, QString());
    // The loop is entered only if the read is still under way. A read that ended inside the call
    // would have sent its signal before the connection below existed, and the loop would then sit
    // until the time limit.
    if (ocr_->busy()) {
        QEventLoop loop;
        // The signal also reports changes other than the end of a read, hence the second look at
        // busy(). With the loop as context object the connection ends with it, so the lambda
        // cannot outlive the loop it refers to.
        QObject::connect(ocr_.get(), &CaptureOcr::changed, &loop, [&] {
            if (!ocr_->busy())
                loop.quit();
        });
        // The timer is bound to the loop as well; if the read ends first, the loop is destroyed
        // and the timeout never fires.
        QTimer::singleShot(readLimit, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // Still busy after the loop means the timer ended it, not the recogniser. The log gives the
    // limit in seconds, so two minutes appear as 120.
    if (ocr_->busy()) {
        log(QStringLiteral("FAIL: the read of a %1x%2 picture did not finish in %3 s")
                .arg(picture.width())
                .arg(picture.height())
                .arg(std::chrono::duration_cast<std::chrono::seconds>(readLimit).count()));
        return false;
    }
    settle(window_, 4);
    return true;
}

// Sets up language, folders and engine, then runs exactly one scenario. Flags are tested in a
// fixed order and the first match wins: --key-again, --bubble, --table, --merge-default,
// --selection-copy, --picture, --translation. With none of them the missing package scenario runs.
// A result of 3 means the window could not be created.
int OcrCheck::run()
{
    // The fixtures' Windows font; its nearest kin here.
    QFont::insertSubstitution(fixtureFont, QStringLiteral("Noto Sans CJK SC"));
    // Kept in this scope so that it outlives the scenario, where selectionCopy() compares button
    // labels with translated strings.
    QTranslator translator;
    loadLanguage(arguments_, translator);
    capture::ocr::setComponentsDir(out_.filePath(QStringLiteral("components")));
    const QString appDir = valueAfter(arguments_, QStringLiteral("--app-dir"));
    // Two scenarios really recognise text and get a program folder from --ocr-dir, with the
    // --app-dir value as fallback. The others are pointed at a folder that this check never fills,
    // which missingPackage() depends on: it expects the recogniser to report that its package is
    // needed.
    if (hasFlag(arguments_, "--table") || hasFlag(arguments_, "--picture"))
        CaptureOcr::setProgramFolder(valueAfter(arguments_, QStringLiteral("--ocr-dir"), appDir));
    else
        CaptureOcr::setProgramFolder(out_.filePath(QStringLiteral("no-bundled-copy")));

    // Created after the components and program folders are set, so both are in place from the
    // moment the object exists.
    ocr_ = std::make_unique<CaptureOcr>();
    frame_ = std::make_unique<WindowFrame>(false);
    engine_ = std::make_unique<QQmlApplicationEngine>();
    uikit::prepareEngine(*engine_);
    // Must precede the first makeWindow(), which looks its type up through this engine.
    engine_->addImportPath(appDir + QStringLiteral("/qml"));

    int result = 0;
    if (hasFlag(arguments_, "--key-again")) {
        result = keyAgain();
    } else if (hasFlag(arguments_, "--bubble")) {
        result = bubble();
    } else {
        window_ = makeWindow(QStringLiteral("OcrPanel"),
            {{QStringLiteral("ocr"), QVariant::fromValue(ocr_.get())},
                {QStringLiteral("frame"), QVariant::fromValue(frame_.get())}});
        if (!window_)
            result = 3;
        else if (hasFlag(arguments_, "--table"))
            result = table();
        else if (hasFlag(arguments_, "--merge-default"))
            result = mergeDefault();
        else if (hasFlag(arguments_, "--selection-copy"))
            result = selectionCopy();
        else if (hasFlag(arguments_, "--picture"))
            result = picture();
        else if (hasFlag(arguments_, "--translation"))
            result = translation();
        else
            result = missingPackage();
    }
    // The engine goes first because bindings evaluated in it use the frame and the recogniser
    // through plain pointers; releasing those earlier would leave QML with dangling ones.
    engine_.reset();
    frame_.reset();
    ocr_.reset();
    return result;
}

// Asks for a read while no recogniser can be found. The read must end at once without staying
// busy, the window must offer the setup button, and a click on it must reach setupRequested.
int OcrCheck::missingPackage()
{
    QImage blank(600, 80, QImage::Format_RGB32);
    blank.fill(Qt::white);
    // Called before the window is shown, so the shot tests that the missing state is picked up on
    // first display and not only on a later change.
    ocr_->read(blank, 1.0, false, QString());
    showOffScreen(window_);
    settle(window_, 4);
    bool asked = false;
    QObject::connect(ocr_.get(), &CaptureOcr::setupRequested, [&] { asked = true; });
    clickButton(findObject(window_, "setupEnhancedOcr"));
    bool passed = ocr_->needsPackage() && !ocr_->busy() && asked;
    // The shot is taken only when the state is right; a failure leaves no picture under this name.
    if (passed)
        passed = save(window_, QStringLiteral("ocr-missing.png"));
    return finish(window_, passed);
}

// ---- table copy ----

QImage tablePicture(const QList<QStringList>& rows)
{
    // Rows are 40 pixels apart and columns 170. Four rows give a height of 4 * 40 + 20 = 180 with
    // the last baseline at 3 * 40 + 40 = 160, and a third column starts at 2 * 170 + 20 = 360 of
    // 520. Rows with a single entry give plain lines, which table() uses for its counterexample.
    QImage picture(520, int(rows.size()) * 40 + 20, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(fixtureFont);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int i = 0; i < rows.size(); ++i) {
        for (int j = 0; j < rows[i].size(); ++j)
            painter.drawText(QPointF(j * 170 + 20, i * 40 + 40), rows[i][j]);
    }
    return picture;
}

// Draws a ruled table of three columns and four rows with two merged cells. The merging exists in
// the picture only as missing pieces of line, so the recogniser has to infer it from the ruling.
QImage mergedTablePicture()
{
    QImage picture(460, 190, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font(fixtureFont);
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(QColor(144, 144, 144));
    painter.drawRect(20, 20, 420, 160);
    painter.drawLine(20, 60, 440, 60);
    painter.drawLine(20, 100, 440, 100);
    // Starts at x 160 instead of 20, which leaves the last two rows of the first column as one
    // cell.
    painter.drawLine(160, 140, 440, 140);
    painter.drawLine(160, 20, 160, 180);
    // Starts at y 60 instead of 20, which leaves the last two columns of the heading row as one
    // cell.
    painter.drawLine(300, 60, 300, 180);
    // Positions of the ruled lines, one more than there are columns or rows. They must agree with
    // the lines drawn above, because texts are centred between them.
    const int columns[] = {20, 160, 300, 440};
    const int rows[] = {20, 60, 100, 140, 180};
    // Spans are counted in grid steps, so column + columnSpan may be at most 3 and row + rowSpan
    // at most 4. For example (0, 2, 1, 2) covers x 20 to 160 and y 100 to 180, the cell that spans
    // two rows.
    auto paintCell = [&](int column, int row, int columnSpan, int rowSpan, const QString& text) {
        const QRect cell(QPoint(columns[column], rows[row]), QPoint(columns[column + columnSpan], rows[row + rowSpan]));
        painter.setPen(Qt::black);
        painter.drawText(cell, Qt::AlignCenter, text);
    };
    paintCell(0, 0, 1, 1, QStringLiteral("部门"));
    paintCell(1, 0, 2, 1, QStringLiteral("上半年"));
    paintCell(0, 1, 1, 1, QStringLiteral("名称"));
    paintCell(1, 1, 1, 1, QStringLiteral("一季度"));
    paintCell(2, 1, 1, 1, QStringLiteral("二季度"));
    paintCell(0, 2, 1, 2, QStringLiteral("研发部"));
    paintCell(1, 2, 1, 1, QStringLiteral("1024"));
    paintCell(2, 2, 1, 1, QStringLiteral("2048"));
    paintCell(1, 3, 1, 1, QStringLiteral("4096"));
    paintCell(2, 3, 1, 1, QStringLiteral("8192"));
    return picture;
}

// Reads a plain table, then a merged one if a table model was given, then two ordinary lines that
// must not be taken for a table. A read that times out ends the scenario at once, while a wrong
// result is logged and the remaining steps still run.
int OcrCheck::table()
{
    const QString model = valueAfter(arguments_, QStringLiteral("--table-model"));
    capture::ocr::setTableModelPath(model);
    QString copiedText, copiedHtml;
    // The handler stays connected for all the reads below, so the two strings hold whatever the
    // latest click on the copy button delivered.
    QObject::connect(ocr_.get(), &CaptureOcr::copyTableRequested, [&](const QString& text, const QString& html) {
        copiedText = text;
        copiedHtml = html;
    });
    showOffScreen(window_);

    const QList<QStringList> plain = {{QStringLiteral("姓名"), QStringLiteral("部门"), QStringLiteral("工号")},
        {QStringLiteral("张三"), QStringLiteral("研发部"), QStringLiteral("1024")},
        {QStringLiteral("李四"), QStringLiteral("市场部"), QStringLiteral("2048")},
        {QStringLiteral("Alice"), QStringLiteral("Sales"), QStringLiteral("4096")}};
    if (!readAndWait(tablePicture(plain)))
        return finish(window_, false);
    QObject* button = findObject(window_, "copyTable");
    const bool shown = visibleOf(button);
    // Clicked whether or not the button is on show; visibility was noted beforehand, so the log
    // can tell a missing button from wrong contents.
    clickButton(button);
    QStringList expectedRows;
    for (const QStringList& row : plain)
        expectedRows.append(row.join(u'\t'));
    // The text must match exactly: cells joined by tabs, rows by line breaks, with no break after
    // the last row. Of the HTML only the first row and the closing tag are compared.
    const bool right = copiedText == expectedRows.join(u'\n')
        && copiedHtml.startsWith(QStringLiteral("<table><tr><td>姓名</td><td>部门</td><td>工号</td></tr>"))
        && copiedHtml.endsWith(QStringLiteral("</table>"));
    if (!ocr_->message().isEmpty())
        log(QStringLiteral("table: message %1").arg(ocr_->message()));
    const QString wrong = QStringLiteral("WRONG: ") + copiedText + QStringLiteral(" / ") + copiedHtml;
    log(QStringLiteral("table: button %1, copied %2")
            .arg(shown ? QStringLiteral("shown") : QStringLiteral("missing"), right ? QStringLiteral("right") : wrong));
    // Because of the short circuit, the shot is written only if the button and the copied contents
    // were right.
    bool result = shown && right && save(window_, QStringLiteral("ocr-table.png"));

    if (!model.isEmpty()) {
        // Cleared so that a click that delivers nothing cannot pass on the contents of the
        // previous table.
        copiedText.clear();
        copiedHtml.clear();
        if (!readAndWait(mergedTablePicture()))
            return finish(window_, false);
        clickButton(button);
        const bool across = copiedHtml.contains(QStringLiteral("<td colspan=\"2\">上半年</td>"));
        const bool down = copiedHtml.contains(QStringLiteral("<td rowspan=\"2\">研发部</td>"));
        // In plain text a merged cell keeps its words in its first place and leaves the other
        // places empty. The heading row thus ends in a tab, and the last row begins with one
        // because its first column belongs to the cell above.
        const bool cells
            = copiedText == QStringLiteral("部门\t上半年\t\n名称\t一季度\t二季度\n研发部\t1024\t2048\n\t4096\t8192");
        log(QStringLiteral("merged table: across %1, down %2, cells %3")
                .arg(across ? QStringLiteral("right") : QStringLiteral("WRONG"),
                    down ? QStringLiteral("right") : QStringLiteral("WRONG"),
                    cells ? QStringLiteral("right")
                          : QStringLiteral("WRONG: ") + copiedText + QStringLiteral(" / ") + copiedHtml));
        result = result && across && down && cells && save(window_, QStringLiteral("ocr-table-merged.png"));
    }

    // Two one-entry rows carry no column structure. The copy button that was shown for the earlier
    // table must disappear again and table() must be empty.
    if (!readAndWait(tablePicture({{QStringLiteral("第一行文字，不是表格")}, {QStringLiteral("第二行也是一整句话")}})))
        return finish(window_, false);
    // The null test matters, since visibleOf() is false for a missing button too and would make it
    // look correctly hidden.
    const bool hidden = button && !visibleOf(button) && ocr_->table().isEmpty();
    log(QStringLiteral("lines: button %1, text %2")
            .arg(hidden ? QStringLiteral("hidden") : QStringLiteral("SHOWN"), ocr_->text()));
    result = result && hidden && save(window_, QStringLiteral("ocr-lines.png"));
    return finish(window_, result);
}

// ---- merged lines and selection copy ----

int OcrCheck::mergeDefault()
{
    // The single break inside the first paragraph is to vanish without a space, as suits Chinese
    // text, while the blank line between paragraphs is to stay.
    const QString asRead = QStringLiteral("这一段话在屏幕上\n被拆成了两行。\n\n第二段只有一行");
    const QString merged = QStringLiteral("这一段话在屏幕上被拆成了两行。\n\n第二段只有一行");
    // Set before the text is shown, since what is tested is that new text arrives already merged
    // without a click.
    ocr_->setMergeLinesByDefault(true);
    showOffScreen(window_);
    ocr_->showText(asRead);
    settle(window_, 4);
    QObject* words = findObject(window_, "ocrWords");
    QObject* button = findObject(window_, "ocrMergeLines");
    if (!words || !button)
        return finish(window_, false);
    auto wordsText = [&] { return words->property("text").toString(); };
    auto linesMerged = [&] { return window_->property("linesMerged").toBool(); };
    // Besides the merged words, the button must be offered and not flat, the look that goes with
    // merging being on.
    const bool arrived
        = wordsText() == merged && linesMerged() && visibleOf(button) && !button->property("flat").toBool();
    const bool saved = save(window_, QStringLiteral("ocr-merge-default.png"));
    clickButton(button);
    settle(window_, 4);
    // The click must bring back the text exactly as it was read, which shows that merging by
    // default does not lose the original breaks.
    const bool restored = wordsText() == asRead && !linesMerged();
    ocr_->showText(QStringLiteral("只有一行"));
    settle(window_, 4);
    // The default is still on here, but a single line has nothing to merge, so the window must not
    // claim that lines were merged.
    const bool oneLine = wordsText() == QStringLiteral("只有一行") && !linesMerged();
    // With the default off, the text that was merged on arrival at the start must now come through
    // unchanged.
    ocr_->setMergeLinesByDefault(false);
    ocr_->showText(asRead);
    settle(window_, 4);
    const bool off = wordsText() == asRead && !linesMerged();
    auto word = [](bool ok) { return ok ? QStringLiteral("ok") : QStringLiteral("WRONG"); };
    log(QStringLiteral("merge by default: arrived %1, restored %2, one line %3, off %4")
            .arg(word(arrived), word(restored), word(oneLine), word(off)));
    return finish(window_, saved && arrived && restored && oneLine && off);
}

// Checks the small copy button that follows a selection in the words: when it appears, on which
// side of the cursor's line it stands, what a click copies, and when it goes away. The steps build
// on each other, since the selection and the button's label carry over.
int OcrCheck::selectionCopy()
{
    QString copied;
    QObject::connect(ocr_.get(), &CaptureOcr::copyRequested, [&](const QString& text) { copied = text; });
    showOffScreen(window_);
    ocr_->showText(QStringLiteral("第一行：识别出的文字可以选中一部分\nSecond line: select a part of it and copy\n"
                                  "第三行在最下面，用来看按钮放在哪里"));
    settle(window_, 4);
    // Looked up as items, not as plain objects, because the geometry tests below need their size
    // and coordinate mapping.
    QQuickItem* words = findItem(window_->contentItem(), QStringLiteral("ocrWords"));
    QQuickItem* button = findItem(window_->contentItem(), QStringLiteral("copySelectedWords"));
    if (!words || !button) {
        log(QStringLiteral("FAIL: the window's parts are missing"));
        return finish(window_, false);
    }
    // Selects the first occurrence of the text, which must be present in the words. Swapping the
    // two positions puts the cursor at the start of the selection instead of its end, and the
    // button is placed by the cursor.
    auto selectText = [&](const QString& text, bool backwards) {
        const int start = int(words->property("text").toString().indexOf(text));
        const int end = start + int(text.size());
        if (backwards)
            QMetaObject::invokeMethod(words, "select", Q_ARG(int, end), Q_ARG(int, start));
        else
            QMetaObject::invokeMethod(words, "select", Q_ARG(int, start), Q_ARG(int, end));
    };
    auto cursorRect = [&] { return words->property("cursorRectangle").toRectF(); };
    // The button's rectangle in the coordinates of the words item, so it can be compared directly
    // with cursorRectangle and positionToRectangle.
    auto itemRect = [&] { return QRectF(button->mapToItem(words, QPointF(0, 0)), button->size()); };
    // The button must lie wholly inside the window and must not stick out sideways from the words.
    // The 0.01 allows for rounding in the coordinate mapping.
    auto fits = [&] {
        const QRectF scene(button->mapToScene(QPointF(0, 0)), button->size());
        const QRectF rect = itemRect();
        return QRectF(0, 0, window_->width(), window_->height()).contains(scene) && rect.left() >= -0.01
            && rect.right() <= words->width() + 0.01;
    };
    // The button must not cover what is selected. Uniting the rectangles of the two ends spans the
    // selection when it lies on one line, as all the selections made here do.
    auto clear = [&] {
        QRectF start, end;
        QMetaObject::invokeMethod(words, "positionToRectangle", Q_RETURN_ARG(QRectF, start),
            Q_ARG(int, words->property("selectionStart").toInt()));
        QMetaObject::invokeMethod(words, "positionToRectangle", Q_RETURN_ARG(QRectF, end),
            Q_ARG(int, words->property("selectionEnd").toInt()));
        return !itemRect().intersects(start.united(end));
    };
    auto buttonText = [&] { return button->property("text").toString(); };
    bool passed = true;

    report(passed, !button->isVisible(), QStringLiteral("nothing selected: no button"));
    selectText(QStringLiteral("select a part"), false);
    // A much shorter wait than the settling that follows: the button is meant to hold back at
    // first, so that it does not flash up while a selection is still being made.
    pump(60);
    report(passed, !button->isVisible(), QStringLiteral("the selection just made: not yet"));
    settle(window_, 4);
    {
        const QRectF rect = itemRect();
        report(passed, button->isVisible() && rect.top() >= cursorRect().bottom() && fits() && clear(),
            QStringLiteral("selected forwards: under the cursor's line (button %1,%2 %3x%4, cursor bottom %5, "
                           "window %6x%7 of %8x%9)")
                .arg(shortest(rect.left()), shortest(rect.top()), shortest(button->width()), shortest(button->height()),
                    shortest(cursorRect().bottom()))
                .arg(window_->width())
                .arg(window_->height())
                .arg(window_->property("wantedWidth").toInt())
                .arg(window_->property("wantedHeight").toInt()));
    }
    // The save comes first in the expression, so the shot is taken even after an earlier step has
    // failed; that is when it is most useful.
    passed = save(window_, QStringLiteral("ocr-selection-copy.png")) && passed;
    const QPointF centre = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
    // Real mouse events are used here instead of clickButton(), because hit testing and the effect
    // of a press on the selection are part of what is tested. The move comes first so that the
    // pointer is over the button before it is pressed.
    sendMouse(window_, QEvent::MouseMove, centre, Qt::NoButton, Qt::NoButton);
    sendMouse(window_, QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    sendMouse(window_, QEvent::MouseButtonRelease, centre, Qt::LeftButton, Qt::NoButton);
    settle(window_, 1);
    // The click must copy the words, change the label to its confirmation and leave both the
    // selection and the button in place. Labels are looked up in the OcrPanel translation context,
    // so the test holds in any language loaded.
    report(passed,
        copied == QStringLiteral("select a part") && buttonText() == QCoreApplication::translate("OcrPanel", "已复制")
            && button->isVisible() && words->property("selectedText").toString() == QStringLiteral("select a part")
            && fits(),
        QStringLiteral("a click copies what is selected, says so, and the selection stays (copied \"%1\")")
            .arg(copied));
    passed = save(window_, QStringLiteral("ocr-selection-copy-done.png")) && passed;
    // The same words again, but with the cursor at their start. The button must now move above the
    // line, and its label must fall back from the confirmation to the plain one.
    selectText(QStringLiteral("select a part"), true);
    settle(window_, 4);
    report(passed,
        button->isVisible() && itemRect().bottom() <= cursorRect().top() && fits() && clear()
            && buttonText() == QCoreApplication::translate("OcrPanel", "复制"),
        QStringLiteral("selected backwards: over the cursor's line, 复制 again"));
    // In the first line there is no room above, so even a backward selection must get its button
    // below.
    selectText(QStringLiteral("识别出的文字"), true);
    settle(window_, 4);
    report(passed, button->isVisible() && itemRect().top() >= cursorRect().bottom() && fits() && clear(),
        QStringLiteral("backwards in the first line: no room over it, under"));
    QMetaObject::invokeMethod(words, "deselect");
    // The same short wait that was too brief for the button to appear is enough for it to go:
    // hiding has no delay.
    pump(60);
    report(passed, !button->isVisible(), QStringLiteral("the selection gone: the button too"));
    return finish(window_, passed);
}

// ---- picture part ----

class PictureCheck {
public:
    // Helper for the picture scenario. Points and rectangles passed to its methods are in pixels
    // of the picture that was read, and are converted to the item's scale at the moment of use, so
    // the same tests work at any zoom. Window and recogniser are borrowed and must outlive it.
    PictureCheck(QQuickWindow* window, CaptureOcr& ocr)
        : window_(window)
        , ocr_(ocr)
        , font_(fixtureFont)
    {
        // Set in pixels so that the drawn size does not depend on the screen's resolution;
        // checkMarks() also derives its tolerance from this value.
        font_.setPixelSize(24);
    }

    // Both the words that are painted and the answer expected from the recogniser, joined by line
    // breaks. The middle line has spaces, which the double click and word removal steps need.
    static inline const QStringList lines = {QStringLiteral("截图里的文字可以直接选中"),
        QStringLiteral("Select words on the picture"), QStringLiteral("左边选中哪里右边就是哪里")};

    QImage textPicture(QSize size, QPoint origin)
    {
        origin_ = origin;
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.setFont(font_);
        painter.setPen(QColor(32, 32, 32));
        const QFontMetricsF metrics(font_);
        // origin.y() + 48 * i is the top of a line, while drawText() wants the baseline, hence the
        // added ascent. With an origin of (30, 24) the third line's top is at 24 + 96 = 120.
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QPointF(origin.x(), origin.y() + 48 * i + metrics.ascent()), lines[i]);
        return picture;
    }
    // Works out where a word must stand from the font's advance widths: the width of the text
    // before it gives the left edge. The first occurrence in the line is used, and the word has to
    // be part of that line.
    QRectF wordRect(int line, const QString& word) const
    {
        const QFontMetricsF metrics(font_);
        const QString& text = lines[line];
        const qsizetype at = text.indexOf(word);
        return QRectF(origin_.x() + metrics.horizontalAdvance(text.left(at)), origin_.y() + line * 48,
            metrics.horizontalAdvance(word), metrics.height());
    }
    // Must succeed before the methods that use the item pointers are called. The items are looked
    // up once and kept for the later reads in the same window.
    bool findParts()
    {
        QQuickItem* root = window_->contentItem();
        words = findItem(root, QStringLiteral("ocrWords"));
        part = findItem(root, QStringLiteral("ocrPicturePart"));
        view = findItem(root, QStringLiteral("ocrPictureView"));
        picture = findItem(root, QStringLiteral("ocrPicture"));
        toggle = findItem(root, QStringLiteral("ocrPictureToggle"));
        scaleButton = findItem(root, QStringLiteral("ocrPictureScale"));
        return words && part && view && picture && toggle && scaleButton;
    }
    // Item units per picture pixel. A picture 2000 pixels wide shown 500 units wide gives 0.25. It
    // needs a picture to be present, since it divides by the picture's width.
    double perPixel() const { return picture->width() / ocr_.pictureSize().width(); }
    // The highlight rectangles now on show, converted back to picture pixels. An item inside a
    // hidden parent also reports itself as invisible, so putting the picture part away makes this
    // list empty.
    QList<QRectF> marks() const
    {
        QList<QRectF> found;
        for (QQuickItem* child : picture->childItems()) {
            if (child->objectName() == u"ocrPictureMark" && child->isVisible())
                found.append(QRectF(child->x() / perPixel(), child->y() / perPixel(), child->width() / perPixel(),
                    child->height() / perPixel()));
        }
        return found;
    }
    // Exactly one mark must stand on the word. Its sides may each be off by half the font size, 12
    // pixels here, because recognised places are not exact. Vertically it must contain the word's
    // middle and stay under twice the word's height, so that it cannot spread over the
    // neighbouring line.
    bool checkMarks(int line, const QString& word) const
    {
        const QList<QRectF> found = marks();
        const QRectF w = wordRect(line, word);
        const double half = font_.pixelSize() / 2.0;
        if (found.size() == 1) {
            const QRectF& m = found.first();
            if (std::abs(m.left() - w.left()) <= half && std::abs(m.right() - w.right()) <= half
                && m.top() < w.center().y() && w.center().y() < m.bottom() && m.height() < 2 * w.height())
                return true;
        }
        const QRectF first = found.isEmpty() ? QRectF() : found.first();
        log(QStringLiteral("  marks %1, first %2..%3 x %4..%5; wanted %6..%7 x %8..%9")
                .arg(found.size())
                .arg(shortest(first.left()), shortest(first.right()), shortest(first.top()), shortest(first.bottom()),
                    shortest(w.left()), shortest(w.right()), shortest(w.top()), shortest(w.bottom())));
        return false;
    }
    QString itemText() const { return words->property("text").toString(); }
    QString selectedText() const
    {
        // Qt's text selection separates paragraphs with U+2029; turning it into a line break lets
        // the tests compare with ordinary strings.
        return words->property("selectedText").toString().replace(QChar(0x2029), QLatin1Char('\n'));
    }
    // Selects the first occurrence through the words item and waits for the marks to follow.
    // Returns false without touching the selection if the text is absent, which also stops the &&
    // chains of the callers.
    bool selectWord(const QString& text)
    {
        const int start = int(itemText().indexOf(text));
        if (start < 0)
            return false;
        QMetaObject::invokeMethod(words, "select", Q_ARG(int, start), Q_ARG(int, start + int(text.size())));
        settle(window_, 4);
        return true;
    }
    // Two pixels inside the word's left edge at mid-height: on the word, yet nearest to the gap
    // before its first letter, where the selection should begin. rightPoint() mirrors this at the
    // end.
    QPointF leftPoint(int line, const QString& word) const
    {
        const QRectF r = wordRect(line, word);
        return QPointF(r.left() + 2, r.center().y());
    }
    QPointF rightPoint(int line, const QString& word) const
    {
        const QRectF r = wordRect(line, word);
        return QPointF(r.right() - 2, r.center().y());
    }
    // Sends one mouse event at a point of the picture. buttons is what is held down after the
    // event, so a release passes none. Pending events are processed before returning, so the next
    // event meets an up-to-date window.
    void clickPicture(QEvent::Type type, QPointF point, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = {})
    {
        const QPointF scene = picture->mapToScene(point * perPixel());
        // A move is not caused by a button, so it carries none of its own; a held button shows
        // only in buttons.
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, scene, scene, window_->mapToGlobal(scene.toPoint()), button, buttons, modifiers,
            QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(window_, &event);
        QCoreApplication::processEvents();
    }
    void dragPicture(QPointF from, QPointF to)
    {
        clickPicture(QEvent::MouseButtonPress, from, Qt::LeftButton);
        // Eight even steps instead of one jump, as a hand would move. A drag of 80 pixels visits
        // 10, 20 and so on to 80, so the last move already lies on the end point before the
        // release.
        for (int i = 1; i <= 8; ++i)
            clickPicture(QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
        clickPicture(QEvent::MouseButtonRelease, to, Qt::NoButton);
        settle(window_, 4);
    }
    // Tells whether the first mark lies wholly in the visible part of the scrolled view. False if
    // nothing is marked.
    bool marksInView() const
    {
        const QList<QRectF> found = marks();
        if (found.isEmpty())
            return false;
        const QRectF m = found.first();
        // The mark is carried from picture pixels into the view's content coordinates, where
        // contentX and contentY describe the scroll position.
        const QRectF content(picture->x() + m.x() * perPixel(), picture->y() + m.y() * perPixel(),
            m.width() * perPixel(), m.height() * perPixel());
        // Half a unit of slack on each side: the origin moves back by 0.5, so the size must grow
        // by 1.
        const QRectF shown(view->property("contentX").toReal() - 0.5, view->property("contentY").toReal() - 0.5,
            view->width() + 1, view->height() + 1);
        return shown.contains(content);
    }

    // The six items belong to the window and are null until findParts() has run.
    QQuickItem* words = nullptr;
    QQuickItem* part = nullptr;
    QQuickItem* view = nullptr;
    QQuickItem* picture = nullptr;
    QQuickItem* toggle = nullptr;
    QQuickItem* scaleButton = nullptr;

private:
    QQuickWindow* window_;
    CaptureOcr& ocr_;
    QFont font_;
    QPoint origin_;
};

// Checks the picture shown beside its words: marks that follow the selection, selecting by mouse
// in the picture, editing and merging the words, putting the picture away, and a large picture
// that must be scaled. Many steps rely on the selection or text left by the one before, so their
// order matters.
int OcrCheck::picture()
{
    PictureCheck c(window_, *ocr_);
    showOffScreen(window_);
    if (!readAndWait(c.textPicture(QSize(420, 190), QPoint(30, 24))))
        return finish(window_, false);
    if (!c.findParts()) {
        log(QStringLiteral("FAIL: the window's parts are missing"));
        return finish(window_, false);
    }
    // A copy, because replace() changes the string in place and the recogniser's text is compared
    // again below.
    QString read = ocr_->text();
    log(QStringLiteral("read: %1").arg(read.replace(QLatin1Char('\n'), QStringLiteral(" / "))));
    bool passed = true;
    auto press = [&](QQuickItem* item) {
        clickButton(item);
        settle(window_, 4);
    };
    auto viewScale = [&] { return c.view->property("scale").toReal(); };
    const QString three = PictureCheck::lines.join(QLatin1Char('\n'));

    report(
        passed, ocr_->text() == three && ocr_->placed(), QStringLiteral("the three lines are read, with their places"));
    // Kept with the window's width so that, after the picture has been put away and brought back,
    // the layout can be shown to return to the same sizes.
    const double wordsWidth0 = window_->property("wordsWidth").toReal();
    const int beside = window_->width();
    // The two parts must fill the window's width exactly. The button with the percentage stays
    // hidden while the picture already has its own size.
    report(passed,
        c.part->isVisible() && wordsWidth0 + window_->property("pictureWidth").toReal() == window_->width()
            && wordsWidth0 < window_->width() && std::abs(viewScale() - 1) < 1e-6 && !c.scaleButton->isVisible(),
        QStringLiteral("the picture stands beside its words at its own size (window %1 x %2)")
            .arg(window_->width())
            .arg(window_->height()));
    report(passed,
        c.picture->x() >= 0 && c.picture->x() + c.picture->width() <= c.view->width() + 0.01
            && c.picture->height() <= c.view->height() + 0.01,
        QStringLiteral("the picture is whole in its part"));
    report(passed, c.marks().isEmpty(), QStringLiteral("nothing selected: nothing marked"));
    report(passed, c.selectWord(QStringLiteral("可以直接")) && c.checkMarks(0, QStringLiteral("可以直接")),
        QStringLiteral("words selected at the right are marked where they stand in the picture"));
    passed = save(window_, QStringLiteral("ocr-picture-selected.png")) && passed;
    // The selection runs across a line break, so it needs one mark on each of the two lines.
    report(passed, c.selectWord(QStringLiteral("选中\nSelect words")) && c.marks().size() == 2,
        QStringLiteral("a selection over two lines is marked on both"));
    // Cleared so that the words found selected afterwards can only come from the drag.
    QMetaObject::invokeMethod(c.words, "deselect");
    c.dragPicture(c.leftPoint(1, QStringLiteral("words on")), c.rightPoint(1, QStringLiteral("words on")));
    report(passed, c.selectedText() == QStringLiteral("words on") && c.checkMarks(1, QStringLiteral("words on")),
        QStringLiteral("a drag over words in the picture selects them: '%1'").arg(c.selectedText()));
    c.dragPicture(c.rightPoint(1, QStringLiteral("words on")), c.leftPoint(1, QStringLiteral("words on")));
    report(passed, c.selectedText() == QStringLiteral("words on"),
        QStringLiteral("and from right to left: '%1'").arg(c.selectedText()));
    c.dragPicture(c.leftPoint(0, QStringLiteral("直接选中")), c.rightPoint(1, QStringLiteral("Select")));
    report(passed, c.selectedText() == QStringLiteral("直接选中\nSelect"),
        QStringLiteral("a drag from one line to the next takes both parts: '%1'")
            .arg(c.selectedText().replace(QLatin1Char('\n'), QStringLiteral(" / "))));
    passed = save(window_, QStringLiteral("ocr-picture-dragged.png")) && passed;
    {
        const QPointF centre = c.wordRect(1, QStringLiteral("picture")).center();
        c.clickPicture(QEvent::MouseButtonPress, centre, Qt::LeftButton);
        c.clickPicture(QEvent::MouseButtonRelease, centre, Qt::NoButton);
        c.clickPicture(QEvent::MouseButtonPress, centre, Qt::LeftButton);
        // The second press is followed by the double click event before its release, the order in
        // which Qt Quick receives a real double click.
        c.clickPicture(QEvent::MouseButtonDblClick, centre, Qt::LeftButton);
        c.clickPicture(QEvent::MouseButtonRelease, centre, Qt::NoButton);
        settle(window_, 4);
    }
    report(passed, c.selectedText() == QStringLiteral("picture"),
        QStringLiteral("a double click takes the word: '%1'").arg(c.selectedText()));
    // Besides clearing the selection, this click leaves the cursor before the first letter of the
    // last line, which is the anchor for the Shift+click that follows.
    c.clickPicture(QEvent::MouseButtonPress, c.leftPoint(2, QStringLiteral("左边")), Qt::LeftButton);
    c.clickPicture(QEvent::MouseButtonRelease, c.leftPoint(2, QStringLiteral("左边")), Qt::NoButton);
    settle(window_, 4);
    report(passed, c.selectedText().isEmpty() && c.marks().isEmpty(), QStringLiteral("a click selects nothing"));
    c.clickPicture(
        QEvent::MouseButtonPress, c.rightPoint(2, QStringLiteral("左边选中")), Qt::LeftButton, Qt::ShiftModifier);
    c.clickPicture(
        QEvent::MouseButtonRelease, c.rightPoint(2, QStringLiteral("左边选中")), Qt::NoButton, Qt::ShiftModifier);
    settle(window_, 4);
    report(passed, c.selectedText() == QStringLiteral("左边选中"),
        QStringLiteral("Shift+click selects up to there: '%1'").arg(c.selectedText()));
    // Starts near the bottom right corner, at (416, 186) in the 420 x 190 picture, away from all
    // words, which must count as the end of the last line. leftPoint() uses the first of the two
    // occurrences of its word, so the selection runs from there to the line's end; the test checks
    // the ending and that no other line was touched.
    c.dragPicture(QPointF(ocr_->pictureSize().width() - 4, ocr_->pictureSize().height() - 4),
        c.leftPoint(2, QStringLiteral("哪里")));
    report(passed, c.selectedText().endsWith(QStringLiteral("哪里")) && !c.selectedText().contains(QLatin1Char('\n')),
        QStringLiteral("a drag from the empty corner starts at the last line's end: '%1'").arg(c.selectedText()));
    // Three characters put in front shift every later position in the text. The marks must still
    // land on the same places in the picture, so they cannot rest on raw text positions.
    QMetaObject::invokeMethod(c.words, "insert", Q_ARG(int, 0), Q_ARG(QString, QStringLiteral("前言：")));
    settle(window_, 4);
    report(passed, c.selectWord(QStringLiteral("可以直接")) && c.checkMarks(0, QStringLiteral("可以直接")),
        QStringLiteral("words typed in front leave the rest where it stands"));
    {
        // Searched for afresh because the insertion above has moved it. Six characters are
        // removed, the word and its trailing space.
        const int i = int(c.itemText().indexOf(QStringLiteral("words ")));
        QMetaObject::invokeMethod(c.words, "remove", Q_ARG(int, i), Q_ARG(int, i + 6));
        settle(window_, 4);
    }
    report(passed, c.selectWord(QStringLiteral("picture")) && c.checkMarks(1, QStringLiteral("picture")),
        QStringLiteral("and so do words taken out"));

    QQuickItem* merge = findItem(window_->contentItem(), QStringLiteral("ocrMergeLines"));
    report(passed, merge && merge->isVisible(), QStringLiteral("合并换行 is offered"));
    if (merge)
        press(merge);
    {
        bool ok = !c.itemText().contains(QLatin1Char('\n'));
        ok = ok && c.selectWord(QStringLiteral("picture")) && c.checkMarks(1, QStringLiteral("picture"));
        // This selection is left standing on purpose: the steps below hide and show the picture
        // and expect the same words to be marked again.
        ok = ok && c.selectWord(QStringLiteral("右边就是")) && c.checkMarks(2, QStringLiteral("右边就是"));
        report(passed, ok, QStringLiteral("the lines merged, every word is still marked where it stands"));
    }
    passed = save(window_, QStringLiteral("ocr-picture-merged.png")) && passed;
    press(c.toggle);
    report(passed,
        !c.part->isVisible() && window_->width() == window_->property("wordsWidth").toReal()
            && window_->width() < beside && c.marks().isEmpty() && !window_->property("pictureWanted").toBool(),
        QStringLiteral("the button puts the picture away: the window is the words' alone (%1 wide, %2 beside it)")
            .arg(window_->width())
            .arg(beside));
    passed = save(window_, QStringLiteral("ocr-picture-away.png")) && passed;
    press(c.toggle);
    report(passed,
        c.part->isVisible() && window_->width() == beside && window_->property("wordsWidth").toReal() == wordsWidth0
            && c.checkMarks(2, QStringLiteral("右边就是")),
        QStringLiteral("and brings it back, the selection marked"));

    // Far larger than its part of the window, with the words near the lower right. Shown at its
    // own size, the view has to scroll to reach them, which the later steps depend on.
    if (!readAndWait(c.textPicture(QSize(2000, 1200), QPoint(1500, 900))))
        return finish(window_, false);
    const double scale0 = viewScale();
    const QString before = c.scaleButton->property("text").toString();
    // The label is the scale as a percentage rounded half up: a scale of 0.276 gives floor(27.6 +
    // 0.5), so "28%".
    report(passed,
        ocr_->text() == three && scale0 < 0.6 && c.scaleButton->isVisible()
            && before == QStringLiteral("%1%").arg(int(std::floor(scale0 * 100 + 0.5)))
            && c.picture->width() <= c.view->width() + 0.01 && c.picture->height() <= c.view->height() + 0.01,
        QStringLiteral("a large picture is fitted in its part (%1, window %2 x %3)")
            .arg(before)
            .arg(window_->width())
            .arg(window_->height()));
    report(passed, c.selectWord(QStringLiteral("words on")) && c.checkMarks(1, QStringLiteral("words on")),
        QStringLiteral("and marked as well"));
    passed = save(window_, QStringLiteral("ocr-picture-fitted.png")) && passed;
    press(c.scaleButton);
    report(passed, std::abs(viewScale() - 1) < 1e-6,
        QStringLiteral("a click on the percentage shows it at its own size (%1)")
            .arg(c.scaleButton->property("text").toString()));
    // Selecting in the words must scroll the picture, since at its own size the view shows just a
    // portion of it.
    report(passed, c.selectWord(QStringLiteral("左边选中")) && c.marksInView(),
        QStringLiteral("what is selected in the words is brought into sight in the picture"));
    c.dragPicture(c.leftPoint(2, QStringLiteral("哪里右边")), c.rightPoint(2, QStringLiteral("哪里右边")));
    report(passed, c.selectedText() == QStringLiteral("哪里右边"),
        QStringLiteral("a drag selects at this size too: '%1'").arg(c.selectedText()));
    passed = save(window_, QStringLiteral("ocr-picture-own-size.png")) && passed;
    {
        const double x0 = c.view->property("contentX").toReal();
        const double y0 = c.view->property("contentY").toReal();
        const QPointF p = c.wordRect(0, PictureCheck::lines[0]).topLeft();
        // Starts 60 pixels above the first line, at (1500, 840), where there are no words to grab.
        // The drag goes right and down, so the content follows and both contentX and contentY must
        // shrink, while the earlier selection stays untouched.
        c.dragPicture(QPointF(p.x(), p.y() - 60), QPointF(p.x() + 40, p.y() - 30));
        const double x1 = c.view->property("contentX").toReal();
        const double y1 = c.view->property("contentY").toReal();
        report(passed, c.selectedText() == QStringLiteral("哪里右边") && x1 < x0 - 1 && y1 < y0 - 1,
            QStringLiteral("a drag beside the words moves the picture (%1, %2 to %3, %4)")
                .arg(shortest(x0), shortest(y0), shortest(x1), shortest(y1)));
    }
    press(c.scaleButton);
    report(passed, std::abs(viewScale() - scale0) < 1e-6, QStringLiteral("and a second click fits it again"));
    // Text handed over without a picture must drop the picture part and its toggle, although the
    // last read had both.
    ocr_->showText(QStringLiteral("words read before"));
    settle(window_, 4);
    report(passed,
        !c.part->isVisible() && !c.toggle->isVisible() && window_->property("wordsWidth").toReal() == window_->width(),
        QStringLiteral("words from no picture stand alone"));
    // A fresh read brings a picture back, so that dropPicture() has something to release.
    if (!readAndWait(c.textPicture(QSize(420, 190), QPoint(30, 24))))
        return finish(window_, false);
    ocr_->dropPicture();
    settle(window_, 4);
    report(
        passed, !c.part->isVisible() && ocr_->picture().isNull(), QStringLiteral("the picture goes with the window"));
    return finish(window_, passed);
}

// ---- translation part and Ctrl+C ----

int OcrCheck::translation()
{
    // No translation service is involved: the request signal is caught here, and the scenario
    // plays the service by calling translationFinished() with the ticket of the latest request.
    int ticket = 0;
    bool setupAsked = false;
    QObject::connect(ocr_.get(), &CaptureOcr::translateRequested, [&](const QString&, int t) { ticket = t; });
    QObject::connect(ocr_.get(), &CaptureOcr::translationSetupRequested, [&] { setupAsked = true; });
    ocr_->showText(QStringLiteral("Screenshots are read on this computer. Nothing leaves it until you ask for a\n"
                                  "translation, and then only the words go to the service you chose.\n\nFile\nEdit\n"
                                  "View"));
    showOffScreen(window_);
    settle(window_, 4);
    // The height without a translation part, used as the yardstick for the part being open or
    // closed.
    const int plain0 = window_->height();
    QObject* translate = findObject(window_, "translateWords");
    bool result = translate != nullptr;
    // The answers to play back: the name goes into the log and the shot's file name, kind and text
    // go to the recogniser. Two entries share kind 2 and differ in whether a text comes with it.
    const struct {
        const char* name;
        int kind;
        QString text;
    } answers[] = {
        {"done", 0,
            QStringLiteral("截图在这台电脑上识别。在你要求翻译之前，什么都不会离开这台电脑；翻译时也只有文字会发给你选"
                           "的服务。\n文件\n编辑\n视图")},
        {"failed", 1, QStringLiteral("接口返回 401: Incorrect API key provided")},
        {"service", 2, QString()},
        {"key", 2, QStringLiteral("翻译服务的密钥不对或没有权限（接口返回 401）")},
        {"plugin", 3, QString()},
        {"off", 4, QString()},
    };
    if (translate) {
        for (const auto& answer : answers) {
            const QString name = QLatin1String(answer.name);
            clickButton(translate);
            settle(window_, 4);
            // The waiting state looks the same before any answer, so one shot of it is enough.
            if (name == u"done")
                result = save(window_, QStringLiteral("ocr-translation-working.png")) && result;
            ocr_->translationFinished(ticket, answer.kind, answer.text);
            settle(window_, 4);
            // Looked up again after every answer, and allowed to be missing; the log then shows -1
            // or an empty string instead.
            QObject* text = findObject(window_, "ocrTranslationText");
            QObject* note = findObject(window_, "ocrTranslationNote");
            QObject* setup = findObject(window_, "setupTranslation");
            const bool setupShown = visibleOf(setup);
            log(QStringLiteral("translation %1: %2 x %3 (plain %4), text %5, note '%6', button %7 '%8'")
                    .arg(name)
                    .arg(window_->width())
                    .arg(window_->height())
                    .arg(plain0)
                    .arg(text ? text->property("text").toString().size() : -1)
                    .arg(note ? note->property("text").toString() : QString())
                    .arg(setupShown ? 1 : 0)
                    .arg(setup ? setup->property("text").toString() : QString()));
            result = result && plain0 < window_->height();
            // Where an answer offers the setup button it is pressed, and by the end of the
            // scenario at least one such press must have reached translationSetupRequested.
            if (setupShown)
                clickButton(setup);
            result = save(window_, QStringLiteral("ocr-translation-%1.png").arg(name)) && result;
        }
    }
    QObject* close = findObject(window_, "closeTranslation");
    if (close)
        clickButton(close);
    settle(window_, 4);
    // Closing must return the window to exactly its former height, not merely hide the part.
    const bool closed = close && window_->height() == plain0 && !ocr_->translationShown();
    log(QStringLiteral("translation part closed by its button: %1 (%2, plain %3)")
            .arg(closed ? QStringLiteral("ok") : QStringLiteral("FAIL"))
            .arg(window_->height())
            .arg(plain0));
    result = closed ? save(window_, QStringLiteral("ocr-translation-closed.png")) && result : false;
    // Opens the translation again, so that the new text shown at the end has an open part to
    // close. The answer is given right after the click, so the ticket must have arrived during it.
    if (translate) {
        clickButton(translate);
        ocr_->translationFinished(ticket, 0, QStringLiteral("译文"));
        settle(window_, 4);
        result = result && plain0 < window_->height();
    }

    QString copied;
    int closes = 0;
    QObject::connect(ocr_.get(), &CaptureOcr::copyRequested, [&](const QString& text) { copied = text; });
    QObject::connect(ocr_.get(), &CaptureOcr::closeRequested, [&] { ++closes; });
    bool ctrlC = false;
    if (QObject* words = findObject(window_, "ocrWords")) {
        // The first 11 characters are the word "Screenshots". While something is selected, Ctrl+C
        // belongs to the text item, so the window's own handler must decline it.
        QMetaObject::invokeMethod(words, "select", Q_ARG(int, 0), Q_ARG(int, 11));
        auto copyKey = [&](int modifiers) {
            // Functions written in QML take and return QVariant when called by name, so the event
            // is passed as a map with the two fields key and modifiers.
            QVariant taken;
            const QVariantMap event{{QStringLiteral("key"), int(Qt::Key_C)}, {QStringLiteral("modifiers"), modifiers}};
            QMetaObject::invokeMethod(window_, "copyKey", Q_RETURN_ARG(QVariant, taken), Q_ARG(QVariant, event));
            return taken.toBool();
        };
        bool notTaken = !copyKey(int(Qt::ControlModifier)) && copied.isEmpty() && closes == 0;
        QMetaObject::invokeMethod(words, "deselect");
        // With nothing selected the handler would take Ctrl+C, so this shows that the added Shift
        // alone makes it decline.
        notTaken = notTaken && !copyKey(int(Qt::ControlModifier | Qt::ShiftModifier)) && closes == 0;
        // Now a real key event, sent through the window: with no selection it must copy the whole
        // text and ask to close exactly once. The text 0x3 is the control character that Ctrl+C
        // carries.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_C, Qt::ControlModifier, QString(QChar(0x3)), false, 1);
        QCoreApplication::sendEvent(window_, &press);
        settle(window_, 4);
        ctrlC = notTaken && copied == ocr_->text() && closes == 1;
    }
    log(QStringLiteral("Ctrl+C: %1 (copied %2 of %3 characters, closes %4)")
            .arg(ctrlC ? QStringLiteral("ok") : QStringLiteral("FAIL"))
            .arg(copied.size())
            .arg(ocr_->text().size())
            .arg(closes));
    // New words make the old translation meaningless, so its part must close by itself and the
    // window must take its plain height.
    ocr_->showText(QStringLiteral("other words"));
    settle(window_, 4);
    log(QStringLiteral("translation closed: %1 (plain %2), setup asked %3")
            .arg(window_->height())
            .arg(plain0)
            .arg(setupAsked ? 1 : 0));
    const bool passed = ctrlC && result && setupAsked && !ocr_->translationShown()
        && window_->property("plainHeight").toReal() == window_->height();
    return finish(window_, passed);
}

// ---- result bubble and key-again hint ----

int OcrCheck::bubble()
{
    QQuickWindow* bubble = makeWindow(QStringLiteral("OcrBubble"),
        {{QStringLiteral("frame"), QVariant::fromValue(frame_.get())},
            {QStringLiteral("host"), QVariant::fromValue(static_cast<QObject*>(ocr_.get()))}});
    if (!bubble)
        return 3;
    showOffScreen(bubble);
    bool passed = true;
    // Four lines, the third too long for the bubble and the fourth not meant to appear, so the
    // shot shows where the ellipsis falls.
    const QString copiedWords = QStringLiteral(
        "按下快捷键直接框选屏幕上的文字，松开鼠标就识别并复制到剪贴板，可以马上粘贴。\n"
        "Quillet 截图 2.4 版本：识别在这台电脑上完成，不联网。\n"
        "第三行写得足够长，长到在气泡的第三行末尾一定会被省略号截断，这样就能看到省略号出现在哪里了对吧。\n"
        "第四行不应该出现在气泡里。");
    const struct {
        const char* phase;
        QString words, detail;
    } phases[] = {
        {"reading", QString(), QString()},
        {"copied", copiedWords, QString()},
        {"copiedTable", QStringLiteral("项目\t数量\t金额\n苹果\t3\t15.00\n香蕉\t5\t12.50"),
            QStringLiteral("已复制为表格（3 行 × 3 列）")},
        {"copiedFallback", QStringLiteral("第一行普通文字\n第二行普通文字"),
            QStringLiteral("未检测到表格，已复制纯文字")},
        {"none", QString(), QString()},
    };
    auto item = [&](const char* name) { return findItem(bubble->contentItem(), QLatin1String(name)); };
    for (const auto& p : phases) {
        const QString phase = QLatin1String(p.phase);
        QMetaObject::invokeMethod(
            bubble, "present", Q_ARG(QVariant, phase), Q_ARG(QVariant, p.words), Q_ARG(QVariant, p.detail));
        settle(bubble, 4);
        if (phase == u"copied") {
            QQuickItem* headline = item("ocrBubbleHeadline");
            QQuickItem* edit = item("ocrBubbleEdit");
            QQuickItem* edge = item("ocrBubbleEdge");
            const int headlinePx = headline ? headline->property("font").value<QFont>().pixelSize() : 0;
            const int editPx = edit ? edit->property("fontSize").toInt() : 0;
            // A missing headline counts as truncated, so that the log line does not suggest it was
            // fine.
            const bool truncated = headline ? headline->property("truncated").toBool() : true;
            const QColor fill = edge ? edge->property("fill").value<QColor>() : QColor();
            const bool watch = bubble->property("dismissOnOutside").toBool();
            // All the parts must exist, the edit button's font must be smaller than the
            // headline's, the edge must not be fully transparent, and an unpinned bubble must
            // watch for clicks outside it.
            const bool ok = headline && item("ocrBubblePin") && edit && item("ocrBubbleClose") && edge
                && editPx < headlinePx && !truncated && fill.alpha() > 0 && watch;
            log(QStringLiteral("bubble checks: headline=%1px edit=%2px truncated=%3 edgeAlpha=%4 watch=%5 -> %6")
                    .arg(headlinePx)
                    .arg(editPx)
                    .arg(truncated ? QStringLiteral("yes") : QStringLiteral("no"))
                    .arg(fill.alpha())
                    .arg(watch ? QStringLiteral("yes") : QStringLiteral("no"),
                        ok ? QStringLiteral("ok") : QStringLiteral("FAIL")));
            passed = passed && ok;
        }
        log(QStringLiteral("bubble %1: %2 x %3").arg(phase).arg(bubble->width()).arg(bubble->height()));
        passed = save(bubble, QStringLiteral("ocr-bubble-%1.png").arg(phase)) && passed;
        if (phase == u"copied") {
            // A pinned bubble must stop closing on outside clicks. The pin is taken off again
            // afterwards so that the remaining phases start from the normal state.
            bubble->setProperty("pinned", true);
            settle(bubble, 4);
            const bool ok = bubble->property("pinned").toBool() && !bubble->property("dismissOnOutside").toBool();
            log(QStringLiteral("bubble pinned check: %1").arg(ok ? QStringLiteral("ok") : QStringLiteral("FAIL")));
            passed = passed && ok;
            passed = save(bubble, QStringLiteral("ocr-bubble-pinned.png")) && passed;
            bubble->setProperty("pinned", false);
            settle(bubble, 4);
        }
    }
    return finish(bubble, passed);
}

// Shows the hint about pressing the key again and checks that the window is wide enough for its
// text.
int OcrCheck::keyAgain()
{
    QQuickWindow* hint
        = makeWindow(QStringLiteral("KeyAgainHint"), {{QStringLiteral("frame"), QVariant::fromValue(frame_.get())}});
    if (!hint)
        return 3;
    // Set after creation, so the window has to resize itself to words that arrive late.
    hint->setProperty("key", QStringLiteral("Ctrl+Alt+A"));
    hint->setProperty("what", QCoreApplication::translate("qx::captureplugin::CaptureApp", "截图"));
    showOffScreen(hint);
    settle(hint, 4);
    QQuickItem* words = findItem(hint->contentItem(), QStringLiteral("keyAgainWords"));
    const double wordsWidth = words ? words->width() : 0;
    // The words must have been laid out at all, and the window must leave at least 24 beside them:
    // words 200 wide need a window of 224 or more.
    const bool ok = words && wordsWidth > 0 && hint->width() >= wordsWidth + 24;
    log(QStringLiteral("key again: %1 x %2, words %3 -> %4")
            .arg(hint->width())
            .arg(hint->height())
            .arg(shortest(wordsWidth), ok ? QStringLiteral("ok") : QStringLiteral("FAIL")));
    // Saved before the result is combined, so the shot exists even if the width test failed.
    const bool saved = save(hint, QStringLiteral("key-again.png"));
    return finish(hint, ok && saved);
}

} // namespace

// Entry point for the check. The returned number is 3 if the scenario's window could not be
// created, and otherwise what finish() makes of the outcome.
int runOcr(const QStringList& arguments)
{
    OcrCheck check(arguments);
    return check.run();
}

} // namespace qx::captureplugin::preview
