#pragma once

#include <QtCore/QObject>
#include <QtCore/QTimer>

#include <memory>
#include <vector>

namespace qx::platform {
class DesktopLookWatch;
class RegistryWatch;
} // namespace qx::platform

class QSocketNotifier;

namespace qx {

// Emits changed when the desktop's look changes: its settings and the
// portal's (platform::DesktopLookWatch), or with the registry stand-in the
// keys the look is read from (the Personalize values and the accent). A key
// that does not exist yet is looked for again whenever the hive changes, or
// now and then while no key of the hive is there to hear it.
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

    std::unique_ptr<platform::DesktopLookWatch> desktop_;
    std::unique_ptr<QSocketNotifier> desktopNotifier_;
    std::vector<std::unique_ptr<Key>> keys_;
    QTimer retry_;
};

} // namespace qx
