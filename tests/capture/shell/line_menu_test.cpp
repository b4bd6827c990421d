// The clothesline's picture menu as the controller fills it, worked with the
// real pointer and keys: "另存为…" and "保存为 PDF…" ask for a path with the
// save picker and write the hung picture there.
#include "capture/pins/line_host.h"
#include "qx/platform/synthetic_input.h"
#include "tests/capture/pins/pin_test_screen.h"
#include "tests/capture/pins/save_picker.h"
#include "tests/capture/shell/capture_app_fixture.h"

#include "fake_keys.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>
#include <QtGui/QImage>

using namespace qx::captureplugin;
using qx::capture::testing::answerSavePicker;
using qx::capture::testing::PickerSeen;
using qx::captureplugin::testing::CaptureAppTest;
using qx::captureplugin::testing::waitUntil;
namespace pf = qx::platform;

namespace {

constexpr xcb_keysym_t keyDown = 0xff54, keyReturn = 0xff0d;

QImage stripes()
{
    QImage picture(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, (x / 20 + y / 20) % 2 ? qRgb(220, 60, 40) : qRgb(30, 90, 200));
    return picture;
}

int occurrences(const QByteArray& bytes, const QByteArray& what)
{
    int count = 0;
    for (qsizetype at = bytes.indexOf(what); at >= 0; at = bytes.indexOf(what, at + 1))
        ++count;
    return count;
}

} // namespace

TEST_F(CaptureAppTest, TheLineMenuSavesAHungPictureAsAFileAndAsAPdf)
{
    // A save that misses the chosen path lands in the dialog's first folder, the test's own.
    qputenv("HOME", data_.path().toLocal8Bit());
    app_->settings().setCaptureLine(true);
    app_->settings().setCaptureLinePeek(false);
    app_->start(QJsonObject(), true);
    written();
    LineHost* line = app_->lineHost();
    ASSERT_TRUE(line);
    pf::movePointer({960, 900});
    app_->hangOnLine(stripes(), QByteArray());
    ASSERT_TRUE(waitUntil([&] { return line->store().items().size() == 1 && line->window().isShown(); }));

    struct Case {
        int downs; // rows down the menu: copy, copy as file, pin, edit, read text, then the two saves
        QString file, title, notice;
        int type;
    };
    const Case cases[] = {
        {6, QStringLiteral("chosen.png"), QStringLiteral("保存截图"), QStringLiteral("截图已保存"), 0},
        {7, QStringLiteral("chosen.pdf"), QStringLiteral("保存为 PDF"), QStringLiteral("已保存为 PDF"), 1},
    };
    for (const Case& c : cases) {
        // A save sends the line back up; the tray's entry brings it down again.
        if (!line->isLineShown()) {
            ASSERT_TRUE(waitUntil([&] { return !line->window().isShown(); }));
            line->toggleAtCursor();
        }
        ASSERT_TRUE(waitUntil([&] { return line->window().isShown() && !line->window().animating(); }));
        const QRect card = line->window().itemRects().value(0);
        ASSERT_FALSE(card.isEmpty());
        pf::movePointer({card.center().x(), card.center().y()});
        ASSERT_TRUE(waitUntil([&] { return line->window().mouseEnabled(); }));

        const QString target = data_.filePath(c.file);
        PickerSeen seen;
        answerSavePicker(target, &seen);
        FakeKeys::whenPopupShown([&c](FakeKeys& user) {
            saveReview(screenNow(), QStringLiteral("line-menu.png"));
            user.type(std::vector<xcb_keysym_t>(std::size_t(c.downs), keyDown));
            user.type({keyReturn});
        });
        pf::click({card.center().x(), card.center().y()}, pf::PointerButton::Right);

        QJsonObject notice;
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonObject& message : written())
                if (message[QLatin1String("method")].toString() == u"quillet/notify")
                    notice = message[QLatin1String("params")].toObject();
            return !notice.isEmpty();
        })) << c.file.toStdString();
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.type, c.type);
        const QString dated = QStringLiteral("^Quillet_\\d{8}_\\d{6}\\.") + c.file.section(u'.', -1) + u'$';
        EXPECT_TRUE(QRegularExpression(dated).match(seen.proposed).hasMatch()) << seen.proposed.toStdString();
        EXPECT_EQ(notice[QLatin1String("title")].toString(), c.notice);
        EXPECT_FALSE(line->isLineShown());
        // The picture, not its thumbnail.
        QFile saved(target);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly)) << c.file.toStdString();
        const QByteArray bytes = saved.readAll();
        if (c.type == 0) {
            EXPECT_EQ(QImage::fromData(bytes).convertToFormat(QImage::Format_RGB32), stripes());
        } else {
            EXPECT_TRUE(bytes.startsWith("%PDF-1.4\n"));
            EXPECT_TRUE(bytes.trimmed().endsWith("%%EOF"));
            EXPECT_EQ(occurrences(bytes, "/Type /Page "), 1);
            EXPECT_EQ(occurrences(bytes, "/MediaBox [0 0 180 120]"), 1) << "240 × 160 pixels at 96 dpi";
        }
    }
}
