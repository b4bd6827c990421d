#pragma once

// The network access of the plug-in's QML engine: only its own files (file:
// and qrc:) load. A window never reaches the network, whatever a text from
// outside asks for: an image in markup, a remote source or a request from
// script all fail at once without a byte sent.

#include <QtQml/QQmlNetworkAccessManagerFactory>

class QQmlEngine;

namespace qx::captureplugin {

class LocalOnlyNetwork : public QQmlNetworkAccessManagerFactory {
public:
    // May be called on any of the engine's threads.
    QNetworkAccessManager* create(QObject* parent) override;
};

} // namespace qx::captureplugin
