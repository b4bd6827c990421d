#pragma once

#include "capture/ocr/engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <ostream>

// Readable texts in test failures.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace qx::capture::ocr::test {

// The components fixture laid out at build time.
QString fixtureDir();
QString runtimeComponent();
QString standInModel(const QString& name);

// A private components folder holding the fixture's runtime component; it is
// the process's components folder while it lives.
class ComponentsFolder {
public:
    ComponentsFolder();
    ~ComponentsFolder();
    QString path() const { return dir_.path(); }
    // A component folder with its marker.
    QString addComponent(const QString& id, const QByteArray& marker);

private:
    QTemporaryDir dir_;
};

// An engine with the fixture's detector and `readerPath` as its reading model.
std::unique_ptr<Engine> engineWithReader(const QString& readerPath);

// The application that drawing text needs.
void ensureApplication();

// Handles events until the condition holds, for `ms` at most; its value then.
template <typename Condition> bool eventsUntil(Condition condition, int ms = 30000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 20);
    return condition();
}

struct DrawnLine {
    QString text;
    QRect where;
};
// A white picture with black text lines, like a screenshot of a document.
QImage drawText(QSize size, const QList<DrawnLine>& lines, int pixelSize = 28);

} // namespace qx::capture::ocr::test
