#pragma once

// The model components folder as an installer fills it: the folder itself,
// each component's folder in it and each component's ".ready" marker, so
// that a component written in place (its files, then the marker) is noticed
// as well as a finished folder renamed into place. GUI thread.

#include <QtCore/QFileSystemWatcher>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QTimer>

namespace qx::captureplugin {

class ComponentsWatch : public QObject {
    Q_OBJECT
public:
    explicit ComponentsWatch(QObject* parent = nullptr);

    // Watches the folder, which exists, from now on.
    void watch(const QString& folder);

signals:
    // Something in the folder changed; a burst of changes comes as one.
    void changed();

private:
    void follow();

    QFileSystemWatcher watcher_;
    QString folder_;
    QTimer settle_;
};

} // namespace qx::captureplugin
