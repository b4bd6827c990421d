/*
 * Supplies the recognition tests with paths into the folder QX_TEST_OCR_FIXTURE names, a temporary
 * components folder, an engine and pictures of drawn text. The fixture's runtime component is
 * linked into the temporary folder and also gives the engine its library and detector. The
 * components folder is a process-wide setting, so the lifetimes of two ComponentsFolder objects
 * must not overlap.
 */
#include "ocr_fixture.h"

#include "capture/ocr/components.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <cstdlib>

namespace qx::capture::ocr::test {

QString fixtureDir()
{
    return QString::fromLocal8Bit(std::getenv("QX_TEST_OCR_FIXTURE"));
}

QString runtimeComponent()
{
    return fixtureDir() + "/components/" + runtimeComponentId;
}

QString standInModel(const QString& name)
{
    return fixtureDir() + "/models/" + name;
}

ComponentsFolder::ComponentsFolder()
{
    QFile::link(runtimeComponent(), dir_.path() + "/" + runtimeComponentId);
    setComponentsDir(dir_.path());
}

ComponentsFolder::~ComponentsFolder()
{
    // Runs before dir_ is destroyed, so the setting stops naming the folder before it is removed.
    setComponentsDir(QString());
}

QString ComponentsFolder::addComponent(const QString& id, const QByteArray& marker)
{
    const QString folder = dir_.path() + "/" + id;
    QDir().mkpath(folder);
    QFile file(folder + "/.ready");
    if (file.open(QIODevice::WriteOnly))
        file.write(marker);
    return folder;
}

std::unique_ptr<Engine> engineWithReader(const QString& readerPath)
{
    // The runtime library has to be loaded before the environment and the sessions are made from
    // it; a failed load gives the caller null.
    if (!OrtRuntime::load(runtimeComponent()))
        return nullptr;
    auto engine = std::make_unique<Engine>();
    engine->env = setupEnvironment(2);
    OrtPtr<OrtSessionOptions> options = sessionOptions();
    engine->detector.session
        = createSession(engine->env.get(), runtimeComponent() + "/ocr/" + detectionModelName, options.get());
    engine->detectorInput = "x";
    engine->detectorOutput = "sigmoid_0.tmp_0";
    engine->loadReadingModel(readerPath, QString(), options.get());
    engine->readerInput = "x";
    engine->readerOutput = "y";
    return engine;
}

void ensureApplication()
{
    // QGuiApplication keeps references to argc and argv, so they must last as long as it does.
    static int argc = 1;
    static char name[] = "ocr_test";
    static char* argv[] = {name, nullptr};
    if (!QGuiApplication::instance())
        new QGuiApplication(argc, argv);
}

QImage drawText(QSize size, const QList<DrawnLine>& lines, int pixelSize)
{
    ensureApplication();
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    QFont font("Noto Sans CJK SC");
    font.setPixelSize(pixelSize);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (const DrawnLine& line : lines)
        painter.drawText(line.where, Qt::AlignLeft | Qt::AlignVCenter, line.text);
    return picture;
}

} // namespace qx::capture::ocr::test
