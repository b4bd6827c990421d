#pragma once

#include <QtQuick/QQuickImageProvider>

namespace qx::captureplugin {

// Serves the host's icon to QML as "image://quilleticon/app": the first of
// Quillet.png, Quillet.svg and Quillet.ico in the host's folder, else the icon
// theme's "quillet", else the plug-in's own drawn icon, at the requested edge
// (32 pixels when none is asked).
class AppIcon : public QQuickImageProvider {
public:
    explicit AppIcon(const QString& hostFolder);
    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    static QString iconFile(const QString& hostFolder);

private:
    const QString path_;
};

} // namespace qx::captureplugin
