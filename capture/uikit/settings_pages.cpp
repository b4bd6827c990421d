#include "capture/uikit/settings_pages.h"

#include "capture/uikit/quillet_module.h"

#include <QCoreApplication>
#include <QEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

namespace qx::captureplugin {

SettingsPages::SettingsPages(QQmlEngine& windowEngine, QObject* parent)
    : QObject(parent)
    , windowEngine_(windowEngine)
{
    // The page's texts follow a change of language as the window's do.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

SettingsPages::~SettingsPages()
{
    delete page_.data();
    releaseEngine();
}

QQuickItem* SettingsPages::makePage(QQuickItem* host)
{
    if (page_ || !host || !host->window())
        return page_;
    if (!engine_) {
        engine_ = std::make_unique<QQmlEngine>();
        uikit::prepareEngine(*engine_);
        engine_->setImportPathList(windowEngine_.importPathList());
        engine_->setNetworkAccessManagerFactory(windowEngine_.networkAccessManagerFactory());
    }
    QQmlComponent component(engine_.get(), QUrl(QStringLiteral("qrc:/qt/qml/Quillet/CaptureSettingsPage.qml")));
    // A component that is not ready must not be asked for an object (Qt 6.4 crashes there).
    QObject* made = component.isReady() ? component.beginCreate(engine_->rootContext()) : nullptr;
    auto* page = qobject_cast<QQuickItem*>(made);
    if (!page) {
        qWarning().noquote() << "Screen capture: no settings page:" << component.errorString();
        if (made)
            component.completeCreate();
        delete made;
        return nullptr;
    }
    QQmlEngine::setObjectOwnership(page, QQmlEngine::CppOwnership);
    component.setInitialProperties(page, {{QStringLiteral("owner"), QVariant::fromValue<QObject*>(host->window())}});
    page->setParent(host);
    page->setParentItem(host);
    page->setSize(host->size());
    component.completeCreate();
    const auto fit = [page, host] { page->setSize(host->size()); };
    connect(host, &QQuickItem::widthChanged, page, fit);
    connect(host, &QQuickItem::heightChanged, page, fit);
    page_ = page;
    return page;
}

void SettingsPages::dropPage()
{
    delete page_.data();
    // Not while the caller's script runs: the page's deferred deletes go first.
    QMetaObject::invokeMethod(this, &SettingsPages::releaseEngine, Qt::QueuedConnection);
}

void SettingsPages::releaseEngine()
{
    if (page_ || !engine_)
        return;
    // Items the page let go wait for a deferred delete and still use the engine.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    engine_.reset();
}

bool SettingsPages::eventFilter(QObject* watched, QEvent* event)
{
    if (engine_ && watched == QCoreApplication::instance() && event->type() == QEvent::LanguageChange)
        engine_->retranslate();
    return QObject::eventFilter(watched, event);
}

} // namespace qx::captureplugin
