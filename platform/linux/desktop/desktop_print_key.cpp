#include "qx/platform/desktop_print_key.h"

#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/session_bus.h"
#include "platform/linux/inotify_watch.h"
#include "qx/platform/desktop_settings.h"

#include <sys/inotify.h>

#include <algorithm>
#include <string>

namespace qx::platform {

namespace {

constexpr char printKey[] = "Print";
constexpr DesktopSetting gnomeBindings[] = {DesktopSetting::ScreenshotUiKeys, DesktopSetting::MediaKeysScreenshot};

// GNOME's first installed binding of its screenshot tool.
std::optional<DesktopSetting> gnomeBinding()
{
    for (DesktopSetting binding : gnomeBindings) {
        if (readDesktopKeys(binding))
            return binding;
    }
    return std::nullopt;
}

bool holdsPrint(const std::vector<std::string>& keys)
{
    return std::find(keys.begin(), keys.end(), printKey) != keys.end();
}

ErrorCode setGnomePrintKey(bool bound)
{
    const std::optional<DesktopSetting> binding = gnomeBinding();
    if (!binding)
        return error::success;
    std::vector<std::string> keys = readDesktopKeys(*binding).value_or(std::vector<std::string>());
    if (holdsPrint(keys) == bound)
        return error::success;
    if (bound)
        keys.insert(keys.begin(), printKey);
    else
        std::erase(keys, std::string(printKey));
    return writeDesktopKeys(*binding, keys);
}

} // namespace

std::vector<PrintKeyBinding> desktopPrintKeyBindings()
{
    std::vector<PrintKeyBinding> found;
    if (const std::optional<DesktopSetting> binding = gnomeBinding())
        found.push_back(
            {PrintKeyHolder::Gnome, holdsPrint(readDesktopKeys(*binding).value_or(std::vector<std::string>()))});
    if (detail::xfceRuns())
        found.push_back({PrintKeyHolder::Xfce, detail::xfceHoldsPrint().value_or(false)});
    if (detail::kdeRuns())
        found.push_back({PrintKeyHolder::Kde, detail::kdeHoldsPrint().value_or(false)});
    if (detail::openboxRuns())
        found.push_back({PrintKeyHolder::Openbox, detail::openboxHoldsPrint().value_or(false)});
    return found;
}

ErrorCode takeDesktopPrintKey(PrintKeyHolder holder)
{
    switch (holder) {
    case PrintKeyHolder::Gnome:
        return setGnomePrintKey(false);
    case PrintKeyHolder::Xfce:
        return detail::takeXfcePrintKey();
    case PrintKeyHolder::Kde:
        return detail::takeKdePrintKey();
    case PrintKeyHolder::Openbox:
        return detail::takeOpenboxPrintKey();
    }
    return error::invalidParameter;
}

ErrorCode giveBackDesktopPrintKey(PrintKeyHolder holder)
{
    switch (holder) {
    case PrintKeyHolder::Gnome:
        return setGnomePrintKey(true);
    case PrintKeyHolder::Xfce:
        return detail::giveBackXfcePrintKey();
    case PrintKeyHolder::Kde:
        return detail::giveBackKdePrintKey();
    case PrintKeyHolder::Openbox:
        return detail::giveBackOpenboxPrintKey();
    }
    return error::invalidParameter;
}

const char* printKeyHolderName(PrintKeyHolder holder)
{
    switch (holder) {
    case PrintKeyHolder::Gnome:
        return "GNOME";
    case PrintKeyHolder::Xfce:
        return "Xfce";
    case PrintKeyHolder::Kde:
        return "KDE";
    case PrintKeyHolder::Openbox:
        return "openbox";
    }
    return "?";
}

struct DesktopPrintKeyWatch::State {
    std::unique_ptr<DesktopSettingsWatch> gnome;
    detail::InotifyWatch openbox;
    bool watchesOpenbox = false;
    sd_bus* bus = nullptr; // the signals of xfconf and kglobalaccel
    bool signalled = false;

    ~State() { sd_bus_flush_close_unref(bus); }

    static int onSignal(sd_bus_message*, void* state, sd_bus_error*)
    {
        static_cast<State*>(state)->signalled = true;
        return 0;
    }

    bool listen(const char* rule)
    {
        if (!bus && sd_bus_open_user(&bus) < 0) {
            bus = nullptr;
            return false;
        }
        return sd_bus_add_match(bus, nullptr, rule, &State::onSignal, this) >= 0;
    }
};

DesktopPrintKeyWatch::DesktopPrintKeyWatch()
    : state_(std::make_unique<State>())
{
}

DesktopPrintKeyWatch::~DesktopPrintKeyWatch() = default;

std::unique_ptr<DesktopPrintKeyWatch> DesktopPrintKeyWatch::open()
{
    std::unique_ptr<DesktopPrintKeyWatch> watch(new DesktopPrintKeyWatch);
    State& s = *watch->state_;
    bool any = false;
    for (const PrintKeyBinding& binding : desktopPrintKeyBindings()) {
        switch (binding.holder) {
        case PrintKeyHolder::Gnome:
            s.gnome = DesktopSettingsWatch::open({std::begin(gnomeBindings), std::end(gnomeBindings)});
            any = any || s.gnome;
            break;
        case PrintKeyHolder::Xfce:
            any = s.listen("type='signal',sender='org.xfce.Xfconf',interface='org.xfce.Xfconf',"
                           "arg0='xfce4-keyboard-shortcuts'")
                || any;
            break;
        case PrintKeyHolder::Kde:
            any = s.listen("type='signal',sender='org.kde.kglobalaccel',interface='org.kde.KGlobalAccel'") || any;
            break;
        case PrintKeyHolder::Openbox:
            for (const std::string& folder : detail::openboxConfigFolders())
                s.watchesOpenbox = (s.openbox.valid()
                                       && s.openbox.add(folder,
                                           IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE))
                    || s.watchesOpenbox;
            any = any || s.watchesOpenbox;
            break;
        }
    }
    if (!any)
        return nullptr;
    return watch;
}

std::vector<int> DesktopPrintKeyWatch::descriptors() const
{
    std::vector<int> fds;
    if (state_->gnome)
        fds.push_back(state_->gnome->descriptor());
    if (state_->watchesOpenbox)
        fds.push_back(state_->openbox.descriptor());
    if (state_->bus)
        fds.push_back(sd_bus_get_fd(state_->bus));
    return fds;
}

bool DesktopPrintKeyWatch::takeChange()
{
    State& s = *state_;
    bool changed = s.gnome && s.gnome->takeChange();
    if (s.watchesOpenbox)
        changed = !s.openbox.drain().empty() || changed;
    if (s.bus) {
        while (sd_bus_process(s.bus, nullptr) > 0) { }
        changed = changed || s.signalled;
        s.signalled = false;
    }
    return changed;
}

} // namespace qx::platform
