// The code marks of a capture session: the QR codes found in a resting
// selection, as the overlay lists them, and the capture a click finishes.

#include "capture/screen/capture_screen.h"
#include "capture/screen/capture_session.h"

#include <QGuiApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <gtest/gtest.h>

using namespace qx::capture;

namespace {

const QString link = QStringLiteral("https://example.com/marked");
const QPoint codeAt(300, 200);
constexpr int moduleSide = 5;

// A grey screen with one QR code of `link` on a white quiet zone.
QImage screenWithCode()
{
    QImage picture(800, 600, QImage::Format_RGB32);
    picture.fill(QColor(200, 204, 210));
    const ZXing::BitMatrix bits
        = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).setMargin(0).encode(link.toStdString(), 1, 1);
    QPainter painter(&picture);
    const int side = bits.width() * moduleSide;
    painter.fillRect(QRect(codeAt, QSize(side, side)).adjusted(-20, -20, 20, 20), Qt::white);
    for (int y = 0; y < bits.height(); ++y)
        for (int x = 0; x < bits.width(); ++x)
            if (bits.get(x, y))
                painter.fillRect(QRect(codeAt + QPoint(x, y) * moduleSide, QSize(moduleSide, moduleSide)), Qt::black);
    return picture;
}

class SessionCodes : public ::testing::Test {
protected:
    void SetUp() override
    {
        screen_.place(QRect(0, 0, 800, 600), 1.0, QSize(800, 600));
        screen_.setImage(screenWithCode());
        QObject::connect(
            &session_, &CaptureSession::finished, [this](CaptureSession::Action action, int, const QRect&) {
                finished_.append(int(action));
                taken_ = session_.takeReadCode();
            });
        session_.begin({&screen_}, {});
    }
    // A scan ends well within the longer time; a mark that never comes is given the shorter.
    bool marked(int count, int ms = 5000)
    {
        return QTest::qWaitFor([&] { return session_.codeMarks().size() == count; }, ms);
    }

    CaptureScreen screen_{0};
    CaptureSession session_;
    QList<int> finished_;
    QString taken_;
};

TEST_F(SessionCodes, ARestingSelectionListsItsCodeAndAClickReadsIt)
{
    QSignalSpy changes(&session_, &CaptureSession::codeMarksChanged);
    ASSERT_TRUE(session_.selectRect(QRect(250, 150, 300, 300)));
    ASSERT_TRUE(marked(1));
    EXPECT_EQ(changes.count(), 1);
    const QVariantMap mark = session_.codeMarks().first().toMap();
    EXPECT_EQ(mark.value("text").toString(), link);
    EXPECT_TRUE(mark.value("link").toBool());
    // Picture pixels of the screen, close around the drawn modules.
    const QRect box(
        mark.value("x").toInt(), mark.value("y").toInt(), mark.value("width").toInt(), mark.value("height").toInt());
    EXPECT_LE(std::abs(box.left() - codeAt.x()), moduleSide);
    EXPECT_LE(std::abs(box.top() - codeAt.y()), moduleSide);
    EXPECT_GE(box.width(), 100);

    session_.readCode(1); // no such code
    session_.readCode(-1);
    EXPECT_TRUE(finished_.isEmpty());
    session_.readCode(0);
    EXPECT_EQ(finished_, QList<int>{CaptureSession::Qr});
    EXPECT_EQ(taken_, link);
    EXPECT_TRUE(session_.takeReadCode().isEmpty());

    // The next capture starts without marks or a picked code.
    session_.end();
    EXPECT_TRUE(session_.codeMarks().isEmpty());
    session_.readCode(0);
    EXPECT_EQ(finished_.size(), 1);
}

TEST_F(SessionCodes, MarksFollowOnlyAPlainCapturesSelection)
{
    const struct {
        const char* name;
        int quickMode;
        QRect selection;
        int marks;
    } cases[] = {
        {"plain, around the code", 0, QRect(250, 150, 300, 300), 1},
        {"plain, away from the code", 0, QRect(0, 0, 200, 140), 0},
        {"quick copy, around the code", 3, QRect(250, 150, 300, 300), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        session_.begin({&screen_}, {});
        session_.setQuickMode(c.quickMode);
        ASSERT_TRUE(session_.selectRect(c.selection));
        if (c.marks > 0)
            EXPECT_TRUE(marked(c.marks));
        else
            EXPECT_FALSE(marked(1, 1500));
        session_.end();
    }
}

TEST_F(SessionCodes, MovingTheSelectionOffTheCodeDropsItsMark)
{
    ASSERT_TRUE(session_.selectRect(QRect(250, 150, 300, 300)));
    ASSERT_TRUE(marked(1));
    // Left nudges the selection one pixel at a time, as the keys do.
    for (int i = 0; i < 300; ++i)
        session_.keyPressed(Qt::Key_Left, Qt::NoModifier);
    EXPECT_EQ(session_.selection().rect, QRect(0, 150, 300, 300));
    EXPECT_TRUE(session_.codeMarks().isEmpty());
    EXPECT_FALSE(marked(1, 1500));
}

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
