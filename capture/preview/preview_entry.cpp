/*
 * Runs one preview or self-check as a program of its own, from the raw command line to the exit
 * code. The entry point reads the arguments, refuses a missing mode flag or an impossible scale,
 * sets the environment, builds the application and then hands over to the check picked from a
 * table. The environment has to be complete before the application object exists, because Qt reads
 * it while starting. The same table decides which flag wins and after which flag the output folder
 * is read.
 */
#include "capture/preview/preview_entry.h"

#include "capture/preview/capture_tools.h"
#include "capture/preview/presenter_preview.h"
#include "capture/preview/preview_formula.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_long_capture.h"
#include "capture/preview/preview_ocr.h"
#include "capture/preview/recording_preview.h"
#include "capture/preview/settings_check.h"
#include "capture/settings/ini_writer.h"
#include "capture/shell/ui_font.h"
#include "capture/uikit/phosphor_icons.h"
#include "capture/uikit/system_theme.h"
#include "qx/platform/startup.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

namespace qx::captureplugin::preview {

namespace {

using Check = int (*)(const QStringList&);

// Ties a command line flag to the function that serves it; the function's result becomes the exit
// code.
struct Mode {
    const char* flag;
    Check check;
};

// In priority order.
constexpr Mode modes[] = {
    {"--preview-formula", runFormula},
    {"--preview-presenter", runPresenter},
    {"--preview-capture-settings", runSettings},
    {"--preview-ocr", runOcr},
    {"--preview-long-capture", runLongCapture},
    {"--preview-recording", runRecording},
    {"--preview-capture-tools", runCaptureTools},
};

constexpr char usage[]
    = "usage: QuilletCapture --preview-capture-tools <folder> [--toolbar-drag] [--scale 1.5] [--dark] [--renderer "
      "d3d11]\n"
      "       QuilletCapture --preview-recording <folder> --renderer d3d11 --auto [--gif] [--clicks] "
      "[--start-by-key]\n"
      "       QuilletCapture --preview-long-capture <folder> --renderer d3d11 [--auto | --preview-over]\n"
      "       QuilletCapture --preview-presenter <folder> [--laser] [--scale 2] [--renderer d3d11]\n"
      "       QuilletCapture --preview-formula <folder> [--components <dir>] [--english] [--dark] [--scale 1.5]\n"
      "       (with --app-dir <Quillet's folder>, or QX_APP_DIR)\n";

const Mode& modeOf(const QStringList& arguments)
{
    // Table order decides, not the order on the command line: "--preview-capture-tools a
    // --preview-ocr b" runs the OCR check with folder b. Without a match the last entry is taken,
    // so callers that need a real flag ask hasPreviewFlag first.
    for (const Mode& mode : modes)
        if (arguments.contains(QLatin1String(mode.flag)))
            return mode;
    return modes[std::size(modes) - 1];
}

// The process's own arguments, without the program name.
QStringList commandLine()
{
    // The kernel separates the arguments with zero bytes, so spaces and empty arguments survive.
    // This is read because the entry point is handed the host folder and no argument vector.
    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    QStringList arguments;
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments << QString::fromLocal8Bit(argument);
    if (!arguments.isEmpty())
        arguments.removeFirst();
    return arguments;
}

// Scales a screen can have: 100 % to 500 %.
constexpr double smallestScale = 1.0;
constexpr double largestScale = 5.0;

bool isScreenScale(const QString& text)
{
    bool ok = false;
    const double scale = text.toDouble(&ok);
    // Text that is no number fails through ok, and "nan" fails both comparisons. "1.5" passes,
    // "0.5" does not.
    return ok && scale >= smallestScale && scale <= largestScale;
}

// Whether "--scale", when given, names a scale a screen can have.
bool scaleIsPossible(const QStringList& arguments)
{
    return !arguments.contains(QLatin1String("--scale"))
        || isScreenScale(valueAfter(arguments, QStringLiteral("--scale")));
}

// "--scale", else the scale the environment already asks Qt for (the way a
// desktop runs a program scaled), else 1.
QByteArray runScale(const QStringList& arguments)
{
    const QString given = valueAfter(arguments, QStringLiteral("--scale"));
    if (!given.isEmpty())
        return given.toLatin1();
    const QString asked = qEnvironmentVariable("QT_SCALE_FACTOR");
    // A factor outside the range is not passed on: QT_SCALE_FACTOR=0.5 gives "1". The option's own
    // value needs no second test, as runPreviewEntry has already refused a bad one.
    return isScreenScale(asked) ? asked.toLatin1() : QByteArray("1");
}

} // namespace

bool hasPreviewFlag(const QStringList& arguments)
{
    for (const Mode& mode : modes)
        if (arguments.contains(QLatin1String(mode.flag)))
            return true;
    return false;
}

QString chosenMode(const QStringList& arguments)
{
    return QLatin1String(modeOf(arguments).flag);
}

QString outputFolder(const QStringList& arguments)
{
    return valueAfter(arguments, chosenMode(arguments));
}

void applyLook(const QStringList& arguments)
{
    SystemTheme::setDarkScheme(arguments.contains(QLatin1String("--dark")));
    SystemTheme::setBackdropAvailable(false);
    SystemTheme::setUiStyle(valueAfter(arguments, QStringLiteral("--style"), QStringLiteral("fluent")));
    SystemTheme::setUiSize(valueAfter(arguments, QStringLiteral("--size"), QStringLiteral("standard")));
}

void prepare(const QStringList& arguments)
{
    const QString folder = outputFolder(arguments);
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        const QString path = QDir(folder).filePath(QStringLiteral("preview.log"));
        // The old log goes before the path is set, so the file holds this run alone. Without a
        // folder no log path is set, and run() later stops with the usage text.
        QFile::remove(path);
        setLogPath(path);
    }
    log(QStringLiteral("preparing"));
    // These options leave Qt's scaling as the desktop has it, and "--scale" is then not applied
    // here. "--overlay-pixels" belongs to them only when no "--scale" is given.
    const bool realScaling = arguments.contains(QLatin1String("--span"))
        || arguments.contains(QLatin1String("--overlay-memory")) || arguments.contains(QLatin1String("--line"))
        || arguments.contains(QLatin1String("--task-view")) || arguments.contains(QLatin1String("--start-search"))
        || (arguments.contains(QLatin1String("--overlay-pixels")) && !arguments.contains(QLatin1String("--scale")));
    if (!realScaling) {
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_SCALE_FACTOR", runScale(arguments));
    }
    // The hardware renderer here is OpenGL.
    if (valueAfter(arguments, QStringLiteral("--renderer")) == QLatin1String("d3d11")) {
        qputenv("QSG_RHI_BACKEND", "opengl");
        // An inherited "software" here would win over the graphics backend chosen above, so it is
        // cleared.
        qunsetenv("QT_QUICK_BACKEND");
    } else {
        qputenv("QT_QUICK_BACKEND", "software");
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
}

int run(const QStringList& arguments)
{
    // An empty folder means the mode flag was the last argument or was followed by an empty one.
    if (outputFolder(arguments).isEmpty()) {
        std::fputs(usage, stderr);
        return 2;
    }
    installMessageHandler();
    setEdgesWanted(arguments.contains(QLatin1String("--edges")));
    applyLook(arguments);
    const Mode& mode = modeOf(arguments);
    const int result = mode.check(arguments);
    // Only the long capture has its result passed through withWarnings; the other checks return
    // theirs as it is.
    return QLatin1String(mode.flag) == QLatin1String("--preview-long-capture") ? withWarnings(result) : result;
}

int runPreviewEntry(const QString& hostFolder)
{
    platform::raiseOpenFileLimit(8192);
    const QStringList arguments = commandLine();
    // Needed because modeOf falls back to the last mode and would otherwise start a capture
    // without being asked.
    if (!hasPreviewFlag(arguments))
        return 2;
    if (!scaleIsPossible(arguments)) {
        std::fprintf(stderr, "preview: --scale \"%s\" is not a screen scale (%g to %g); nothing was run\n",
            qPrintable(valueAfter(arguments, QStringLiteral("--scale"))), smallestScale, largestScale);
        return 2;
    }
    // Must come before the QApplication below: scale, renderer and platform plug-in are fixed when
    // it is constructed.
    prepare(arguments);
    if (!qputenv("QML_IMPORT_PATH", (hostFolder + QStringLiteral("/qml")).toLocal8Bit()))
        return 3;
    QCoreApplication::addLibraryPath(hostFolder);
    // A value set by the caller is kept.
    if (!qEnvironmentVariableIsSet("QT_D3D_MAX_FRAME_LATENCY"))
        qputenv("QT_D3D_MAX_FRAME_LATENCY", "0");
    QCoreApplication::setOrganizationName(QStringLiteral("Quillet"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillet"));
    // Qt keeps references to argc and argv, so both must outlive the application. With the name
    // alone in them, Qt does not parse the preview's options as its own.
    int argc = 1;
    char name[] = "QuilletCapture";
    char* argv[] = {name, nullptr};
    // A widget application, as the plug-in's own: the file pickers are Qt's widget dialogs.
    auto application = std::make_unique<QApplication>(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Quillet"));
    logLine(QStringLiteral("loading the font"));
    loadUiFont(hostFolder);
    icons::loadPhosphorFonts();
    const int result = run(arguments);
    // Settings a check changed are written before the program's statics go.
    if (!ini::flush(5000))
        std::fprintf(stderr, "preview: settings were still being written at exit\n");
    application.reset();
    // A flush that timed out is reported on stderr but does not change the exit code.
    return result;
}

} // namespace qx::captureplugin::preview
