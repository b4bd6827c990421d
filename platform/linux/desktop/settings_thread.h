#pragma once

#include "qx/platform/desktop_settings.h"

#include <gio/gio.h>

#include <functional>
#include <map>
#include <thread>
#include <utility>
#include <vector>

namespace qx::platform::detail {

// One installed setting: its settings object and its key's description.
struct SettingEntry {
    GSettings* settings = nullptr;
    GSettingsSchemaKey* key = nullptr;
    const char* name = nullptr;
};

// The thread that owns every settings object and the session bus connection
// the portal is read through: its main context is theirs, so change signals
// (also those of the keyfile store's file monitor and of the bus) are
// delivered there, and every call is run there.
class SettingsThread {
public:
    static SettingsThread& instance();

    // Runs the job on the thread and returns once it ran; on the thread itself it runs at once.
    void run(const std::function<void()>& job);

    // The setting's entry, made at its first use; null when not installed. On the thread only.
    const SettingEntry* entry(DesktopSetting setting);

    // Runs `cleanup` on the thread when it ends, before the settings objects go. On the thread only.
    void atEnd(std::function<void()> cleanup) { cleanups_.push_back(std::move(cleanup)); }

private:
    SettingsThread();
    ~SettingsThread();

    GMainContext* context_;
    GMainLoop* loop_;
    std::map<DesktopSetting, SettingEntry> entries_;
    std::vector<std::function<void()>> cleanups_;
    std::thread thread_;
};

// Change signals of settings that add one to an eventfd counter; connected
// and dropped on the settings thread.
class ChangeSignals {
public:
    explicit ChangeSignals(const int& event)
        : event_(&event)
    {
    }
    // Connects the entry's key and reads it once (changes are told only for keys read since).
    void connect(const SettingEntry& entry);
    void disconnectAll();
    bool empty() const { return handlers_.empty(); }

private:
    const int* event_;
    std::vector<std::pair<GSettings*, gulong>> handlers_;
};

// Adds one to the eventfd counter, which makes it readable.
void poke(int event);
// Clears the counter: whether it had been poked.
bool takePokes(int event);

} // namespace qx::platform::detail
