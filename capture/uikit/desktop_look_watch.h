#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <memory>
#include <vector>

namespace qx::platform {
class RegistryWatch;
}

class QSocketNotifier;

namespace qx {

// Watches the registry keys the desktop look is read from (the Personalize
// values and the accent) and emits changed when one of their values changes.
// A key that does not exist yet is looked for again whenever the hive
// changes, or now and then while no key of the hive is there to hear it.
class DesktopLookWatch : public QObject {
    Q_OBJECT

public:
    explicit DesktopLookWatch(QObject* parent = nullptr);
    ~DesktopLookWatch() override;

signals:
    void changed();

private:
    struct Key;
    // Opens the watches of keys not watched yet; true when one opened.
    bool openMissing();
    void take(Key& key);

    std::vector<std::unique_ptr<Key>> keys_;
    QTimer retry_;
};

} // namespace qx
