/*
 * Names a process's executable, matches such names against fixed lists of shell hosts, and reports
 * this process's own rights. The matchers expect a bare file name, as the lookup returns it.
 */
#include "capture/settings/process_info.h"

#include "qx/platform/identity.h"
#include "qx/platform/process.h"

#include <QFileInfo>

namespace qx::winfo {

namespace {

bool isOneOf(const QString& name, std::initializer_list<QLatin1String> names)
{
    for (const QLatin1String candidate : names) {
        // The whole name must match: "searchhost.exe" equals "SearchHost.exe", but a full path or
        // a name without ".exe" does not.
        if (name.compare(candidate, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

QString processImageName(std::uint32_t processId)
{
    if (processId == 0)
        return {};
    const std::string path = platform::processImagePath(processId);
    if (!path.empty())
        return QFileInfo(QString::fromStdString(path)).fileName();
    // Without an image path, the process list may still hold a name for the id; a linear scan
    // takes the first match.
    for (const platform::ProcessInfo& process : platform::listProcesses()) {
        if (process.id == processId)
            return QString::fromStdString(process.name);
    }
    return {};
}

bool isStartMenuHostProcess(const QString& imageName)
{
    return isOneOf(imageName,
        {QLatin1String("SearchHost.exe"), QLatin1String("StartMenuExperienceHost.exe"), QLatin1String("SearchApp.exe"),
            QLatin1String("SearchUI.exe")});
}

bool isShellHostProcess(const QString& imageName)
{
    return isStartMenuHostProcess(imageName)
        || isOneOf(imageName, {QLatin1String("ShellExperienceHost.exe"), QLatin1String("ShellHost.exe")});
}

bool ownIntegrity()
{
    // Initialised on the first call, thread-safely, and reused for the life of the process.
    static const bool elevated = platform::isElevated();
    return elevated;
}

int ownIntegrityLevel()
{
    return ownIntegrity() ? platform::highIntegrity : platform::mediumIntegrity;
}

} // namespace qx::winfo
