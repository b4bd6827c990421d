#include "qx/platform/desktop_settings.h"

#include <gio/gio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <future>
#include <map>
#include <thread>

namespace qx::platform {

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
    case DesktopSetting::HighContrast:
        return {"org.gnome.desktop.a11y.interface", "high-contrast"};
    case DesktopSetting::ScreenshotUiKeys:
        return {"org.gnome.shell.keybindings", "show-screenshot-ui"};
    case DesktopSetting::MediaKeysScreenshot:
        return {"org.gnome.settings-daemon.plugins.media-keys", "screenshot"};
    case DesktopSetting::ShowHiddenFiles:
        break;
    }
    return {"org.gtk.Settings.FileChooser", "show-hidden"};
}

// One installed setting: its settings object and its key's description.
struct Entry {
    GSettings* settings = nullptr;
    GSettingsSchemaKey* key = nullptr;
    const char* name = nullptr;
};

// The thread that owns every settings object: its main context is theirs,
// so change signals (also those of the keyfile store's file monitor) are
// delivered there, and every call is run there.
class SettingsThread {
public:
    static SettingsThread& instance()
    {
        static SettingsThread thread;
        return thread;
    }

    void run(const std::function<void()>& job)
    {
        Call call{&job, {}};
        std::future<void> done = call.done.get_future();
        g_main_context_invoke(context_, &SettingsThread::invoke, &call);
        done.wait();
    }

    // The setting's entry, made at its first use; none when not installed. On the thread only.
    const Entry* entry(DesktopSetting setting)
    {
        auto found = entries_.find(setting);
        if (found == entries_.end())
            found = entries_.emplace(setting, load(locationOf(setting))).first;
        return found->second.settings ? &found->second : nullptr;
    }

private:
    struct Call {
        const std::function<void()>* job;
        std::promise<void> done;
    };

    SettingsThread()
        : context_(g_main_context_new())
        , loop_(g_main_loop_new(context_, FALSE))
    {
        thread_ = std::thread([this] {
            g_main_context_push_thread_default(context_);
            g_main_loop_run(loop_);
            for (auto& [setting, entry] : entries_) {
                if (entry.key)
                    g_settings_schema_key_unref(entry.key);
                if (entry.settings)
                    g_object_unref(entry.settings);
            }
            g_main_context_pop_thread_default(context_);
        });
    }

    ~SettingsThread()
    {
        g_main_loop_quit(loop_);
        thread_.join();
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }

    static gboolean invoke(gpointer data)
    {
        auto* call = static_cast<Call*>(data);
        (*call->job)();
        call->done.set_value();
        return G_SOURCE_REMOVE;
    }

    static Entry load(Location location)
    {
        Entry entry;
        GSettingsSchemaSource* source = g_settings_schema_source_get_default();
        GSettingsSchema* schema = source ? g_settings_schema_source_lookup(source, location.schema, TRUE) : nullptr;
        if (!schema)
            return entry;
        if (g_settings_schema_has_key(schema, location.key)) {
            entry.settings = g_settings_new_full(schema, nullptr, nullptr);
            entry.key = g_settings_schema_get_key(schema, location.key);
            entry.name = location.key;
        }
        g_settings_schema_unref(schema);
        return entry;
    }

    GMainContext* context_;
    GMainLoop* loop_;
    std::map<DesktopSetting, Entry> entries_;
    std::thread thread_;
};

// The value of an installed setting of the given type; none otherwise.
GVariant* readValue(DesktopSetting setting, const GVariantType* type)
{
    GVariant* value = nullptr;
    SettingsThread& thread = SettingsThread::instance();
    thread.run([&] {
        if (const Entry* entry = thread.entry(setting)) {
            value = g_settings_get_value(entry->settings, entry->name);
            if (!g_variant_is_of_type(value, type)) {
                g_variant_unref(value);
                value = nullptr;
            }
        }
    });
    return value;
}

// Sets the value and waits until the store has taken it. A store answers the
// set at once from its local copy: dconf drops that copy again when its
// service cannot write the database, the keyfile store keeps it though its
// file was not written. So the value counts as written only when the set
// succeeded and the value still reads back after the sync; otherwise the
// local copy is put back as it was, so that reads tell what is stored.
ErrorCode commit(const Entry& entry, GVariant* value)
{
    GVariant* before = g_settings_get_value(entry.settings, entry.name);
    GVariant* ownBefore = g_settings_get_user_value(entry.settings, entry.name); // none: the default
    const bool set = g_settings_set_value(entry.settings, entry.name, value);
    g_settings_sync();
    GVariant* now = g_settings_get_value(entry.settings, entry.name);
    const bool kept = set && g_variant_equal(now, value);
    if (!kept && !g_variant_equal(now, before)) {
        if (ownBefore)
            g_settings_set_value(entry.settings, entry.name, ownBefore);
        else
            g_settings_reset(entry.settings, entry.name);
        g_settings_sync();
    }
    g_variant_unref(now);
    if (ownBefore)
        g_variant_unref(ownBefore);
    g_variant_unref(before);
    return kept ? error::success : error::writeFault;
}

// Takes `value` (floating) in every case.
ErrorCode writeValue(DesktopSetting setting, GVariant* value)
{
    g_variant_ref_sink(value);
    ErrorCode result = error::success;
    SettingsThread& thread = SettingsThread::instance();
    thread.run([&] {
        const Entry* entry = thread.entry(setting);
        if (!entry)
            result = error::fileNotFound;
        else if (!g_variant_is_of_type(value, g_settings_schema_key_get_value_type(entry->key))
            || !g_settings_schema_key_range_check(entry->key, value))
            result = error::invalidParameter;
        else if (!g_settings_is_writable(entry->settings, entry->name))
            result = error::accessDenied;
        else
            result = commit(*entry, value);
    });
    g_variant_unref(value);
    return result;
}

} // namespace

bool desktopSettingsStandIn()
{
    const char* root = std::getenv("QX_PLATFORM_ROOT");
    return root && *root;
}

std::optional<std::string> readDesktopString(DesktopSetting setting)
{
    GVariant* value = readValue(setting, G_VARIANT_TYPE_STRING);
    if (!value)
        return std::nullopt;
    std::string text = g_variant_get_string(value, nullptr);
    g_variant_unref(value);
    return text;
}

std::optional<bool> readDesktopBool(DesktopSetting setting)
{
    GVariant* value = readValue(setting, G_VARIANT_TYPE_BOOLEAN);
    if (!value)
        return std::nullopt;
    const bool on = g_variant_get_boolean(value);
    g_variant_unref(value);
    return on;
}

ErrorCode writeDesktopString(DesktopSetting setting, const std::string& value)
{
    return writeValue(setting, g_variant_new_string(value.c_str()));
}

ErrorCode writeDesktopBool(DesktopSetting setting, bool value)
{
    return writeValue(setting, g_variant_new_boolean(value));
}

std::optional<std::vector<std::string>> readDesktopKeys(DesktopSetting setting)
{
    if (GVariant* list = readValue(setting, G_VARIANT_TYPE_STRING_ARRAY)) {
        std::vector<std::string> keys;
        gsize count = 0;
        const gchar** texts = g_variant_get_strv(list, &count);
        keys.assign(texts, texts + count);
        g_free(texts);
        g_variant_unref(list);
        return keys;
    }
    if (std::optional<std::string> one = readDesktopString(setting))
        return one->empty() ? std::vector<std::string>() : std::vector<std::string>{*one};
    return std::nullopt;
}

ErrorCode writeDesktopKeys(DesktopSetting setting, const std::vector<std::string>& keys)
{
    std::vector<const gchar*> texts;
    for (const std::string& key : keys)
        texts.push_back(key.c_str());
    const ErrorCode asList = writeValue(setting, g_variant_new_strv(texts.data(), gssize(texts.size())));
    if (asList != error::invalidParameter || keys.size() > 1)
        return asList;
    return writeDesktopString(setting, keys.empty() ? std::string() : keys.front());
}

struct DesktopSettingsWatch::State {
    int event = -1;
    std::vector<std::pair<GSettings*, gulong>> handlers;
};

namespace {

void onChanged(GSettings*, gchar*, gpointer data)
{
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = ::write(*static_cast<int*>(data), &one, sizeof one);
}

} // namespace

DesktopSettingsWatch::DesktopSettingsWatch()
    : state_(std::make_unique<State>())
{
}

DesktopSettingsWatch::~DesktopSettingsWatch()
{
    if (!state_->handlers.empty())
        SettingsThread::instance().run([this] {
            for (const auto& [settings, handler] : state_->handlers)
                g_signal_handler_disconnect(settings, handler);
        });
    if (state_->event >= 0)
        ::close(state_->event);
}

std::unique_ptr<DesktopSettingsWatch> DesktopSettingsWatch::open(
    const std::vector<DesktopSetting>& settings, ErrorCode* error)
{
    std::unique_ptr<DesktopSettingsWatch> watch(new DesktopSettingsWatch);
    State& state = *watch->state_;
    state.event = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state.event < 0) {
        if (error)
            *error = lastError();
        return nullptr;
    }
    SettingsThread& thread = SettingsThread::instance();
    thread.run([&] {
        for (DesktopSetting setting : settings) {
            const Entry* entry = thread.entry(setting);
            if (!entry)
                continue;
            const std::string signal = std::string("changed::") + entry->name;
            state.handlers.emplace_back(entry->settings,
                g_signal_connect(entry->settings, signal.c_str(), G_CALLBACK(onChanged), &state.event));
            // Changes are told only for keys read since a handler was connected.
            g_variant_unref(g_settings_get_value(entry->settings, entry->name));
        }
    });
    if (error)
        *error = state.handlers.empty() ? error::fileNotFound : error::success;
    return state.handlers.empty() ? nullptr : std::move(watch);
}

int DesktopSettingsWatch::descriptor() const
{
    return state_->event;
}

bool DesktopSettingsWatch::takeChange()
{
    std::uint64_t count = 0;
    ssize_t got;
    while ((got = ::read(state_->event, &count, sizeof count)) < 0 && errno == EINTR) { }
    return got == sizeof count && count > 0;
}

} // namespace qx::platform
