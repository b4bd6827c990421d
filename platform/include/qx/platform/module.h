#pragma once

#include "qx/platform/errors.h"

#include <cstddef>
#include <string>
#include <string_view>

// Run-time loading of shared libraries, the way the callers load a "x.dll":
// the Windows name maps to "libx.so*" in the same folder.
namespace qx::platform {

// "onnxruntime.dll" -> "libonnxruntime.so"; a name without ".dll" is kept.
std::string nativeModuleName(std::string_view windowsName);

// The file a module name means inside `folder`: "libx.so" when present, else
// the "libx.so.<version>" with the highest version; empty when there is none.
std::string findModule(const std::string& folder, std::string_view windowsName);

// The rule for files that are run or loaded from outside: the path (after
// links) belongs to this user and neither group nor others may write it.
bool isPrivateToUser(const std::string& path);

// findModule, held to the rule for native code from outside: `folder` is
// owned by this user and not writable by group or others, and the module's
// resolved path stays inside the resolved folder. Errors: modNotFound when
// there is no such module, accessDenied when a rule is broken.
std::string findTrustedModule(const std::string& folder, std::string_view windowsName, ErrorCode* errorOut = nullptr);

// An owned, loaded library. Unloaded when destroyed.
class Module {
public:
    Module() = default;
    ~Module();
    Module(Module&& other) noexcept;
    Module& operator=(Module&& other) noexcept;
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;

    // Loads the library at `path` (absolute, as the safe form requires).
    // Errors: modNotFound when it is missing or its own dependencies are,
    // badExeFormat when it is no library, invalidParameter for a relative path.
    static Module load(const std::string& path, ErrorCode* errorOut = nullptr);

    bool isLoaded() const { return handle_ != nullptr; }
    // The loader's own explanation of the last failed load or lookup.
    const std::string& loaderMessage() const { return message_; }

    // The address of an exported symbol, or null with procNotFound.
    void* symbol(const char* name, ErrorCode* errorOut = nullptr) const;

    template <typename Function> Function function(const char* name, ErrorCode* errorOut = nullptr) const
    {
        return reinterpret_cast<Function>(symbol(name, errorOut));
    }
    // Unmaps the resident pages of the library's read-only segments (code
    // and constants), which fault in again from the file on their next use;
    // the number of bytes given back. Writable and relocated pages stay.
    std::size_t dropReadOnlyPages() const;

private:
    void* handle_ = nullptr;
    std::string message_;
};

// A module loaded from the folder of the binary this code is linked into (a
// plug-in's library, whatever loaded it; never one the environment names),
// once its file is checked whole: the loader maps a cut-off library (a copy
// or an update that stopped half way) without looking and dies of SIGBUS on
// the first page past its end. `entry` is the export asked for, null when it
// has none; `problem` says why the module is not loaded, naming the file.
struct OwnModule {
    Module module;
    std::string path;
    void* entry = nullptr;
    std::string problem;
};
// Hidden, so that each binary's call looks in its own folder.
[[gnu::visibility("hidden")]] OwnModule loadOwnModule(std::string_view windowsName, const char* exportName);

// DLL-directory calls of the callers have no counterpart: the loader finds a
// library's dependencies through its own run path.
inline void addModuleDirectory(const std::string&)
{
}

} // namespace qx::platform
