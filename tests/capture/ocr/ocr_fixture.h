#pragma once

#include "capture/ocr/engine.h"

#include <QImage>
#include <QString>
#include <QTemporaryDir>

#include <memory>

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

// An engine whose reading model is `readerPath`, on the fixture's runtime and detector.
std::unique_ptr<Engine> engineWithReader(const QString& readerPath);

// A picture with text drawn on it; makes the application it needs.
void ensureApplication();

} // namespace qx::capture::ocr::test
