/*
 * Works out a save type and a proposed path and hands them to the native dialog. The filter list
 * follows SaveType, so the enum's value is also the row to preselect and the index of the
 * extension. No picture is written here; the only change on disk is the screenshot folder, made on
 * demand.
 */
#include "capture/stores/picture_save_as.h"

#include "capture/settings/native_pickers.h"
#include "capture/util/capture_util.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QStandardPaths>

namespace qx::capture {

namespace {

struct Text {
    Q_DECLARE_TR_FUNCTIONS(qx::capture::PictureSaveAs)
};

// In the order of SaveType.
QList<shell::FileFilter> saveFilters()
{
    return {{Text::tr("PNG 图片"), QStringLiteral("*.png"), QStringLiteral("png")},
        {Text::tr("PDF 文档"), QStringLiteral("*.pdf"), QStringLiteral("pdf")},
        {Text::tr("JPEG 图片"), QStringLiteral("*.jpg;*.jpeg"), QStringLiteral("jpg")},
        {Text::tr("BMP 图片"), QStringLiteral("*.bmp"), QStringLiteral("bmp")},
        {Text::tr("TIFF 图片"), QStringLiteral("*.tif;*.tiff"), QStringLiteral("tiff")}};
}

} // namespace

QString defaultSaveFolder()
{
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty())
        return {};
    const QString folder = QDir(pictures).filePath(QStringLiteral("Screenshots"));
    // mkpath also succeeds for a folder that already exists, so repeated calls do no harm.
    if (!QDir().mkpath(folder))
        return {};
    return QDir::toNativeSeparators(folder);
}

SaveType saveTypeFor(bool pdf, const QString& source)
{
    if (pdf)
        return SaveType::Pdf;
    // Only the text after the last dot counts, in any case: "a.b.JPG" is a JPEG.
    const QString suffix = QFileInfo(source).suffix().toLower();
    if (suffix == u"jpg" || suffix == u"jpeg" || suffix == u"jpe" || suffix == u"jfif")
        return SaveType::Jpeg;
    if (suffix == u"bmp" || suffix == u"dib")
        return SaveType::Bmp;
    if (suffix == u"tif" || suffix == u"tiff")
        return SaveType::Tiff;
    return SaveType::Png;
}

QString askPictureSavePath(QWindow* owner, const QString& title, SaveType type, const QString& baseName)
{
    const QList<shell::FileFilter> filters = saveFilters();
    const int row = int(type);
    // The default name loses its own suffix here, because the extension comes from the preselected
    // type below.
    const QString base
        = baseName.isEmpty() ? QFileInfo(defaultFileName(QDateTime::currentDateTime())).completeBaseName() : baseName;
    const QString name = base + u'.' + filters[row].extension;
    // The dialog opens in the screenshot folder.
    const QString folder = defaultSaveFolder();
    // Without a screenshot folder the bare file name is proposed.
    return shell::pickSaveFile(owner, title, folder.isEmpty() ? name : QDir(folder).filePath(name), filters, row);
}

} // namespace qx::capture
