/*
 * Keeps a cached copy of the desktop portal's appearance values and tells listeners when it may
 * have changed. All state lives in one Portal object, which connects to the session bus on the
 * first query, subscribes to the signals and then reads every value once. From then on the signal
 * handlers update the cache and call the listeners, while queries return the cache and reconnect
 * only if the bus has closed and a new address is there. Nothing here takes a lock for that state,
 * so calls and signal handlers must share the settings thread.
 */
#include "platform/linux/desktop/portal_settings.h"

#include "platform/linux/desktop/settings_thread.h"
#include "platform/linux/portal_names.h"
#include "platform/linux/session_bus_address.h"

#include <gio/gio.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace qx::platform::detail {

namespace {

using portal::object;
using portal::service;
constexpr char settingsInterface[] = "org.freedesktop.portal.Settings";
constexpr char appearance[] = "org.freedesktop.appearance";
// A bus or a portal that hangs delays the first look by this much, once:
// the connection (its authentication and greeting included) and the read.
constexpr std::chrono::milliseconds answerTime{1000};

// A value inside any number of variants.
GVariant* unboxed(GVariant* value)
{
    // The extra reference makes both cases alike: boxed or not, the caller owns the result and
    // must unref it.
    g_variant_ref(value);
    while (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    return value;
}

// The type is checked first because GLib's getter demands a uint32; another type reads as none.
std::optional<std::uint32_t> number(GVariant* value)
{
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32))
        return std::nullopt;
    return g_variant_get_uint32(value);
}

// An accent of three channels in 0..1; any other value means none is set.
std::optional<std::uint32_t> accentOf(GVariant* value)
{
    if (!g_variant_is_of_type(value, G_VARIANT_TYPE("(ddd)")))
        return std::nullopt;
    double channels[3];
    g_variant_get(value, "(ddd)", &channels[0], &channels[1], &channels[2]);
    std::uint32_t rgb = 0;
    for (const double c : channels) {
        // Written as a negation so that NaN, which fails every comparison, is refused as well.
        if (!(c >= 0 && c <= 1))
            return std::nullopt;
        // Each channel is pushed in from the right, red ending highest: (1.0, 0.5, 0.0) gives 255,
        // 128 and 0, so 0xFF8000, and the opaque alpha makes it 0xFFFF8000.
        rgb = rgb << 8 | std::uint32_t(std::lround(c * 255));
    }
    return 0xFF000000u | rgb;
}

// A connection to the bus at `address`, made before `deadline` or not at
// all: GDBus waits for the authentication and the greeting with no limit of
// its own, so the making is cancelled when the time is up.
GDBusConnection* connectBefore(const std::string& address, std::chrono::steady_clock::time_point deadline)
{
    GCancellable* cancellable = g_cancellable_new();
    std::mutex mutex;
    std::condition_variable ended;
    bool made = false;
    std::thread watchdog([&] {
        std::unique_lock lock(mutex);
        // The predicate covers a connection that ends before this thread starts to wait: it then
        // returns at once and cancels nothing.
        if (!ended.wait_until(lock, deadline, [&] { return made; }))
            g_cancellable_cancel(cancellable);
    });
    GError* error = nullptr;
    GDBusConnection* bus = g_dbus_connection_new_for_address_sync(address.c_str(),
        GDBusConnectionFlags(
            G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT | G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
        nullptr, cancellable, &error);
    g_clear_error(&error);
    {
        // Set under the mutex, so the watchdog cannot check the flag, miss the notification and
        // then sleep on until the deadline.
        const std::lock_guard lock(mutex);
        made = true;
    }
    ended.notify_one();
    // The watchdog uses the cancellable and the locals above by reference, so it must have ended
    // before they go.
    watchdog.join();
    g_object_unref(cancellable);
    return bus;
}

// What is left until `deadline` as a GDBus call's timeout, 1 ms at least.
int timeoutMs(std::chrono::steady_clock::time_point deadline)
{
    const auto left
        = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // A deadline already passed would give zero or a negative number, and GDBus takes -1 as its
    // own much longer default. If connecting took 300 ms of the 1000, the read gets about 700.
    return int(std::max<std::chrono::milliseconds::rep>(left.count(), 1));
}

class Portal {
public:
    static Portal& instance()
    {
        // Built on first use and deleted by the settings thread's end hook, not by static
        // destruction. The pointer is not reset, so nothing may call in after that hook.
        static Portal* portal = [] {
            auto* made = new Portal;
            SettingsThread::instance().atEnd([made] { delete made; });
            return made;
        }();
        return *portal;
    }

    // The reference is to the live cache: a later signal changes it in place, so copy what must
    // stay fixed.
    const PortalAppearance& values()
    {
        connect();
        return values_;
    }
    // May itself connect and do the first read, and so wait up to answerTime.
    bool connected()
    {
        connect();
        return bus_ != nullptr;
    }

    // Registering does not connect; signals come only after values() or connected() has done so.
    // Ids count up from 1 and are not used again after forget().
    int listen(std::function<void()> changed)
    {
        listeners_.emplace(nextId_, std::move(changed));
        return nextId_++;
    }
    void forget(int id) { listeners_.erase(id); }

private:
    Portal() = default;
    ~Portal() { disconnect(); }

    // Connects to the session bus when not connected to it yet: at the first
    // use, and again once the bus it had closed and another one is there.
    void connect()
    {
        if (bus_ && !g_dbus_connection_is_closed(bus_))
            return;
        const std::string address = sessionBusAddress();
        // Each address gets one attempt in a row, whether it failed or its bus has closed since.
        // Without this, every query would wait again for a bus that hangs.
        if (address == triedAddress_)
            return;
        disconnect();
        triedAddress_ = address;
        if (address.empty())
            return;
        const auto deadline = std::chrono::steady_clock::now() + answerTime;
        bus_ = connectBefore(address, deadline);
        if (!bus_)
            return;
        // With exit-on-close set, GDBus would end the process when the bus goes away.
        g_dbus_connection_set_exit_on_close(bus_, FALSE);
        closedHandler_ = g_signal_connect(bus_, "closed", G_CALLBACK(&Portal::closed), this);
        // Both subscriptions come before the read, so a change that falls between them still
        // arrives as a signal. This one is narrowed to the portal's own name.
        ownerSubscription_ = g_dbus_connection_signal_subscribe(bus_, "org.freedesktop.DBus", "org.freedesktop.DBus",
            "NameOwnerChanged", "/org/freedesktop/DBus", service, G_DBUS_SIGNAL_FLAGS_NONE, &Portal::ownerChanged, this,
            nullptr);
        settingSubscription_ = g_dbus_connection_signal_subscribe(bus_, service, settingsInterface, "SettingChanged",
            object, appearance, G_DBUS_SIGNAL_FLAGS_NONE, &Portal::settingChanged, this, nullptr);
        readAll(deadline);
    }

    void disconnect()
    {
        // Cleared even when there is no connection, so that old values do not outlive a failed
        // reconnect.
        values_ = {};
        if (!bus_)
            return;
        // The handlers carry a raw pointer to this object, so they are taken off before the
        // reference is dropped.
        g_signal_handler_disconnect(bus_, closedHandler_);
        g_dbus_connection_signal_unsubscribe(bus_, ownerSubscription_);
        g_dbus_connection_signal_unsubscribe(bus_, settingSubscription_);
        g_object_unref(bus_);
        bus_ = nullptr;
    }

    void readAll(std::chrono::steady_clock::time_point deadline)
    {
        // Cleared first, so a failed read or a key missing from the reply leaves none and not the
        // former value.
        values_ = {};
        const gchar* namespaces[] = {appearance, nullptr};
        GError* error = nullptr;
        // The portal is not started for this. One that starts later is noticed through
        // NameOwnerChanged and read then.
        GVariant* reply = g_dbus_connection_call_sync(bus_, service, object, settingsInterface, "ReadAll",
            g_variant_new("(^as)", namespaces), G_VARIANT_TYPE("(a{sa{sv}})"), G_DBUS_CALL_FLAGS_NO_AUTO_START,
            timeoutMs(deadline), nullptr, &error);
        // Without an answer (no portal runs, or it has no settings) GNOME's own settings answer.
        g_clear_error(&error);
        if (!reply)
            return;
        GVariant* all = g_variant_get_child_value(reply, 0);
        if (GVariant* keys = g_variant_lookup_value(all, appearance, G_VARIANT_TYPE("a{sv}"))) {
            GVariantIter iter;
            const gchar* key = nullptr;
            GVariant* value = nullptr;
            g_variant_iter_init(&iter, keys);
            while (g_variant_iter_next(&iter, "{&sv}", &key, &value)) {
                take(key, value);
                g_variant_unref(value);
            }
            g_variant_unref(keys);
        }
        g_variant_unref(all);
        g_variant_unref(reply);
    }

    // Used for the full read and for single changes alike. Unknown keys are ignored; a known key
    // with a value of the wrong type becomes none.
    void take(const char* key, GVariant* boxed)
    {
        GVariant* value = unboxed(boxed);
        const std::string name = key;
        if (name == "color-scheme")
            values_.colorScheme = number(value);
        else if (name == "accent-color")
            values_.accent = accentOf(value);
        else if (name == "reduced-motion")
            values_.reducedMotion = number(value);
        g_variant_unref(value);
    }

    // Runs in id order, directly on the map, so a listener must not remove itself from inside its
    // call: the loop still stands on that entry.
    void notify()
    {
        for (const auto& [id, changed] : listeners_)
            changed();
    }

    // The bus went away, and the portal with it.
    static void closed(GDBusConnection*, gboolean, GError*, gpointer data)
    {
        auto* self = static_cast<Portal*>(data);
        self->values_ = {};
        self->notify();
    }

    static void ownerChanged(
        GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data)
    {
        auto* self = static_cast<Portal*>(data);
        const gchar *name = nullptr, *before = nullptr, *now = nullptr;
        g_variant_get(parameters, "(&s&s&s)", &name, &before, &now);
        // An empty new owner means the portal left the bus. Otherwise a new one took the name and
        // may hold other values, so all are read again.
        if (now && *now)
            self->readAll(std::chrono::steady_clock::now() + answerTime);
        else
            self->values_ = {};
        self->notify();
    }

    static void settingChanged(
        GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*, GVariant* parameters, gpointer data)
    {
        if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)")))
            return;
        auto* self = static_cast<Portal*>(data);
        const gchar *space = nullptr, *key = nullptr;
        GVariant* value = nullptr;
        // The two strings are borrowed from the parameters, while the value is a new reference to
        // be given back below.
        g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
        if (std::string(space) == appearance) {
            self->take(key, value);
            self->notify();
        }
        g_variant_unref(value);
    }

    GDBusConnection* bus_ = nullptr;
    std::string triedAddress_;
    gulong closedHandler_ = 0;
    guint ownerSubscription_ = 0;
    guint settingSubscription_ = 0;
    PortalAppearance values_;
    std::map<int, std::function<void()>> listeners_;
    int nextId_ = 1;
};

} // namespace

const PortalAppearance& portalAppearance()
{
    return Portal::instance().values();
}

bool portalBusConnected()
{
    return Portal::instance().connected();
}

int addPortalListener(std::function<void()> changed)
{
    return Portal::instance().listen(std::move(changed));
}

void removePortalListener(int id)
{
    Portal::instance().forget(id);
}

} // namespace qx::platform::detail
