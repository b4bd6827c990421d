/*
 * Gives the tests a real window to load QML into, wait on, search and photograph, plus helpers
 * that work without one. The constructor prepares the engine for the module, so load can import it
 * at once. load returns true only after the window is exposed and a frame has been drawn, which
 * makes items and pictures ready to read. Errors are both printed and kept for the caller.
 */
#include "quick_fixture.h"

#include "capture/uikit/quillet_module.h"

#include <QtCore/QDir>
#include <QtCore/QEventLoop>
#include <QtCore/QTimer>
#include <QtQml/QQmlComponent>
#include <QtTest/QTest>

#include <cstdio>

QuickFixture::QuickFixture()
    : view_(std::make_unique<QQuickView>())
{
    qx::uikit::prepareEngine(*view_->engine());
    view_->setResizeMode(QQuickView::SizeRootObjectToView);
}

bool QuickFixture::load(const QByteArray& qml, const QSize& size)
{
    QQmlComponent component(view_->engine());
    component.setData(qml, QUrl(QStringLiteral("qrc:/tests/Sample.qml")));
    if (!component.isReady()) {
        errors_ = component.errorString();
        std::fprintf(stderr, "%s\n", qPrintable(errors_));
        return false;
    }
    QObject* made = component.create();
    // The cast also gives null for a root that is not a visual item; the object is then deleted
    // here, as no view has taken it.
    auto* item = qobject_cast<QQuickItem*>(made);
    if (!item) {
        errors_ = component.errorString();
        std::fprintf(stderr, "%s\n", qPrintable(errors_));
        delete made;
        return false;
    }
    // The view takes the item over as its root. No component is passed, since this one is local
    // and ends with the function.
    view_->setContent(component.url(), nullptr, item);
    view_->resize(size);
    view_->show();
    return QTest::qWaitForWindowExposed(view_.get()) && waitForFrame();
}

bool QuickFixture::waitForFrame()
{
    QEventLoop loop;
    bool drawn = false;
    // Connected before the update, so the frame cannot be missed. With loop as the context, the
    // lambda runs in the loop's thread even when a render thread sends the signal.
    const auto connection = QObject::connect(view_.get(), &QQuickWindow::frameSwapped, &loop, [&] {
        drawn = true;
        loop.quit();
    });
    // Ends the wait after 20 seconds without a frame; drawn is then still false.
    QTimer::singleShot(20000, &loop, &QEventLoop::quit);
    // Asks for a frame even when nothing in the scene has changed.
    view_->update();
    loop.exec();
    QObject::disconnect(connection);
    return drawn;
}

QQuickItem* QuickFixture::find(const char* objectName) const
{
    QQuickItem* top = root();
    if (!top)
        return nullptr;
    // findChild looks only below an object, so the root is compared by hand.
    if (top->objectName() == QLatin1String(objectName))
        return top;
    return top->findChild<QQuickItem*>(QLatin1String(objectName));
}

QImage QuickFixture::saveReview(const QString& name)
{
    const QImage picture = view_->grabWindow();
    const QString folder = qEnvironmentVariable("QUILLET_REVIEW_DIR");
    // Without the variable no file is written, but the picture is still returned.
    if (!folder.isEmpty() && QDir().mkpath(folder))
        picture.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return picture;
}

QObject* createQml(QQmlEngine& engine, const QByteArray& qml, QString* errors)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(QStringLiteral("qrc:/tests/Made.qml")));
    QObject* made = component.isReady() ? component.create() : nullptr;
    if (!made) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        if (errors)
            *errors = component.errorString();
    }
    // The caller owns the object and has to delete it.
    return made;
}

QVariant call(QObject* object, const char* method, const QVariantList& args)
{
    QVariant result;
    // Places past the end of args become empty arguments, which invokeMethod leaves out of the
    // call.
    const auto arg = [&](int i) { return args.size() > i ? Q_ARG(QVariant, args[i]) : QGenericArgument(); };
    QMetaObject::invokeMethod(object, method, Q_RETURN_ARG(QVariant, result), arg(0), arg(1), arg(2));
    return result;
}

QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}
