#pragma once

#include <QtCore/QString>
#include <QtCore/QStringList>

// The capture library's design-preview and self-check run.
namespace qx::captureplugin::preview {

// True when an argument is exactly one of the seven mode flags.
bool hasPreviewFlag(const QStringList& arguments);
// The mode flag that wins (by priority; "--preview-capture-tools" without
// one of the others) and the folder after it (empty when it is last).
QString chosenMode(const QStringList& arguments);
QString outputFolder(const QStringList& arguments);

// The look every check shares: "--dark" (else light), no system backdrop,
// "--style" (default "fluent") and "--size" (default "standard").
void applyLook(const QStringList& arguments);

// Before the GUI application exists: the output folder, its fresh log and
// the run's Qt environment (scale, renderer, platform).
void prepare(const QStringList& arguments);
// After it exists: the message handler, the common options and the chosen
// check; the result is the exit code.
int run(const QStringList& arguments);

// The whole preview export for the host folder.
int runPreviewEntry(const QString& hostFolder);

} // namespace qx::captureplugin::preview
