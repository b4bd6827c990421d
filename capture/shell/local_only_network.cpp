#include "capture/shell/local_only_network.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaObject>
#include <QtCore/QUrl>
#include <QtNetwork/QNetworkAccessManager>
#include <QtNetwork/QNetworkReply>
#include <QtNetwork/QNetworkRequest>

namespace qx::captureplugin {

namespace {

// Whether a URL names one of the program's own files.
bool isLocalUrl(const QUrl& url)
{
    const QString scheme = url.scheme();
    return url.isValid() && (scheme == u"file" || scheme == u"qrc");
}

// The answer to a request for anything but our own files: failed before it
// was sent, reported the way a failed reply is, after the caller connected.
class RefusedReply : public QNetworkReply {
public:
    RefusedReply(QNetworkAccessManager::Operation operation, const QNetworkRequest& request, QObject* parent)
        : QNetworkReply(parent)
    {
        setRequest(request);
        setUrl(request.url());
        setOperation(operation);
        setError(ContentAccessDenied, QStringLiteral("Windows of the plug-in load only its own files"));
        open(QIODevice::ReadOnly);
        setFinished(true);
        QMetaObject::invokeMethod(
            this,
            [this] {
                emit errorOccurred(ContentAccessDenied);
                emit finished();
            },
            Qt::QueuedConnection);
    }

    void abort() override { }
    qint64 bytesAvailable() const override { return 0; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
};

class LocalOnlyAccess : public QNetworkAccessManager {
public:
    using QNetworkAccessManager::QNetworkAccessManager;

protected:
    QNetworkReply* createRequest(Operation operation, const QNetworkRequest& request, QIODevice* data) override
    {
        if (isLocalUrl(request.url()))
            return QNetworkAccessManager::createRequest(operation, request, data);
        // Only the scheme: the address may hold words read from the screen.
        qWarning().noquote() << "Screen capture: a window asked for a" << request.url().scheme()
                             << "address; it was refused";
        return new RefusedReply(operation, request, this);
    }
};

} // namespace

QNetworkAccessManager* LocalOnlyNetwork::create(QObject* parent)
{
    return new LocalOnlyAccess(parent);
}

} // namespace qx::captureplugin
