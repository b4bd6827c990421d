/*
 * Takes the Print key from the desktop's own screenshot binding and gives it back, handling GNOME
 * here and passing Xfce, KDE and openbox on to their own functions. For GNOME, a take first
 * records the whole key list and then writes it without Print; the give-back finds Print's old
 * place in that record and removes the record once the key is back. desktopPrintKeyBindings()
 * finds which holders are present, and both settling and watching start from its list.
 * DesktopPrintKeyWatch joins setting changes, folder events and bus signals into one yes or no
 * from takeChange().
 */
#include "qx/platform/desktop_print_key.h"

#include "platform/linux/desktop/bus_questions.h"
#include "platform/linux/desktop/print_key_holders.h"
#include "platform/linux/desktop/print_key_store.h"
#include "platform/linux/inotify_watch.h"
#include "qx/platform/desktop_settings.h"

#include <sys/inotify.h>

#include <algorithm>
#include <sstream>
#include <string>

namespace qx::platform {

namespace {

constexpr char printKey[] = "Print";
// The order matters: gnomeBinding() picks the first of these that can be read, and taking, giving
// back and settling all work on that one.
constexpr DesktopSetting gnomeBindings[] = {DesktopSetting::ScreenshotUiKeys, DesktopSetting::MediaKeysScreenshot};
constexpr char gnomeRecord[] = "gnome";

// GNOME's first installed binding of its screenshot tool.
std::optional<DesktopSetting> gnomeBinding()
{
    for (DesktopSetting binding : gnomeBindings) {
        if (readDesktopKeys(binding))
            return binding;
    }
    return std::nullopt;
}

// Only the exact text counts, so "<Shift>Print" does not hold the key and stays in the list when
// Print is taken.
bool holdsPrint(const std::vector<std::string>& keys)
{
    return std::find(keys.begin(), keys.end(), printKey) != keys.end();
}

// GNOME's record: its keys as they were before the take, a line each.
std::string gnomeRecordText(const std::vector<std::string>& keys)
{
    std::string text;
    for (const std::string& key : keys)
        text += key + "\n";
    return text;
}

// Reads back what gnomeRecordText() wrote: "Print\n<Shift>Print\n" gives two keys, as the last
// newline starts no further line. An empty text gives no keys.
std::vector<std::string> parseGnomeRecord(const std::string& text)
{
    std::vector<std::string> keys;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        keys.push_back(line);
    return keys;
}

ErrorCode writeGnomeKeys(DesktopSetting binding, const std::vector<std::string>& keys)
{
    const ErrorCode code = writeDesktopKeys(binding, keys);
    if (code == error::success)
        detail::printKeyStepDone();
    return code;
}

ErrorCode takeGnomePrintKey()
{
    const std::optional<DesktopSetting> binding = gnomeBinding();
    std::vector<std::string> keys
        = binding ? readDesktopKeys(*binding).value_or(std::vector<std::string>()) : std::vector<std::string>();
    // Nothing to take is a success and writes no record, so a repeated take keeps the record of
    // the first.
    if (!holdsPrint(keys))
        return error::success;
    // The record must come before the change. If the process ends between the two,
    // settleGnomePrintKey() finds Print still bound and drops the record; in the other order Print
    // would be gone with nothing to restore it from.
    ErrorCode code = detail::writePrintKeyRecord(gnomeRecord, gnomeRecordText(keys));
    if (code != error::success)
        return code;
    std::erase(keys, std::string(printKey));
    // A failed write leaves nothing to give back. A record left here would let a later give-back
    // add Print even if the user had since removed it.
    if ((code = writeGnomeKeys(*binding, keys)) != error::success)
        detail::removePrintKeyRecord(gnomeRecord);
    return code;
}

// Print goes back where it stood among the keys the binding has now.
ErrorCode giveBackGnomePrintKey()
{
    const std::optional<std::string> stored = detail::readPrintKeyRecord(gnomeRecord);
    // Without a record nothing was taken, so giving back twice does no harm to the keys.
    if (!stored)
        return error::success;
    const std::optional<DesktopSetting> binding = gnomeBinding();
    if (!binding)
        return error::fileNotFound;
    std::vector<std::string> keys = readDesktopKeys(*binding).value_or(std::vector<std::string>());
    // If Print is bound again already, the keys stay as they are and only the record goes.
    if (!holdsPrint(keys)) {
        const std::vector<std::string> was = parseGnomeRecord(*stored);
        const std::size_t place = std::size_t(std::find(was.begin(), was.end(), printKey) - was.begin());
        // Keys changed since the take are kept, and the old index is cut to the present length.
        // With a record of A, Print, B and present keys A, B, Print goes in at 1; with no keys
        // left, it goes in at 0.
        keys.insert(keys.begin() + std::ptrdiff_t(std::min(place, keys.size())), printKey);
        // The record stays after a failed write, so the give-back can be tried again.
        if (const ErrorCode code = writeGnomeKeys(*binding, keys); code != error::success)
            return code;
    }
    detail::removePrintKeyRecord(gnomeRecord);
    return error::success;
}

// Tells whether a take still stands: a record exists and Print is not bound. A record beside a
// bound Print is stale and is removed. When no binding can be read, the record is kept and the
// take counts as standing.
bool settleGnomePrintKey()
{
    if (!detail::readPrintKeyRecord(gnomeRecord))
        return false;
    const std::optional<DesktopSetting> binding = gnomeBinding();
    if (binding && holdsPrint(readDesktopKeys(*binding).value_or(std::vector<std::string>()))) {
        detail::removePrintKeyRecord(gnomeRecord);
        return false;
    }
    return true;
}

} // namespace

// A holder is listed when it is present, whether or not it has Print; the flag tells that. Keys
// that cannot be read count as not holding it.
std::vector<PrintKeyBinding> desktopPrintKeyBindings()
{
    std::vector<PrintKeyBinding> found;
    if (const std::optional<DesktopSetting> binding = gnomeBinding())
        found.push_back(
            {PrintKeyHolder::Gnome, holdsPrint(readDesktopKeys(*binding).value_or(std::vector<std::string>()))});
    // The questions about Xfce and KDE share this connection, so once one goes unanswered in its
    // time the bus is asked nothing more, and the wait is not repeated for each.
    detail::BusQuestions session(detail::BusQuestions::Bus::session, detail::personAnswer);
    if (detail::xfceRuns(session))
        found.push_back({PrintKeyHolder::Xfce, detail::xfceHoldsPrint(session).value_or(false)});
    if (detail::kdeRuns(session))
        found.push_back({PrintKeyHolder::Kde, detail::kdeHoldsPrint(session).value_or(false)});
    if (detail::openboxRuns())
        found.push_back({PrintKeyHolder::Openbox, detail::openboxHoldsPrint().value_or(false)});
    return found;
}

ErrorCode takeDesktopPrintKey(PrintKeyHolder holder)
{
    switch (holder) {
    case PrintKeyHolder::Gnome:
        return takeGnomePrintKey();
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
        return giveBackGnomePrintKey();
    case PrintKeyHolder::Xfce:
        return detail::giveBackXfcePrintKey();
    case PrintKeyHolder::Kde:
        return detail::giveBackKdePrintKey();
    case PrintKeyHolder::Openbox:
        return detail::giveBackOpenboxPrintKey();
    }
    return error::invalidParameter;
}

bool settleDesktopPrintKeys()
{
    bool stands = false;
    for (const PrintKeyBinding& binding : desktopPrintKeyBindings()) {
        switch (binding.holder) {
        case PrintKeyHolder::Gnome:
            // The call stands left of the || so that it runs even when an earlier take stands;
            // settling can also remove a stale record. Holders that are not present now are not
            // settled.
            stands = settleGnomePrintKey() || stands;
            break;
        case PrintKeyHolder::Xfce:
            stands = detail::settleXfcePrintKey() || stands;
            break;
        case PrintKeyHolder::Kde:
            stands = detail::settleKdePrintKey() || stands;
            break;
        case PrintKeyHolder::Openbox:
            stands = detail::settleOpenboxPrintKey() || stands;
            break;
        }
    }
    return stands;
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
    std::unique_ptr<detail::BusQuestions> bus; // the signals of xfconf and kglobalaccel
    bool signalled = false;

    // Only notes that something came; the message itself is not read. Returning 0 lets sd-bus go
    // on with its other handlers.
    static int onSignal(sd_bus_message*, void* state, sd_bus_error*)
    {
        static_cast<State*>(state)->signalled = true;
        return 0;
    }

    // Opens the session connection at the first rule and shares it with later ones. The handler
    // gets this State's address, which stays the same because the watch holds it through a
    // unique_ptr.
    bool listen(const char* rule)
    {
        if (!bus)
            bus = std::make_unique<detail::BusQuestions>(detail::BusQuestions::Bus::session, detail::personAnswer);
        return bus->listen(rule, &State::onSignal, this);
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
            // The rule is installed before the || looks at the earlier result, so one source that
            // works does not keep the next from being watched.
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
    // Null means that no holder could be watched; a watch that is returned has at least one
    // working source.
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
    // A connection that failed to open has descriptor -1 and is left out, so the caller can poll
    // the whole list.
    if (state_->bus && state_->bus->descriptor() >= 0)
        fds.push_back(state_->bus->descriptor());
    return fds;
}

bool DesktopPrintKeyWatch::takeChange()
{
    State& s = *state_;
    bool changed = s.gnome && s.gnome->takeChange();
    // Each source is emptied even when an earlier one has changed; otherwise its descriptor would
    // stay readable and wake the caller again for the same change.
    if (s.watchesOpenbox)
        changed = !s.openbox.drain().empty() || changed;
    if (s.bus) {
        // Signals reach onSignal() only during dispatch(), so the flag is read after it and then
        // cleared for the next round.
        s.bus->dispatch();
        changed = changed || s.signalled;
        s.signalled = false;
    }
    return changed;
}

} // namespace qx::platform
