/*
 * Checks the state CaptureOcr keeps for showing a result: translation, given texts and codes, and
 * the places of words on the picture. CaptureOcr does not translate or search by itself but emits
 * a request; the tests catch it with QSignalSpy and play the answering side, handing
 * translationFinished the ticket that came with the request. Where no picture is read, effects are
 * checked straight after the call; a picture's text needs the event loop.
 */
#include "capture/ocr/capture_ocr.h"

#include "capture/ocr/components.h"
#include "ocr_fixture.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace qx::capture {
namespace {

using ocr::test::eventsUntil;

class CaptureOcrWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ocr::test::ensureApplication();
        CaptureOcr::setProgramFolder(QString());
    }
    // The ticket of the latest translateRequested.
    int lastTicket(const QSignalSpy& spy) const { return spy.last().at(1).toInt(); }

    std::unique_ptr<ocr::test::ComponentsFolder> folder = std::make_unique<ocr::test::ComponentsFolder>();
    // Declared after the folder, so it is built once the folder exists and destroyed before the
    // folder goes.
    CaptureOcr ocr;
};

// Each request carries a new ticket, and only an answer with the latest one counts, so slow
// answers to older requests cannot replace newer ones.
TEST_F(CaptureOcrWindow, OnlyTheLatestTranslationAnswerIsApplied)
{
    QSignalSpy asked(&ocr, &CaptureOcr::translateRequested);
    // The text goes out trimmed, as the check on the first signal shows.
    ocr.translate("  first text  ");
    ocr.translate("second text");
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].at(0).toString(), "first text");
    const int first = asked[0].at(1).toInt();
    const int second = lastTicket(asked);
    EXPECT_TRUE(ocr.translating());
    EXPECT_TRUE(ocr.translationShown());

    // The ticket is stale by now: the answer is dropped and the second request stays under way.
    ocr.translationFinished(first, 0, "old answer");
    EXPECT_TRUE(ocr.translating());
    ocr.translationFinished(second, 0, "  new answer ");
    EXPECT_FALSE(ocr.translating());
    EXPECT_EQ(ocr.translation(), "new answer");

    // Closed while under way: a late answer leaves it closed.
    ocr.translate("third");
    const int third = lastTicket(asked);
    ocr.closeTranslation();
    EXPECT_FALSE(ocr.translationShown());
    ocr.translationFinished(third, 0, "late");
    EXPECT_FALSE(ocr.translationShown());
    EXPECT_TRUE(ocr.translation().isEmpty());

    // Only spaces: no request goes out, and the count stays at the three made above.
    ocr.translate("   ");
    EXPECT_EQ(asked.size(), 3); // nothing to translate
}

TEST_F(CaptureOcrWindow, AnswerKindsGiveNotesAndWhatToSetUp)
{
    // Each case is an answer and the state it must leave. Kind 0 brings a translation, 1 a
    // failure, and 2 to 4 name what has to be set up. Kind 9 is unknown and leaves nothing to
    // show. A translation of 30000 characters passes and one of 30001 turns into a failure; a note
    // of 501 gives way to its kind's general wording.
    const struct {
        int kind;
        QString text;
        QString translation, note, needs;
    } cases[] = {
        {0, "", "", "", ""},
        {1, "", "", "翻译失败。", ""},
        {1, "timeout", "", "翻译失败：timeout", ""},
        {2, "", "", "还没有设置翻译服务，设置好后再点“翻译”。", "service"},
        {2, "key", "", "key。设置好后再点“翻译”。", "service"},
        {3, "", "", "需要插件库里的“翻译”插件，装好后再点“翻译”。", "plugin"},
        {4, "", "", "翻译插件关着，打开后再点“翻译”。", "on"},
        {9, "x", "", "", ""},
        // Longer than any translation of a request or any note: a failure, a note without the text.
        {0, QString(30000, QLatin1Char('t')), QString(30000, QLatin1Char('t')), "", ""},
        {0, QString(30001, QLatin1Char('t')), "", "翻译失败。", ""},
        {0, QString(1 << 20, QLatin1Char('t')), "", "翻译失败。", ""},
        {1, QString(501, QLatin1Char('e')), "", "翻译失败。", ""},
        {2, QString(501, QLatin1Char('e')), "", "还没有设置翻译服务，设置好后再点“翻译”。", "service"},
    };
    QSignalSpy asked(&ocr, &CaptureOcr::translateRequested);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        // Traces the length instead of the text, which runs to 1048576 characters in one case.
        SCOPED_TRACE(c.text.size());
        // A fresh request for each case, since an answer counts only for the latest ticket.
        ocr.translate("words");
        ocr.translationFinished(lastTicket(asked), c.kind, c.text);
        EXPECT_FALSE(ocr.translating());
        EXPECT_EQ(ocr.translation(), c.translation);
        EXPECT_EQ(ocr.translationNote(), c.note);
        EXPECT_EQ(ocr.translationNeeds(), c.needs);
        EXPECT_EQ(ocr.translationShown(), !c.note.isEmpty() || !c.translation.isEmpty());
    }
}

// Text and codes handed in replace a read's result: the round goes up by one and an open
// translation closes.
TEST_F(CaptureOcrWindow, GivenTextAndCodesStartNewRounds)
{
    ocr.translate("words");
    const int round = ocr.round();
    ocr.showText("given\ntext");
    EXPECT_EQ(ocr.round(), round + 1);
    EXPECT_FALSE(ocr.translationShown());
    EXPECT_EQ(ocr.text(), "given\ntext");
    EXPECT_FALSE(ocr.placed());

    // A single code that is a web address is offered as a link, trimmed. With two, the texts are
    // joined line by line and no link is given. The last argument shows only when the list is
    // empty.
    ocr.showCodes({" https://example.com "}, "二维码", "选区里没有找到二维码。");
    EXPECT_EQ(ocr.title(), "二维码");
    EXPECT_EQ(ocr.link(), "https://example.com");
    EXPECT_TRUE(ocr.message().isEmpty());
    ocr.showCodes({"https://a.example", "https://b.example"}, "二维码", "none");
    EXPECT_TRUE(ocr.link().isEmpty());
    EXPECT_EQ(ocr.text(), "https://a.example\nhttps://b.example");
    ocr.showCodes({}, "二维码", "选区里没有找到二维码。");
    EXPECT_EQ(ocr.message(), "选区里没有找到二维码。");
    EXPECT_FALSE(ocr.busy());
}

TEST_F(CaptureOcrWindow, RequestsCarryTheirTexts)
{
    QSignalSpy searched(&ocr, &CaptureOcr::searchRequested);
    QSignalSpy web(&ocr, &CaptureOcr::webSearchRequested);
    QSignalSpy tables(&ocr, &CaptureOcr::copyTableRequested);
    // Cut to 256 characters, which leaves only the a's. The search for spaces below sends nothing,
    // hence one signal for two calls.
    ocr.search(QString(300, 'a') + "  b");
    ocr.search("    ");
    // Runs of spaces and line breaks shrink to one space, so the query is a single line.
    ocr.webSearch("  two\n\nwords ");
    ASSERT_EQ(searched.size(), 1);
    EXPECT_EQ(searched[0].at(0).toString(), QString(256, 'a'));
    ASSERT_EQ(web.size(), 1);
    EXPECT_EQ(web[0].at(0).toString(), "two words");
    ocr.copyTable();
    EXPECT_EQ(tables.size(), 0); // no table
    QSignalSpy merged(&ocr, &CaptureOcr::mergeLinesByDefaultChanged);
    ocr.setMergeLinesByDefault(true);
    // Setting the same value again must not signal a change.
    ocr.setMergeLinesByDefault(true);
    EXPECT_EQ(merged.size(), 1);
}

TEST_F(CaptureOcrWindow, AReadTranslatesAfterwardsOrShowsTheKnownTranslation)
{
    QSignalSpy asked(&ocr, &CaptureOcr::translateRequested);
    const QImage picture = ocr::test::drawText(QSize(520, 70), {{"translate me", QRect(20, 10, 480, 50)}});
    // With a translation already known, it is shown as soon as the text is read and none is
    // requested.
    ocr.read(picture, 1.0, true, "已知的译文");
    ASSERT_TRUE(eventsUntil([&] { return !ocr.busy(); }));
    EXPECT_EQ(ocr.text(), "translate me");
    EXPECT_EQ(ocr.translation(), "已知的译文");
    EXPECT_EQ(asked.size(), 0);

    ocr.read(picture, 1.0, true, QString());
    EXPECT_FALSE(ocr.translationShown()); // a new read closes the translation
    ASSERT_TRUE(eventsUntil([&] { return !ocr.busy(); }));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].at(0).toString(), "translate me");
    EXPECT_TRUE(ocr.translating());

    // Words marked on the picture follow the text.
    EXPECT_TRUE(ocr.placed());
    // Positions 0 to 9 cover the nine letters of "translate", a stretch within one line, hence a
    // single box.
    const QVariantList boxes = ocr.selectionBoxes(0, 9);
    ASSERT_EQ(boxes.size(), 1);
    const QRectF box = boxes[0].toRectF();
    EXPECT_GT(box.width(), 50);
    EXPECT_TRUE(QRectF(picture.rect()).contains(box.center()));
    EXPECT_TRUE(ocr.wordsAt(box.center(), 0));
    // A point 30 pixels left of the word still gives the line's first position.
    EXPECT_EQ(ocr.positionAt(QPointF(box.left() - 30, box.center().y())), 0);
}

// The read asks for a translation afterwards but ends without a text, so no request may go out.
TEST_F(CaptureOcrWindow, AFailedReadStartsNoTranslation)
{
    QTemporaryDir empty;
    ocr::setComponentsDir(empty.path());
    QSignalSpy asked(&ocr, &CaptureOcr::translateRequested);
    QImage blank(200, 60, QImage::Format_RGB32);
    blank.fill(Qt::white);
    ocr.read(blank, 1.0, true, QString());
    EXPECT_TRUE(ocr.needsPackage());
    EXPECT_EQ(asked.size(), 0);
    ocr.dropPicture();
    EXPECT_TRUE(ocr.picture().isNull());
}

} // namespace
} // namespace qx::capture
