#include "capture/ocr/engine.h"
#include "capture/ocr/model_form.h"
#include "capture/ocr/reading_order.h"
#include "capture/ocr/recognition_pass.h"
#include "ocr_fixture.h"

#include <QFont>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

// The float models and the 8-bit ones (computed exactly in float where the
// processor has no VNNI).
void loadBothForms(test::ComponentsFolder& folder, std::unique_ptr<Engine>& floats, std::unique_ptr<Engine>& eightBit)
{
    QString error;
    floats = loadEngine(folder.path(), 2, &error, ModelForm::Float);
    ASSERT_NE(floats, nullptr) << error.toStdString();
    eightBit = loadEngine(folder.path(), 2, &error, ModelForm::EightBit);
    ASSERT_NE(eightBit, nullptr) << error.toStdString();
    eightBit->awaitReader();
    ASSERT_EQ(eightBit->readerForm, ModelForm::EightBit);
}

// An engine reads in the form this process asks for: the processor's pick,
// or the one QX_OCR_MODEL_FORM names (this program runs once with float
// forced).
TEST(ModelFormReading, TheEngineRunsTheFormTheProcessAsksFor)
{
    test::ComponentsFolder folder;
    QString error;
    const std::unique_ptr<Engine> engine = loadEngine(folder.path(), 2, &error);
    ASSERT_NE(engine, nullptr) << error.toStdString();
    engine->awaitReader();
    const ModelForm asked = chooseModelForm(qEnvironmentVariable("QX_OCR_MODEL_FORM"), hasVnni()).form;
    EXPECT_EQ(requestedModelForm(), asked);
    EXPECT_EQ(engine->readerForm, asked);
}

// Pages of seeded words and of the recognition tests' lines, read with the
// float models and with the 8-bit ones (computed exactly in float where the
// processor has no VNNI): the same lines, with their word gaps in the same
// places.
TEST(ModelFormReading, BothFormsReadTheSameLinesAndWordGaps)
{
    test::ComponentsFolder folder;
    std::unique_ptr<Engine> floats, eightBit;
    ASSERT_NO_FATAL_FAILURE(loadBothForms(folder, floats, eightBit));
    QString error;

    const QStringList words = QString("the of and to in is you that it was for on are as with they at be this have "
                                      "from or one had by word but not what all were when your can said there use "
                                      "each which do how their if will up other about out many then them these so "
                                      "file Settings Cancel Open Save copy page 2026 21:45 备份 已完成 识别 文字")
                                  .split(u' ');
    QList<QImage> pages;
    QRandomGenerator random(100);
    for (int page = 0; page < 3; ++page) {
        QList<test::DrawnLine> drawn;
        const int size = 14 + 4 * page;
        for (int line = 0; line < 8; ++line) {
            QStringList picked;
            for (int k = 3 + int(random.bounded(5)); k > 0; --k)
                picked.append(words[random.bounded(words.size())]);
            drawn.append({picked.join(u' '), QRect(20, 20 + line * 3 * size, 1000, 2 * size)});
        }
        pages.append(test::drawText(QSize(1040, 40 + 24 * size), drawn, size));
    }
    const QString backup = QString::fromUtf8("Backup finished at 21:45 备份已完成");
    QList<test::DrawnLine> apart;
    for (const int top : {10, 430, 560, 1040})
        apart.append({backup, QRect(20, top, 700, 28)});
    pages.append(test::drawText(QSize(1040, 1080), apart, 21));

    for (qsizetype p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(testing::Message() << "page " << p);
        QStringList texts[2];
        for (int k = 0; k < 2; ++k) {
            QList<Line> lines;
            ASSERT_TRUE(readPicture(k == 0 ? *floats : *eightBit, pages[p], lines, false, &error))
                << error.toStdString();
            texts[k] = lineTexts(lines);
        }
        ASSERT_EQ(texts[0].size(), texts[1].size()) << texts[0].join(u'\n').toStdString();
        for (qsizetype i = 0; i < texts[0].size(); ++i) {
            EXPECT_EQ(texts[0][i].split(u' ').size(), texts[1][i].split(u' ').size())
                << texts[0][i].toStdString() << " | " << texts[1][i].toStdString();
        }
    }
}

// After a full-width closing mark the model's space is no guide: seeded
// lines of Chinese, a mark, then Latin words with or without a space drawn
// after the mark, in several sizes. Both forms read each such gap alike, and
// mostly as drawn: the picture decides, and some marks leave blank room
// enough to pass for a space (the model's space read three in five).
TEST(ModelFormReading, TheGapAfterAClosingMarkIsReadAsDrawnInBothForms)
{
    test::ComponentsFolder folder;
    std::unique_ptr<Engine> floats, eightBit;
    ASSERT_NO_FATAL_FAILURE(loadBothForms(folder, floats, eightBit));
    QString error;

    const QStringList chinese
        = QString("备份已完成 识别文字 屏幕上的 不需要联网 截图以后 保持原样 会议纪要").split(u' ');
    const QStringList latin = QString("Invoice total Settings Open Backup README.md Ctrl+S Wi-Fi").split(u' ');
    const QStringList marks = QString("。 ， 、 ： ； ！ ？").split(u' ');
    const QRegularExpression mark("[。，、：；！？,:;!?]");
    QRandomGenerator random(7);
    int gaps = 0, asDrawn[2] = {0, 0};
    for (const int size : {15, 19, 24}) {
        QList<test::DrawnLine> drawn;
        QList<bool> spaced;
        for (int line = 0; line < 10; ++line) {
            spaced.append(random.bounded(2) == 0);
            const QString text = chinese[random.bounded(chinese.size())] + marks[random.bounded(marks.size())]
                + (spaced.last() ? QStringLiteral(" ") : QString()) + latin[random.bounded(latin.size())] + u' '
                + latin[random.bounded(latin.size())];
            drawn.append({text, QRect(20, 20 + line * 3 * size, 900, 2 * size)});
        }
        const QImage page = test::drawText(QSize(940, 40 + 30 * size), drawn, size);
        QStringList texts[2];
        for (int k = 0; k < 2; ++k) {
            QList<Line> lines;
            ASSERT_TRUE(readPicture(k == 0 ? *floats : *eightBit, page, lines, false, &error)) << error.toStdString();
            texts[k] = lineTexts(lines);
            ASSERT_EQ(texts[k].size(), drawn.size()) << texts[k].join(u'\n').toStdString();
        }
        for (qsizetype i = 0; i < drawn.size(); ++i) {
            bool read[2];
            for (int k = 0; k < 2; ++k) {
                const qsizetype at = texts[k][i].indexOf(mark);
                ASSERT_GE(at, 0) << texts[k][i].toStdString();
                read[k] = texts[k][i].mid(at + 1, 1) == u" ";
                asDrawn[k] += read[k] == spaced[i];
            }
            ++gaps;
            EXPECT_EQ(read[0], read[1]) << texts[0][i].toStdString() << " | " << texts[1][i].toStdString();
        }
    }
    EXPECT_GE(asDrawn[0], gaps * 4 / 5) << "float";
    EXPECT_GE(asDrawn[1], gaps * 4 / 5) << "8-bit";
}

// Small type, where the two forms' scores lie closest: seeded lines of
// words, Chinese, digits and the look-alikes O/0, l/1, read with both forms
// give the same text row for row. A clear word leaves the 8-bit engine
// without the float reading model, which only a close line loads.
TEST(ModelFormReading, SmallTypeReadsTheSameTextInBothForms)
{
    test::ComponentsFolder folder;
    std::unique_ptr<Engine> floats, eightBit;
    ASSERT_NO_FATAL_FAILURE(loadBothForms(folder, floats, eightBit));
    QString error;
    QList<Line> clear;
    ASSERT_TRUE(readPicture(
        *eightBit, test::drawText(QSize(400, 100), {{"Settings", QRect(20, 20, 360, 60)}}, 40), clear, false, &error))
        << error.toStdString();
    ASSERT_EQ(lineTexts(clear), QStringList{"Settings"});
    EXPECT_FALSE(eightBit->floatReader);

    const QStringList words = QString("the of and to in is you that it was for on are as with they at be this have "
                                      "from or one had by word but not what all were when your can said there use "
                                      "each which do how their if will up other about out many then them these so "
                                      "file Settings Cancel Open Save copy page 2026 21:45 备份 已完成 识别 文字 "
                                      "room look Ctrl+S O0 l1 README.md 10:21 4096 user@host:~$ 设置 文件(F)")
                                  .split(u' ');
    for (const int seed : {1, 3}) {
        QRandomGenerator random(seed);
        for (const int size : {11, 12, 13, 14, 16}) {
            SCOPED_TRACE(testing::Message() << "seed " << seed << ", " << size << " px");
            QList<test::DrawnLine> drawn;
            for (int line = 0; line < 12; ++line) {
                QStringList picked;
                for (int k = 3 + int(random.bounded(6)); k > 0; --k)
                    picked.append(words[random.bounded(words.size())]);
                drawn.append({picked.join(u' '), QRect(20, 20 + line * 3 * size, 1000, 2 * size)});
            }
            const QImage page = test::drawText(QSize(1040, 40 + 36 * size), drawn, size);
            QStringList texts[2];
            for (int k = 0; k < 2; ++k) {
                QList<Line> lines;
                ASSERT_TRUE(readPicture(k == 0 ? *floats : *eightBit, page, lines, false, &error))
                    << error.toStdString();
                texts[k] = lineTexts(lines);
            }
            EXPECT_EQ(texts[0], texts[1]);
        }
    }
    EXPECT_TRUE(eightBit->floatReader);
}

// A terminal's rows drawn from `seed`: commands, paths, prompts, colons and
// ellipses in a monospace or a CJK font, letter-spaced by 0 to 3 pixels,
// light on dark or dark on light.
QImage terminalPage(int seed)
{
    const QStringList words = QString("user@host:~$ ls -la README.md Downloading… 下载中… 设置： 文件： 10:21 4096 "
                                      "total drwxr-xr-x root $ echo \"done\" make -j6 build/ ./configure 完成 "
                                      "错误：找不到 Cancel Open Save 2026-12-28 备份已完成 ~/work (main) git status "
                                      "已修改： …")
                                  .split(u' ');
    QRandomGenerator random(seed);
    const bool dark = seed % 2;
    const int size = 12 + seed % 5;
    test::ensureApplication();
    QImage page(QSize(900, 30 + 28 * size), QImage::Format_RGB32);
    page.fill(dark ? QColor(30, 30, 30) : Qt::white);
    QPainter painter(&page);
    QFont font(seed % 3 == 0 ? "Noto Sans CJK SC" : "DejaVu Sans Mono");
    font.setPixelSize(size);
    font.setLetterSpacing(QFont::AbsoluteSpacing, seed % 4);
    painter.setFont(font);
    painter.setPen(dark ? QColor(220, 220, 220) : Qt::black);
    for (int line = 0; line < 14; ++line) {
        QStringList picked;
        for (int k = 2 + int(random.bounded(6)); k > 0; --k)
            picked.append(words[random.bounded(words.size())]);
        painter.drawText(
            QRect(10, 15 + line * 2 * size, 880, 2 * size), Qt::AlignLeft | Qt::AlignVCenter, picked.join(u' '));
    }
    return page;
}

// Letter-spaced terminal rows, where an 8-bit detection map comes near the
// thresholds that decide the boxes (boxes a pixel apart, a colon or an
// ellipsis found by one form only): the 8-bit engine detects in float, so
// both engines find the same boxes and give the same text. Each of these
// pages read apart with an 8-bit detector.
TEST(ModelFormReading, TerminalRowsNearTheDetectionThresholdsReadTheSameInBothForms)
{
    test::ComponentsFolder folder;
    std::unique_ptr<Engine> floats, eightBit;
    ASSERT_NO_FATAL_FAILURE(loadBothForms(folder, floats, eightBit));
    QString error;
    for (const int seed : {100, 102, 103, 107, 115}) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        const QImage page = terminalPage(seed);
        EXPECT_EQ(detect(*floats, page), detect(*eightBit, page));
        QStringList texts[2];
        for (int k = 0; k < 2; ++k) {
            QList<Line> lines;
            ASSERT_TRUE(readPicture(k == 0 ? *floats : *eightBit, page, lines, false, &error)) << error.toStdString();
            texts[k] = lineTexts(lines);
        }
        EXPECT_EQ(texts[0], texts[1]);
    }
}

} // namespace
} // namespace qx::capture::ocr
