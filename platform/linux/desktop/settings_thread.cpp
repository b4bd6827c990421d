/*
 * Runs settings jobs on one thread with its own GLib main context, started by the first
 * instance(). Callers pass jobs to run() and block until they finish; inside a job, entry() finds
 * and caches a setting, and ChangeSignals ties its changes to an eventfd through poke(). The
 * reader of that eventfd then calls takePokes().
 */
#include "platform/linux/desktop/settings_thread.h"

#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <future>
#include <string>

namespace qx::platform::detail {

namespace {

struct Location {
    const char* schema;
    const char* key;
};

Location locationOf(DesktopSetting setting)
{
    switch (setting) {
    case DesktopSetting::ColorScheme:
        return {"org.gnome.desktop.interface", "color-scheme"};
    case DesktopSetting::EnableAnimations:
        return {"org.gnome.desktop.interface", "enable-animations"};
    case DesktopSetting::HighContrast:
        return {"org.gnome.desktop.a11y.interface", "high-contrast"};
    case DesktopSetting::ShowHiddenFilesGtk4:
        return {"org.gtk.gtk4.Settings.FileChooser", "show-hidden"};
    case DesktopSetting::NemoShowHiddenFiles:
        return {"org.nemo.preferences", "show-hidden-files"};
    case DesktopSetting::CajaShowHiddenFiles:
        return {"org.mate.caja.preferences", "show-hidden-files"};
    case DesktopSetting::ScreenshotUiKeys:
        return {"org.gnome.shell.keybindings", "show-screenshot-ui"};
    case DesktopSetting::MediaKeysScreenshot:
        return {"org.gnome.settings-daemon.plugins.media-keys", "screenshot"};
    // Leaves the switch for the return below, which also serves a value outside the enum.
    case DesktopSetting::ShowHiddenFiles:
        break;
    }
    return {"org.gtk.Settings.FileChooser", "show-hidden"};
}

SettingEntry load(Location location)
{
    SettingEntry entry;
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, location.schema, TRUE) : nullptr;
    // GLib aborts the process when asked for settings of a schema that is not installed, or for a
    // key the schema lacks, so both are tested first.
    if (!schema)
        return entry;
    if (g_settings_schema_has_key(schema, location.key)) {
        entry.settings = g_settings_new_full(schema, nullptr, nullptr);
        entry.key = g_settings_schema_get_key(schema, location.key);
        entry.name = location.key;
    }
    // The settings object and the key hold references of their own.
    g_settings_schema_unref(schema);
    return entry;
}

// Lives on the stack of run(), which waits for `done` before it returns.
struct Call {
    const std::function<void()>* job;
    std::promise<void> done;
};

gboolean invoke(gpointer data)
{
    auto* call = static_cast<Call*>(data);
    (*call->job)();
    // Comes last: once it is set, run() may return and the Call is gone.
    call->done.set_value();
    return G_SOURCE_REMOVE;
}

void onChanged(GSettings*, gchar*, gpointer data)
{
    // The descriptor is read through the pointer at each signal, so the int must outlive the
    // handler.
    poke(*static_cast<const int*>(data));
}

} // namespace

SettingsThread& SettingsThread::instance()
{
    static SettingsThread thread;
    return thread;
}

SettingsThread::SettingsThread()
    : context_(g_main_context_new())
    , loop_(g_main_loop_new(context_, FALSE))
{
    thread_ = std::thread([this] {
        // GSettings delivers its signals to the context that is the thread's default when the
        // object is made, so this precedes any job.
        g_main_context_push_thread_default(context_);
        g_main_loop_run(loop_);
        for (const std::function<void()>& cleanup : cleanups_)
            cleanup();
        for (auto& [setting, entry] : entries_) {
            if (entry.key)
                g_settings_schema_key_unref(entry.key);
            if (entry.settings)
                g_object_unref(entry.settings);
        }
        g_main_context_pop_thread_default(context_);
    });
}

SettingsThread::~SettingsThread()
{
    g_main_loop_quit(loop_);
    // The thread still uses the loop and the context until it ends, so they are released after the
    // join.
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void SettingsThread::run(const std::function<void()>& job)
{
    Call call{&job, {}};
    std::future<void> done = call.done.get_future();
    // Called on the thread (from inside a job or a signal) this runs the job at once.
    g_main_context_invoke(context_, &invoke, &call);
    done.wait();
}

const SettingEntry* SettingsThread::entry(DesktopSetting setting)
{
    auto found = entries_.find(setting);
    // A setting that is not installed is cached as well, with null settings, and is not looked up
    // again. Map entries stay in place, so returned pointers survive later insertions.
    if (found == entries_.end())
        found = entries_.emplace(setting, load(locationOf(setting))).first;
    return found->second.settings ? &found->second : nullptr;
}

void ChangeSignals::connect(const SettingEntry& entry)
{
    // For the key "color-scheme" this is "changed::color-scheme", which leaves out changes of
    // other keys.
    const std::string signal = std::string("changed::") + entry.name;
    // The settings pointer is not owned here: disconnectAll() has to run while the entry still
    // lives.
    handlers_.emplace_back(entry.settings,
        g_signal_connect(entry.settings, signal.c_str(), G_CALLBACK(onChanged), const_cast<int*>(event_)));
    g_variant_unref(g_settings_get_value(entry.settings, entry.name));
}

void ChangeSignals::disconnectAll()
{
    for (const auto& [settings, handler] : handlers_)
        g_signal_handler_disconnect(settings, handler);
    handlers_.clear();
}

void poke(int event)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(event, &one, sizeof one);
}

bool takePokes(int event)
{
    std::uint64_t count = 0;
    ssize_t got;
    // The read returns the sum and resets it: three pokes give one true with a count of 3. On a
    // non-blocking descriptor the next read fails with EAGAIN and gives false.
    while ((got = ::read(event, &count, sizeof count)) < 0 && errno == EINTR) { }
    return got == sizeof count && count > 0;
}

} // namespace qx::platform::detail
