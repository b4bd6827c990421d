/*
 * Reads, writes and watches a number kept in one of two places. For the default key on a real
 * desktop it is worked out from the desktop's Print bindings; otherwise it is a DWORD in the
 * registry. onDesktop() makes that choice for each read and write, and the watch makes it once,
 * when it is built. The two text functions at the end turn the optional number into text and back.
 */
#include "capture/pins/print_screen_key.h"

#include "qx/platform/desktop_settings.h"
#include "qx/platform/registry.h"

#include <QtDebug>

#include <algorithm>
#include <atomic>

namespace qx::capture {

namespace pf = qx::platform;

namespace {

// Another subKey goes to the registry even on a desktop.
bool onDesktop(const QString& subKey)
{
    return !pf::desktopSettingsStandIn() && subKey == QLatin1String(printScreenKeyboardKey);
}

// The desktop's bindings of Print; says once when there is none.
std::vector<pf::PrintKeyBinding> desktopBindings()
{
    std::vector<pf::PrintKeyBinding> bindings = pf::desktopPrintKeyBindings();
    // exchange() hands the old false to one caller, so two threads that both find no binding still
    // log it once.
    static std::atomic<bool> told{false};
    if (bindings.empty() && !told.exchange(true))
        qInfo("PrtScn: the desktop has no Print key binding of its own; nothing to take over");
    return bindings;
}

std::uint32_t readDesktopPrintKey()
{
    const std::vector<pf::PrintKeyBinding> bindings = desktopBindings();
    return std::any_of(bindings.begin(), bindings.end(), [](const pf::PrintKeyBinding& b) { return b.holdsPrint; }) ? 1
                                                                                                                    : 0;
}

// Takes Print out of every binding that holds it, or gives back what was taken.
bool writeDesktopPrintKey(bool bound)
{
    // One failure doesn't stop the loop: the remaining bindings are still tried. Having no
    // bindings counts as success.
    bool done = true;
    for (const pf::PrintKeyBinding& binding : desktopBindings()) {
        // holdsPrint can rule a binding out when taking, but not when giving back, so then every
        // binding is passed on.
        if (!bound && !binding.holdsPrint)
            continue;
        const pf::ErrorCode code
            = bound ? pf::giveBackDesktopPrintKey(binding.holder) : pf::takeDesktopPrintKey(binding.holder);
        if (code != pf::error::success) {
            qWarning().noquote() << QStringLiteral("PrtScn: %1's Print binding could not be %2 (error %3)")
                                        .arg(QLatin1String(pf::printKeyHolderName(binding.holder)),
                                            bound ? QStringLiteral("given back") : QStringLiteral("taken"))
                                        .arg(code);
            done = false;
        }
    }
    return done;
}

} // namespace

std::optional<std::uint32_t> readPrintScreenKey(const QString& subKey)
{
    if (onDesktop(subKey))
        return readDesktopPrintKey();
    const auto value = pf::readRegistryValue(pf::RegistryHive::CurrentUser, subKey.toStdString(), printScreenValueName);
    if (!value || value->kind != pf::RegistryKind::Dword)
        return std::nullopt;
    return std::uint32_t(value->number);
}

bool writePrintScreenKey(std::optional<std::uint32_t> value, const QString& subKey)
{
    // Absent and 5 both give back; 0 takes.
    if (onDesktop(subKey))
        return writeDesktopPrintKey(!value || *value != 0);
    const std::string key = subKey.toStdString();
    if (value)
        return pf::writeRegistryValue(
                   pf::RegistryHive::CurrentUser, key, printScreenValueName, pf::RegistryValue::dword(*value))
            == pf::error::success;
    const pf::ErrorCode code = pf::deleteRegistryValue(pf::RegistryHive::CurrentUser, key, printScreenValueName);
    return code == pf::error::success || code == pf::error::fileNotFound;
}

PrintScreenKeyWatch::PrintScreenKeyWatch(std::function<void()> onChange)
{
    if (!onDesktop(QString::fromLatin1(printScreenKeyboardKey))) {
        registry_
            = std::make_unique<shell::RegistryWatch>(QString::fromLatin1(printScreenKeyboardKey), std::move(onChange));
        return;
    }
    desktop_ = pf::DesktopPrintKeyWatch::open();
    if (!desktop_)
        return;
    // The callback is moved in once but each descriptor's lambda needs it, so they share it.
    auto shared = std::make_shared<std::function<void()>>(std::move(onChange));
    for (const int fd : desktop_->descriptors()) {
        auto notifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        QObject::connect(notifier.get(), &QSocketNotifier::activated, [this, shared] {
            // A readable descriptor is not yet a change; takeChange() decides that.
            if (desktop_->takeChange() && *shared)
                (*shared)();
        });
        notifiers_.push_back(std::move(notifier));
    }
}

// notifiers_ is declared last and so destroyed first, before desktop_, whose descriptors the
// notifiers listen on.
PrintScreenKeyWatch::~PrintScreenKeyWatch() = default;

QString printScreenValueText(std::optional<std::uint32_t> value)
{
    return value ? QString::number(*value) : QStringLiteral("absent");
}

std::optional<std::optional<std::uint32_t>> parsePrintScreenValue(const QString& text)
{
    // The outer optional tells whether the text was understood, the inner whether there is a
    // number. "absent" needs emplace(), because assigning std::nullopt would empty the outer one.
    std::optional<std::optional<std::uint32_t>> result;
    if (text == QLatin1String("absent")) {
        result.emplace(std::nullopt);
        return result;
    }
    bool ok = false;
    const uint number = text.toUInt(&ok, 10);
    // toUInt() also takes a plus sign and outer spaces, so "+5" and " 5" are turned away here.
    if (ok && !text.startsWith(QLatin1Char('+')) && text.trimmed() == text)
        result.emplace(std::uint32_t(number));
    return result;
}

} // namespace qx::capture
