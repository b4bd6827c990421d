#include "qx/platform/desktop_settings.h"

#include "platform/linux/desktop/settings_thread.h"

#include <gio/gio.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>

namespace qx::platform {

namespace {

using detail::SettingEntry;
using detail::SettingsThread;

// The value of an installed setting of the given type; none otherwise.
GVariant* readValue(DesktopSetting setting, const GVariantType* type)
{
    GVariant* value = nullptr;
    SettingsThread& thread = SettingsThread::instance();
    thread.run([&] {
        if (const SettingEntry* entry = thread.entry(setting)) {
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
ErrorCode commit(const SettingEntry& entry, GVariant* value)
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

// One setting's write, on the settings thread.
ErrorCode writeOne(SettingsThread& thread, DesktopSetting setting, GVariant* value)
{
    const SettingEntry* entry = thread.entry(setting);
    if (!entry)
        return error::fileNotFound;
    if (!g_variant_is_of_type(value, g_settings_schema_key_get_value_type(entry->key))
        || !g_settings_schema_key_range_check(entry->key, value))
        return error::invalidParameter;
    if (!g_settings_is_writable(entry->settings, entry->name))
        return error::accessDenied;
    return commit(*entry, value);
}

// Writes the settings in order as one job, so that no reader on the thread
// sees some of them written; the first that fails ends it. Takes `value`
// (floating) in every case.
ErrorCode writeValue(const std::vector<DesktopSetting>& settings, GVariant* value, std::size_t* written = nullptr)
{
    g_variant_ref_sink(value);
    ErrorCode result = error::success;
    std::size_t count = 0;
    SettingsThread& thread = SettingsThread::instance();
    thread.run([&] {
        for (const DesktopSetting setting : settings) {
            result = writeOne(thread, setting, value);
            if (result != error::success)
                break;
            ++count;
        }
    });
    if (written)
        *written = count;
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
    return writeValue({setting}, g_variant_new_string(value.c_str()));
}

ErrorCode writeDesktopBool(DesktopSetting setting, bool value)
{
    return writeValue({setting}, g_variant_new_boolean(value));
}

ErrorCode writeDesktopBools(const std::vector<DesktopSetting>& settings, bool value, std::size_t* written)
{
    return writeValue(settings, g_variant_new_boolean(value), written);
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
    const ErrorCode asList = writeValue({setting}, g_variant_new_strv(texts.data(), gssize(texts.size())));
    if (asList != error::invalidParameter || keys.size() > 1)
        return asList;
    return writeDesktopString(setting, keys.empty() ? std::string() : keys.front());
}

struct DesktopSettingsWatch::State {
    int event = -1;
    detail::ChangeSignals signals{event};
    // Each watched setting's value when last told, so that a change put back
    // before it is taken (a write that failed and was undone) tells nothing.
    std::vector<std::pair<const SettingEntry*, GVariant*>> values;
};

DesktopSettingsWatch::DesktopSettingsWatch()
    : state_(std::make_unique<State>())
{
}

DesktopSettingsWatch::~DesktopSettingsWatch()
{
    if (!state_->signals.empty())
        SettingsThread::instance().run([this] {
            state_->signals.disconnectAll();
            for (const auto& [entry, value] : state_->values)
                g_variant_unref(value);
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
            const SettingEntry* entry = thread.entry(setting);
            if (!entry)
                continue;
            state.signals.connect(*entry);
            state.values.emplace_back(entry, g_settings_get_value(entry->settings, entry->name));
        }
    });
    if (error)
        *error = state.signals.empty() ? error::fileNotFound : error::success;
    return state.signals.empty() ? nullptr : std::move(watch);
}

int DesktopSettingsWatch::descriptor() const
{
    return state_->event;
}

bool DesktopSettingsWatch::takeChange()
{
    if (!detail::takePokes(state_->event))
        return false;
    bool changed = false;
    // After the write that signalled, which runs on the same thread.
    SettingsThread::instance().run([&] {
        for (auto& [entry, value] : state_->values) {
            GVariant* now = g_settings_get_value(entry->settings, entry->name);
            if (g_variant_equal(now, value)) {
                g_variant_unref(now);
                continue;
            }
            g_variant_unref(value);
            value = now;
            changed = true;
        }
    });
    return changed;
}

} // namespace qx::platform
