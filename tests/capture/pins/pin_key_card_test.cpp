// The pin key card: which rows it lists for the keys and the pin's state,
// its size and shadow at a scale, and where it goes on the screen.

#include "capture/pins/pin_key_card.h"

#include <gtest/gtest.h>

using namespace qx::capture;

namespace {

// Keeps the order of the rows, so comparing the lists checks their sequence as well as which ones
// are present.
QStringList labelsOf(const std::vector<PinKeyCard::Row>& rows)
{
    QStringList labels;
    for (const PinKeyCard::Row& row : rows)
        labels.append(row.label);
    return labels;
}

} // namespace

TEST(PinKeyCard, RowsFollowTheKeysAndThePinsState)
{
    CaptureKeys::Keys noEdit = CaptureKeys::defaults();
    // An empty combination means the action has no key, and its row is then left out.
    noEdit[std::size_t(KeyAction::PinEdit)] = QKeyCombination();
    struct Case {
        const char* name;
        CaptureKeys::Keys keys;
        // Passed to pinKeyRows in this order. With text set, three text rows appear; translated
        // adds the row that switches between original and translation, and shown picks that row's
        // label.
        bool text, translated, shown, clothesline;
        QStringList labels;
    } cases[] = {
        {"defaults with recognition", CaptureKeys::defaults(), true, false, false, false,
            {"编辑", "复制", "保存到“屏幕截图”", "识别文字", "复制全部文字", "选择文字", "识别公式", "旋转与翻转",
                "缩放 / 透明度", "收成小块", "关闭"}},
        {"no edit key, no recognition, clothesline", noEdit, false, false, false, true,
            {"复制", "保存到“屏幕截图”", "挂到晾衣绳", "识别公式", "旋转与翻转", "缩放 / 透明度", "收成小块", "关闭"}},
        {"translation shown", CaptureKeys::defaults(), true, true, true, false,
            {"编辑", "复制", "保存到“屏幕截图”", "原文和译文", "复制全部文字", "选择文字", "识别公式", "显示原文",
                "旋转与翻转", "缩放 / 透明度", "收成小块", "关闭"}},
        {"translation hidden without recognition", CaptureKeys::defaults(), false, true, false, false,
            {"编辑", "复制", "保存到“屏幕截图”", "识别公式", "显示译文", "旋转与翻转", "缩放 / 透明度", "收成小块",
                "关闭"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(labelsOf(pinKeyRows(c.keys, c.text, c.translated, c.shown, c.clothesline)), c.labels) << c.name;

    const std::vector<PinKeyCard::Row> rows = pinKeyRows(CaptureKeys::defaults(), true, true, true, false);
    // The label must be one of the rows, because the search result is dereferenced without a check
    // for the end.
    const auto row = [&](const QString& label) {
        return *std::find_if(rows.begin(), rows.end(), [&](const PinKeyCard::Row& r) { return r.label == label; });
    };
    EXPECT_EQ(row("显示原文").keys, QStringList{"Tab"});
    // One row can gather the keys of several actions, here one turn and two flips.
    EXPECT_EQ(row("旋转与翻转").keys, (QStringList{"R", "H", "V"}));
    EXPECT_EQ(row("缩放 / 透明度").keys, (QStringList{"滚轮", "Ctrl+滚轮"}));
    EXPECT_EQ(row("复制").keys, QStringList{"Ctrl+C"});
}

TEST(PinKeyCard, TheRenderedCardCarriesItsShadowMarginAtTheScale)
{
    const std::vector<PinKeyCard::Row> rows = pinKeyRows(CaptureKeys::defaults(), true, false, false, false);
    const PinKeyCard::Look look = PinKeyCard::defaultLook(false);
    for (const double scale : {1.0, 1.5, 2.0}) {
        const QSize card = PinKeyCard::cardSize(rows, scale, look);
        const QImage image = PinKeyCard::render(rows, scale, look);
        // The margin lies on both sides of the card, so each dimension of the image grows by twice
        // its value.
        const int margin = PinKeyCard::shadowMargin(scale);
        EXPECT_EQ(image.size(), card + QSize(2 * margin, 2 * margin)) << scale;
        EXPECT_EQ(image.format(), QImage::Format_ARGB32_Premultiplied);
        // Opaque card in the middle, transparent corners outside the shadow's reach.
        EXPECT_EQ(qAlpha(image.pixel(image.width() / 2, image.height() / 2)), 255) << scale;
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << scale;
    }
    EXPECT_EQ(PinKeyCard::shadowMargin(1.5), 12);
    const PinKeyCard::Metrics m = PinKeyCard::metrics(1.0, look);
    const int n = int(rows.size());
    // Rows have gaps only between them, so n rows need n - 1: the 11 default rows have 10. The
    // rest is padding above and below, then the divider with its gap on either side, and a last
    // line one key high.
    EXPECT_EQ(PinKeyCard::cardSize(rows, 1.0, look).height(),
        (n - 1) * m.rowGap + n * m.rowHeight + 2 * m.padY + 2 * m.dividerGap + m.lineWidth + m.keyHeight);
    // With no rows the gap term must vanish too; n - 1 would otherwise take one rowGap off the
    // height.
    EXPECT_EQ(PinKeyCard::cardSize({}, 1.0, look).height(), 2 * m.padY + 2 * m.dividerGap + m.lineWidth + m.keyHeight);
}

// The bottom-left corner is tried first, then the bottom-right, and an empty rectangle means that
// the pin blocks both. The inset is 16 pixels times the scale, so 24 at 1.5, while the size is
// used as given. In the last case the card would end at x 315 with the pin starting at 327; those
// 11 free pixels are too few, so it moves right to 1920 - 16 - 300 = 1604.
TEST(PinKeyCard, TheCardTakesAFreeBottomCornerAndNeverCoversThePin)
{
    const QRect work(0, 0, 1920, 1040);
    const QSize size(300, 400);
    struct Case {
        const char* name;
        QRect pin;
        double scale;
        QRect expected;
    } cases[] = {
        {"pin in the middle", QRect(800, 300, 200, 200), 1.0, QRect(16, 1040 - 16 - 400, 300, 400)},
        {"pin over the bottom-left corner", QRect(0, 700, 400, 340), 1.0, QRect(1920 - 16 - 300, 624, 300, 400)},
        {"pin over both corners", QRect(0, 700, 1920, 340), 1.0, QRect()},
        {"inset at 1.5", QRect(800, 300, 200, 200), 1.5, QRect(24, 1040 - 24 - 400, 300, 400)},
        {"the gap keeps a near pin clear", QRect(327, 0, 100, 1040), 1.0, QRect(1604, 624, 300, 400)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PinKeyCard::spot(size, work, c.pin, c.scale), c.expected) << c.name;
}

TEST(PinKeyCard, ShowWithoutRowsHidesTheCard)
{
    PinKeyCard card;
    // The pin leaves the bottom corners free here, so the refusal comes from the empty rows and
    // not from a lack of room.
    EXPECT_FALSE(card.show({}, QRect(0, 0, 1920, 1040), QRect(800, 300, 100, 100), 1.0, PinKeyCard::defaultLook(true)));
    EXPECT_FALSE(card.isShown());
}
