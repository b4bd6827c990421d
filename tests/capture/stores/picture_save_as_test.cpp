// The picture save dialog: the type it preselects for a source file, the
// name it proposes and the folder it opens in, read from the picker before it
// is cancelled.
#include "capture/stores/picture_save_as.h"
#include "tests/capture/stores/save_picker.h"

#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace qx::capture;
using qx::capture::testing::answerSavePicker;
using qx::capture::testing::PickerSeen;

TEST(PictureSaveAs, TheSourceSuffixPicksTheTypeUnlessAPdfIsAsked)
{
    struct Case {
        bool pdf;
        const char* source;
        SaveType type;
    };
    const Case cases[] = {
        {false, "", SaveType::Png},
        {false, "/p/photo.JPEG", SaveType::Jpeg},
        {false, "/p/a.jpe", SaveType::Jpeg},
        {false, "/p/a.jfif", SaveType::Jpeg},
        {false, "/p/a.DIB", SaveType::Bmp},
        {false, "/p/a.tif", SaveType::Tiff},
        {false, "/p/a.webp", SaveType::Png},
        {false, "/p/jpg", SaveType::Png},
        {true, "/p/photo.jpg", SaveType::Pdf},
    };
    for (const Case& c : cases)
        EXPECT_EQ(saveTypeFor(c.pdf, QString::fromUtf8(c.source)), c.type) << c.source << ' ' << c.pdf;
}

TEST(PictureSaveAs, TheDialogProposesTheBaseNameWithTheTypesExtensionInTheScreenshotFolder)
{
    // The user's Pictures folder is the test's own.
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    const QString screenshots = QDir(home.path()).filePath(QStringLiteral("Pictures/Screenshots"));
    PickerSeen seen;
    answerSavePicker(QString(), &seen);
    EXPECT_EQ(
        askPictureSavePath(nullptr, QStringLiteral("另存为"), SaveType::Jpeg, QStringLiteral("photo")), QString());
    EXPECT_EQ(seen.title, QStringLiteral("另存为"));
    EXPECT_EQ(seen.type, 2);
    EXPECT_EQ(seen.proposed, QStringLiteral("photo.jpg"));
    EXPECT_EQ(seen.folder.toStdString(), screenshots.toStdString());

    // Without a base name, the dated default.
    answerSavePicker(QString(), &seen);
    EXPECT_EQ(askPictureSavePath(nullptr, QStringLiteral("保存为 PDF"), SaveType::Pdf, QString()), QString());
    EXPECT_EQ(seen.type, 1);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Quillet_\\d{8}_\\d{6}\\.pdf$")).match(seen.proposed).hasMatch())
        << seen.proposed.toStdString();
    qputenv("HOME", oldHome);
}

// The dialog is a widget: one application of that kind for every case, offscreen.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
