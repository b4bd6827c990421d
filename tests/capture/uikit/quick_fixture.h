#pragma once

#include <QtCore/QString>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickItem>
#include <QtQuick/QQuickView>

#include <memory>

// A view on an engine prepared for the module, showing one QML text.
class QuickFixture {
public:
    QuickFixture();
    // Loads the text as the view's source and shows it; false with the errors printed.
    bool load(const QByteArray& qml, const QSize& size = QSize(480, 320));
    // Waits until the view has drawn a frame since the call.
    bool waitForFrame();
    QQuickItem* root() const { return view_->rootObject(); }
    QQuickItem* find(const char* objectName) const;
    QQuickView& view() { return *view_; }
    QQmlEngine& engine() { return *view_->engine(); }
    QString errors() const { return errors_; }
    // Saves a picture of the view into the review folder of the tests.
    QImage saveReview(const QString& name);

private:
    std::unique_ptr<QQuickView> view_;
    QString errors_;
};

// Calls a QML function of an object with up to three arguments and returns its result.
QVariant call(QObject* object, const char* method, const QVariantList& args = {});
// The centre of an item in its window.
QPoint centreOf(QQuickItem* item);

// An object made from a QML text in an engine, or null with the errors printed.
QObject* createQml(QQmlEngine& engine, const QByteArray& qml, QString* errors = nullptr);
