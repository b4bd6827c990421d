/*
 * Drives the model's automatic hiding of sensitive text with a hand-answered scan in place of a
 * real one, and checks the word lists and detector rules beneath it. A test sets a selection,
 * which leads to a scan request either after a rest or at once. The test then answers that
 * request, and the model turns the lines into places to hide. Requests stay queued in the scanner
 * until a test answers them, so tests can answer late, out of order or after a cancel. Notices
 * collect in order, which lets a test read the last one as the result of its latest step.
 */
#include "model_fixture.h"

#include "capture/annotation/hit_testing.h"
#include "capture/annotation/sensitive_text.h"
#include "capture/contracts/redact_rules.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

using namespace qx::capture;
using namespace qx::capture::annot;
using namespace qx::capture::testing;

namespace {

// The corners run clockwise from the top left, as a polygon, so the fake scanner can shift the
// line with a plain translate.
RedactLine line(QRectF box, const QString& text)
{
    RedactLine l;
    l.corners = QPolygonF{box.topLeft(), box.topRight(), box.bottomRight(), box.bottomLeft()};
    l.text = text;
    return l;
}

// A scan hook that keeps its requests for the test to answer.
struct FakeScanner {
    struct Request {
        QRect area;
        std::function<void(RedactScan)> done;
    };
    // Entries are never removed, so an index is the order in which scans were asked for and the
    // size is the number of scans so far.
    QList<Request> requests;
    // Cancelling only counts here and leaves the request in the list. A test can therefore still
    // answer a cancelled scan and see what the model does with a late result.
    int cancels = 0;
    RedactRules rules;

    // The lambdas keep a pointer to this scanner, so it has to stay in place as long as the model
    // may call them.
    SmartHooks hooks(bool autoScan = true)
    {
        SmartHooks h;
        h.scan = [this](const QImage&, const QRect& area, double, std::function<void(RedactScan)> done) {
            requests.append({area, std::move(done)});
        };
        h.cancel = [this] { ++cancels; };
        // Read at the time of the call, so a change to the rules after the hooks are set still
        // reaches the model.
        h.rules = [this] { return rules; };
        h.autoScan = [autoScan] { return autoScan; };
        return h;
    }

    // Answers with lines placed relative to the selection at `selection`; the
    // scan gives them relative to the area it read around it.
    void answer(int index, QList<RedactLine> lines, QPoint selection = QPoint(100, 100))
    {
        // With the selection at (100, 100) and an area that starts at (56, 52), lines shift by
        // (44, 48): a line at (10, 10) of the selection is handed over at (54, 58) of the area.
        RedactScan scan;
        for (RedactLine& l : lines)
            l.corners.translate(selection - requests[index].area.topLeft());
        scan.lines = std::move(lines);
        // Runs the model's callback directly, so the checks after an answer need no event loop.
        requests[index].done(std::move(scan));
    }
};

// Two sensitive lines of a scan of the area (100, 100, 300, 100).
QList<RedactLine> twoPlaces()
{
    // The third line matches no rule. It separates the count of places found, 2, from the count of
    // lines read, 3.
    return {line(QRectF(10, 10, 200, 20), QStringLiteral("13812345678")),
        line(QRectF(10, 50, 200, 20), QStringLiteral("alice@example.com")),
        line(QRectF(10, 80, 200, 15), QStringLiteral("nothing here"))};
}

struct SmartRedaction : ::testing::Test, ModelFixture {
    FakeScanner scanner;
    QStringList notices;

    void SetUp() override
    {
        QObject::connect(&model, &AnnotationModel::notice, [this](const QString& text) { notices.append(text); });
        // The hooks go in before the start, and the notice connection before both, so nothing the
        // model says or asks for in a test is missed.
        model.setSmartHooks(scanner.hooks());
        model.start(plainPicture(), 1, defaultToolStyles());
    }

    // Waits, by events, for the scan timer to ask for count scans.
    bool waitForRequests(int count)
    {
        // Gives up after ten seconds and returns false, so a scan that never comes fails the test
        // instead of hanging it. It also stops at the first moment the count is reached, so a test
        // that wants an exact number checks the size itself.
        QDeadlineTimer deadline(10000);
        while (scanner.requests.size() < count && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
        return scanner.requests.size() >= count;
    }
};

} // namespace

// Word lists are cut at ASCII and full-width separators and at line breaks, then trimmed and freed
// of duplicates.
TEST(RedactRules, WordsAndUserNames)
{
    // The second alpha is dropped, and the run of line breaks, full-width comma and semicolon
    // before delta yields no empty words.
    EXPECT_EQ(splitRedactWords(QStringLiteral(" alpha, beta；gamma、alpha\n\r，;delta ")),
        (QStringList{
            QStringLiteral("alpha"), QStringLiteral("beta"), QStringLiteral("gamma"), QStringLiteral("delta")}));
    // Duplicates are found without regard to case and the first spelling stays: bob wins over BOB.
    EXPECT_EQ(redactUserWords(QStringLiteral(" bob "), QStringLiteral("BOB"), QStringLiteral("build")),
        (QStringList{QStringLiteral("bob"), QStringLiteral("build")}));
    EXPECT_EQ(redactUserWords(QString(), QStringLiteral("  "), QString()), QStringList());
    const RedactRules defaults;
    EXPECT_TRUE(
        defaults.phone && defaults.idNumber && defaults.card && defaults.email && defaults.secret && defaults.identity);
    EXPECT_FALSE(defaults.network || defaults.allText);
    const RedactRules rules = captureRedactRules(true, false, QStringLiteral("x;y"));
    EXPECT_TRUE(rules.network);
    EXPECT_EQ(rules.words, (QStringList{QStringLiteral("x"), QStringLiteral("y")}));
}

TEST(ScanSensitive, RulesChooseTheDetectorsAndResultsSortByPlace)
{
    // The lower line comes first in the input, so finding phone before ip in the results shows a
    // sort by position and not by input order. The last line has no text and must never give a
    // box, not even when all text is hidden.
    const QList<RedactLine> lines{line(QRectF(0, 50, 300, 20), QStringLiteral("ip 192.168.1.20")),
        line(QRectF(0, 0, 300, 20), QStringLiteral("call 13812345678")), line(QRectF(0, 100, 2, 20), QString())};
    RedactRules rules;
    QList<SensitiveBox> boxes = scanSensitive(lines, rules, QImage());
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_EQ(boxes[0].family, QStringLiteral("phone"));
    rules.network = true;
    boxes = scanSensitive(lines, rules, QImage());
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].family, QStringLiteral("phone"));
    EXPECT_EQ(boxes[1].family, QStringLiteral("ip"));
    rules.phone = false;
    EXPECT_EQ(scanSensitive(lines, rules, QImage()).size(), 1);
    // The phone rule is still off here, so the upper line can only be found as plain text. The
    // empty third line keeps the count at two.
    rules.allText = true;
    boxes = scanSensitive(lines, rules, QImage());
    ASSERT_EQ(boxes.size(), 2);
    EXPECT_EQ(boxes[0].family, QStringLiteral("text"));
}

TEST_F(SmartRedaction, ASelectionThatRestsScansOnce)
{
    // The five changes run without a return to the event loop, so the rest timer cannot fire
    // between them and only the last selection, at x = 104, is read.
    for (int x = 0; x < 5; ++x)
        model.setCrop(QRect(100 + x, 100, 300, 100));
    ASSERT_TRUE(waitForRequests(1));
    // The wait ends with the first request, so the exact count is checked here. In the area below,
    // 104 - 48 gives the left edge 56, and the right edge 404 + 48 is cut to the picture's 400,
    // which leaves a width of 344.
    EXPECT_EQ(scanner.requests.size(), 1);
    // The selection and a margin of 48 around it, on the 400 x 300 picture.
    EXPECT_EQ(scanner.requests[0].area, QRect(56, 52, 344, 196));
}

TEST_F(SmartRedaction, OneClickRedactsEveryPlaceInOneStep)
{
    model.setCrop(QRect(100, 100, 300, 100));
    ASSERT_TRUE(waitForRequests(1));
    // Attached after the scan was asked for, so it counts only the change that the answer brings.
    SignalCount smart(&model, &AnnotationModel::smartChanged);
    scanner.answer(0, twoPlaces());
    EXPECT_EQ(model.smartFound(), 2);
    EXPECT_EQ(smart.count, 1);

    model.smartRedact();
    EXPECT_EQ(model.itemCount(), 2);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("智能打码"));
    // The count goes to -1 once the places are hidden and comes back as 2 after the undo, without
    // a second scan.
    EXPECT_EQ(model.smartFound(), -1);
    ASSERT_FALSE(notices.isEmpty());
    EXPECT_EQ(notices.last(), QStringLiteral("已打码 2 处 · Ctrl+Z 撤销 · 自动找的可能有漏，发出去前再看一眼"));
    for (const Item& item : model.document().items) {
        EXPECT_EQ(item.kind, Kind::Redact);
        EXPECT_TRUE(QRect(100, 100, 300, 100).contains(itemRect(item)));
    }
    // One undo takes both items away, which proves that they were added as a single command.
    model.undo();
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_EQ(model.smartFound(), 2);
    // The reminder to look again before sending comes with the first redaction only; the second
    // notice ends after the undo hint.
    model.smartRedact();
    EXPECT_EQ(notices.last(), QStringLiteral("已打码 2 处 · Ctrl+Z 撤销"));
}

// A click before any result exists is remembered: the model reports busy, and the answer itself
// then adds the items without a second click.
TEST_F(SmartRedaction, RedactDuringAScanAppliesWhenItArrives)
{
    model.setCrop(QRect(100, 100, 300, 100));
    model.smartRedact();
    ASSERT_EQ(scanner.requests.size(), 1) << "the click starts the scan at once";
    EXPECT_TRUE(model.smartBusy());
    EXPECT_EQ(notices.last(), QStringLiteral("正在识别文字…"));
    scanner.answer(0, twoPlaces());
    EXPECT_FALSE(model.smartBusy());
    EXPECT_EQ(model.itemCount(), 2);
}

// A new area cancels the old area's scan; a hide asked for during it is
// not lost: the new area is read at once and hidden when it arrives.
TEST_F(SmartRedaction, StaleResultsAreDroppedAndAPendingHideMovesToTheNewArea)
{
    model.setCrop(QRect(100, 100, 300, 100));
    model.smartRedact();
    ASSERT_EQ(scanner.requests.size(), 1);
    model.setCrop(QRect(0, 0, 300, 100));
    EXPECT_EQ(scanner.cancels, 1);
    ASSERT_EQ(scanner.requests.size(), 2);
    // The margin of 48 is cut at the picture's left and top edges, so the area grows only to the
    // right and down: 300 + 48 by 100 + 48.
    EXPECT_EQ(scanner.requests[1].area, QRect(0, 0, 348, 148));
    EXPECT_TRUE(model.smartBusy());
    // The answer to the cancelled scan must neither add items nor end the busy state, since the
    // hide now waits for the second request.
    scanner.answer(0, twoPlaces());
    EXPECT_EQ(model.itemCount(), 0);
    EXPECT_TRUE(model.smartBusy());
    // The selection and the area both start at (0, 0) now, so the lines need no shift.
    scanner.answer(1, twoPlaces(), QPoint(0, 0));
    EXPECT_FALSE(model.smartBusy());
    EXPECT_EQ(model.itemCount(), 2);

    // Without a hide asked for, the new area waits for the selection to rest.
    model.setCrop(QRect(100, 100, 300, 100));
    // Checked before any events run, so a third request here could only come from a scan started
    // at once.
    EXPECT_EQ(scanner.requests.size(), 2);
    EXPECT_FALSE(model.smartBusy());
}

TEST_F(SmartRedaction, WithoutHooksOrFindingsTheNoticeSaysSo)
{
    // A model without hooks cannot scan, so it answers the click directly with the notice for
    // nothing found. The fixture's model below reaches the same notice by way of a scan whose only
    // line matches no rule.
    AnnotationModel bare;
    QStringList said;
    QObject::connect(&bare, &AnnotationModel::notice, [&](const QString& text) { said.append(text); });
    bare.start(plainPicture(), 1, defaultToolStyles());
    bare.smartRedact();
    EXPECT_EQ(said, QStringList{QStringLiteral("没找到要打码的内容")});
    EXPECT_EQ(bare.smartFound(), -1);

    model.setCrop(QRect(100, 100, 300, 100));
    model.smartRedact();
    scanner.answer(0, {line(QRectF(10, 10, 100, 20), QStringLiteral("plain words"))});
    EXPECT_EQ(notices.last(), QStringLiteral("没找到要打码的内容"));
    EXPECT_EQ(model.itemCount(), 0);
}

// With the Redact tool a click acts on a whole scanned line, sensitive or not by rule, and the
// undo label tells which step the click made.
TEST_F(SmartRedaction, ClickingALineTogglesItsRedaction)
{
    model.setCrop(QRect(100, 100, 300, 100));
    model.setTool(toolIndex(Kind::Redact));
    ASSERT_EQ(scanner.requests.size(), 1) << "choosing the Redact tool scans at once";
    scanner.answer(0, twoPlaces());
    EXPECT_EQ(notices.last(), QStringLiteral("点一下文字就能打码，再点一下取消"));

    // Picture pixels: the first line lies at (110, 110, 200, 20) once the selection's corner is
    // added, so this point is on it.
    const QPoint onLine(150, 120);
    model.hover(onLine);
    const std::optional<QRect> box = model.textBoxAt(onLine);
    ASSERT_TRUE(box);
    EXPECT_EQ(*box, QRect(108, 108, 204, 24)) << "the line grown by 2 on every side";
    EXPECT_EQ(model.textTarget(), QRectF(*box));
    EXPECT_FALSE(model.textTargetHidden());

    click(onLine);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("文字打码"));
    ASSERT_EQ(model.itemCount(), 1);
    EXPECT_EQ(itemRect(last()), *box);
    // The block size for text never falls below 7, even when the tool's own setting is smaller.
    EXPECT_EQ(last().style.cell, std::max(styleForItem(model.toolStyles(), Kind::Redact, 1).cell, 7));
    model.hover(onLine + QPoint(1, 0));
    EXPECT_TRUE(model.textTargetHidden());

    // After a change of mode, the first click leaves the redaction in place with a style change as
    // the last undo step. It takes one more click to remove it.
    model.setPanel({{QStringLiteral("mode"), QStringLiteral("blur")}});
    model.escapePressed(false);
    click(onLine);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("改样式"));
    EXPECT_EQ(model.itemCount(), 1);
    click(onLine);
    EXPECT_EQ(model.undoLabel(), QStringLiteral("取消打码"));
    EXPECT_EQ(model.itemCount(), 0);
}

// Lines the selection's top and bottom edges cut through are read whole in the
// margin around it and hidden where they show in it; a line of the margin alone
// is neither hidden nor handed on with the selection's lines.
TEST_F(SmartRedaction, LinesTheSelectionsEdgesCutThroughAreHiddenWhereTheyShow)
{
    model.setCrop(QRect(100, 100, 300, 100));
    model.smartRedact();
    ASSERT_EQ(scanner.requests.size(), 1);
    // In picture rows the lines cover 88 to 108, 192 to 212, 60 to 80 and 140 to 160, against a
    // selection from 100 to 200. The first two cross an edge, the third lies in the margin alone
    // and the last is not sensitive.
    scanner.answer(0,
        {line(QRectF(10, -12, 200, 20), QStringLiteral("13812345678")),
            line(QRectF(10, 92, 200, 20), QStringLiteral("alice@example.com")),
            line(QRectF(10, -40, 200, 20), QStringLiteral("13987654321")),
            line(QRectF(10, 40, 200, 20), QStringLiteral("plain words"))});
    ASSERT_EQ(model.itemCount(), 2);
    const QRect selection(100, 100, 300, 100);
    QList<QRect> hidden;
    for (const Item& item : model.document().items)
        hidden.append(itemRect(item));
    // Sorted by top edge so that the checks don't depend on the order in which the model adds
    // items.
    std::sort(hidden.begin(), hidden.end(), [](const QRect& a, const QRect& b) { return a.top() < b.top(); });
    // QRect's bottom is the last row inside, so a line that ends at 108 must be covered down to
    // row 107.
    EXPECT_TRUE(selection.contains(hidden[0]) && hidden[0].top() == selection.top() && hidden[0].bottom() >= 107)
        << "the top line's part in the selection";
    EXPECT_TRUE(selection.contains(hidden[1]) && hidden[1].bottom() == selection.bottom() && hidden[1].top() <= 192)
        << "the bottom line's part in the selection";
    // Scanned lines are given only while the document has no items, so the redactions have to go
    // first.
    model.undo();
    const auto lines = model.scannedLinesFor(selection);
    ASSERT_TRUE(lines);
    QStringList texts;
    for (const RedactLine& l : *lines)
        texts.append(l.text);
    // Each cut line has only 8 of its 20 rows inside the selection, so neither counts as part of
    // it.
    EXPECT_EQ(texts, QStringList{QStringLiteral("plain words")}) << "lines that lie mostly in the selection";
    EXPECT_EQ(lines->front().corners.boundingRect(), QRectF(10, 40, 200, 20)) << "in the selection's own pixels";
}

TEST_F(SmartRedaction, ScannedLinesAreHandedOnOnlyForAnEmptyDocument)
{
    model.setCrop(QRect(100, 100, 300, 100));
    ASSERT_TRUE(waitForRequests(1));
    scanner.answer(0, twoPlaces());
    EXPECT_EQ(model.scannedLinesFor(QRect(100, 100, 300, 100))->size(), 3);
    // The selection must match the scanned one exactly; one more row of height and there is
    // nothing to hand on.
    EXPECT_FALSE(model.scannedLinesFor(QRect(100, 100, 300, 101)));
    model.smartRedact();
    EXPECT_FALSE(model.scannedLinesFor(QRect(100, 100, 300, 100)));
}
