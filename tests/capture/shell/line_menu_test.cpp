// The clothesline's picture menu as the controller fills it, worked with the
// real pointer and keys: "另存为…" and "保存为 PDF…" ask for a path with the
// save picker and write the hung picture there; a hung picture opened in the
// editor and left unchanged is copied again from the line.
#include "capture/pins/capture_editor.h"
#include "capture/pins/line_host.h"
#include "qx/platform/synthetic_input.h"
#include "tests/capture/pins/pin_test_screen.h"
#include "tests/capture/shell/capture_app_fixture.h"
#include "tests/capture/stores/save_picker.h"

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

// The controller with the clothesline on and one picture hung on it.
class LineMenuTest : public CaptureAppTest {
protected:
    void SetUp() override
    {
        CaptureAppTest::SetUp();
        // A save that misses the chosen path lands in the dialog's first folder, the test's own.
        qputenv("HOME", data_.path().toLocal8Bit());
        app_->settings().setCaptureLine(true);
        app_->settings().setCaptureLinePeek(false);
        app_->start(QJsonObject(), true);
        written();
        line_ = app_->lineHost();
        ASSERT_TRUE(line_);
        pf::movePointer({960, 900});
        app_->hangOnLine(stripes(), QByteArray());
        ASSERT_TRUE(waitUntil([&] { return line_->store().items().size() == 1 && line_->window().isShown(); }));
    }

    // The middle of the hung picture's card, with the pointer resting on it.
    QPoint pointAtCard()
    {
        // A save sends the line back up; the tray's entry brings it down again.
        if (!line_->isLineShown()) {
            EXPECT_TRUE(waitUntil([&] { return !line_->window().isShown(); }));
            line_->toggleAtCursor();
        }
        EXPECT_TRUE(waitUntil([&] { return line_->window().isShown() && !line_->window().animating(); }));
        const QPoint middle = line_->window().itemRects().value(0).center();
        pf::movePointer({middle.x(), middle.y()});
        EXPECT_TRUE(waitUntil([&] { return line_->window().mouseEnabled(); }));
        return middle;
    }

    LineHost* line_ = nullptr;
};

} // namespace

TEST_F(LineMenuTest, TheLineMenuSavesAHungPictureAsAFileAndAsAPdf)
{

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
        const QPoint card = pointAtCard();
        const QString target = data_.filePath(c.file);
        PickerSeen seen;
        answerSavePicker(target, &seen);
        FakeKeys::whenPopupShown([&c](FakeKeys& user) {
            saveReview(screenNow(), QStringLiteral("line-menu.png"));
            user.type(std::vector<xcb_keysym_t>(std::size_t(c.downs), keyDown));
            user.type({keyReturn});
        });
        pf::click({card.x(), card.y()}, pf::PointerButton::Right);

        QJsonObject notice;
        ASSERT_TRUE(waitUntil([&] {
            for (const QJsonObject& message : written())
                if (message[QLatin1String("method")].toString() == u"quillet/notify")
                    notice = message[QLatin1String("params")].toObject();
            return !notice.isEmpty();
        })) << c.file.toStdString();
        EXPECT_EQ(seen.title, c.title);
        EXPECT_EQ(seen.type, c.type);
        EXPECT_EQ(seen.owner, windowOf(line_->window().nativeId())) << "the dialog belongs to the line";
        const QString dated = QStringLiteral("^Quillet_\\d{8}_\\d{6}\\.") + c.file.section(u'.', -1) + u'$';
        EXPECT_TRUE(QRegularExpression(dated).match(seen.proposed).hasMatch()) << seen.proposed.toStdString();
        EXPECT_EQ(notice[QLatin1String("title")].toString(), c.notice);
        EXPECT_FALSE(line_->isLineShown());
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

TEST_F(LineMenuTest, ALinePictureOpenedInTheEditorAndLeftUnchangedIsCopiedAgainFromTheLine)
{
    const QPoint card = pointAtCard();
    // A double click opens the picture in the editor; Enter on it unchanged copies the line's own picture.
    pf::click({card.x(), card.y()}, pf::PointerButton::Left, 2);
    ASSERT_TRUE(waitUntil([&] {
        const qx::capture::CaptureEditor* editor = app_->editor();
        return editor && editor->isOpen() && editor->window()->isExposed() && editor->window()->isActive();
    }));
    written();
    FakeKeys().type({keyReturn});
    const QJsonObject copy = nextToolCall();
    const QJsonObject arguments = copy[QLatin1String("params")][QLatin1String("arguments")].toObject();
    EXPECT_EQ(copy[QLatin1String("params")][QLatin1String("name")].toString(), QStringLiteral("clipboard_add_image"));
    EXPECT_TRUE(arguments[QLatin1String("copy")].toBool());
    EXPECT_FALSE(app_->editor()->isOpen());
    EXPECT_EQ(line_->store().items().size(), 1) << "nothing new was hung";
}
