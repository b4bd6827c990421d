#pragma once

#include "qx/platform/errors.h"

#include <optional>
#include <string>
#include <string_view>

// What both launchers do before they call into their plug-in library.
namespace qx::launcher {

// The Qt core library the host's folder must hold, by its Windows name.
inline constexpr std::string_view qtCoreName = "Qt6Core.dll";

// Host folders and the own path are refused from this length on.
inline constexpr std::size_t pathLimit = 32768;

// The part of `path` before its last slash (or backslash); empty without one.
std::string folderOf(std::string_view path);

// QX_APP_DIR, when set, not empty and shorter than pathLimit.
std::optional<std::string> hostFolderFromEnvironment();

// The launcher's own executable path; empty with the error when unknown.
std::string ownPath(platform::ErrorCode* error);

// True when `folder` holds an entry named like the Qt core library
// ("libQt6Core.so" or "libQt6Core.so.<version>"), of whatever file type.
bool holdsQtRuntime(const std::string& folder);

// Puts the host folder on the library search path the way this loader has
// one: the folder's Qt core library, when it holds a loadable file of it, is
// loaded first and stays loaded, so the plug-in library binds to that Qt
// rather than to another one found by the system. success when there is
// nothing to load; on failure the loader's own explanation goes to
// `loaderMessage`.
platform::ErrorCode useHostQt(const std::string& folder, std::string* loaderMessage);

// The path of a plug-in library, named as on Windows ("QuilletCaptureApp.dll"), beside the launcher.
std::string libraryBeside(const std::string& launcherFolder, std::string_view windowsName);

// Writes "<program>: <message>\n", or "<program>: <message> (error <n>)\n"
// when `error` is not 0, to standard error and returns `exitCode`.
int launcherFail(std::string_view program, int exitCode, std::string_view message, platform::ErrorCode error = 0);

} // namespace qx::launcher
