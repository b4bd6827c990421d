/*
 * Finds shared libraries by their Windows names, loads them with dlopen and owns the handles.
 * Searches turn the name into its Linux form and fall back to versioned files; the stricter search
 * also checks owner, write permissions and real location. The plug-in's own module takes another
 * path: its folder comes from the address of code in this binary, its ELF headers are compared
 * with the file's size, and only then is it loaded and its export looked up. Failures come back as
 * an empty path, a null pointer or an unloaded Module, with a code or message beside them.
 */
#include "qx/platform/module.h"

#include "platform/linux/read_only_segments.h"
#include "qx/platform/files.h"

#include <dirent.h>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace qx::platform {

namespace {

bool endsWithDll(std::string_view name)
{
    // Without this the subtraction below would wrap around for short names.
    if (name.size() < 4)
        return false;
    std::string_view tail = name.substr(name.size() - 4);
    return (tail[0] == '.') && (tail[1] == 'd' || tail[1] == 'D') && (tail[2] == 'l' || tail[2] == 'L')
        && (tail[3] == 'l' || tail[3] == 'L');
}

// Version numbers after "libx.so.", compared numerically part by part.
std::vector<unsigned long> versionOf(std::string_view suffix)
{
    // "1.10.2" gives 1, 10 and 2. An empty result means that the suffix is not a version, as with
    // "1a".
    std::vector<unsigned long> parts;
    std::string text(suffix);
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        parts.push_back(std::strtoul(p, &end, 10));
        if (end == p)
            return {};
        p = end;
        if (*p == '.')
            ++p;
        else if (*p)
            return {};
    }
    return parts;
}

bool isFile(const std::string& path)
{
    // stat follows links, so a link to a regular file counts as one.
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The folder of the binary this code is linked into.
std::string ownBinaryFolder()
{
    Dl_info info{};
    // dladdr names the library that holds this very function, so inside a plug-in it gives the
    // plug-in's file and not the host program's.
    if (::dladdr(reinterpret_cast<void*>(&ownBinaryFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Whether the file at `path` is a regular file holding every byte its ELF
// headers name; otherwise `problem` says why, without the path.
bool isWholeLibrary(const std::string& path, std::string* problem)
{
    // 64 MiB, handed to openRegularFile as the limit. The whole check exists because dlopen maps
    // the file: touching a mapped page that lies past the end of a cut-off file raises SIGBUS,
    // which would end the process instead of giving an error.
    constexpr std::uint64_t largest = 64ull << 20;
    std::uint64_t size = 0;
    ErrorCode code = error::success;
    const FileHandle file = openRegularFile(path, largest, &size, &code);
    if (!file.isValid()) {
        *problem = "cannot be opened (error " + std::to_string(code) + ")";
        return false;
    }
    char head[16384];
    std::uint64_t read = 0;
    if (readUpTo(file.get(), head, sizeof head, &read, std::chrono::seconds(5)) != error::success
        || read < sizeof(Elf64_Ehdr)) {
        *problem = "too short for a library";
        return false;
    }
    Elf64_Ehdr elf;
    // Copied out because a char buffer need not be aligned for the header struct.
    std::memcpy(&elf, head, sizeof elf);
    // Subtracts instead of adding so that large values cannot overflow. For a size of 100, offset
    // 90 and length 20 fail, as only 10 bytes are left.
    const auto within
        = [size](std::uint64_t offset, std::uint64_t length) { return offset <= size && length <= size - offset; };
    // Linkers usually put the section table near the end of the file, so its bounds reveal most
    // cut-off files. The program headers must lie in the part already read, because the loop
    // copies them from there.
    bool whole = std::memcmp(elf.e_ident, ELFMAG, SELFMAG) == 0 && elf.e_ident[EI_CLASS] == ELFCLASS64
        && elf.e_phentsize == sizeof(Elf64_Phdr) && within(elf.e_shoff, std::uint64_t(elf.e_shnum) * elf.e_shentsize)
        && elf.e_phoff + std::uint64_t(elf.e_phnum) * sizeof(Elf64_Phdr) <= read;
    for (std::uint16_t i = 0; whole && i < elf.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, head + elf.e_phoff + i * sizeof segment, sizeof segment);
        // The size in the file is what counts: a segment may be larger in memory, where the rest
        // is zero-filled.
        whole = within(segment.p_offset, segment.p_filesz);
    }
    if (!whole)
        *problem = "not a whole library (cut off or damaged)";
    return whole;
}

} // namespace

// "abc.dll" becomes "libabc.so"; a name without that ending is returned as it is.
std::string nativeModuleName(std::string_view windowsName)
{
    if (!endsWithDll(windowsName))
        return std::string(windowsName);
    return "lib" + std::string(windowsName.substr(0, windowsName.size() - 4)) + ".so";
}

// The plain name wins if it exists; otherwise the highest version does. Returns an empty string
// when neither is found.
std::string findModule(const std::string& folder, std::string_view windowsName)
{
    const std::string base = nativeModuleName(windowsName);
    const std::string prefix = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    if (isFile(prefix + base))
        return prefix + base;

    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string best;
    std::vector<unsigned long> bestVersion;
    const std::string versioned = base + ".";
    while (dirent* entry = ::readdir(dir)) {
        std::string_view name = entry->d_name;
        // Asks for at least one character after the dot, so "libabc.so." alone is passed over.
        if (name.size() <= versioned.size() || name.substr(0, versioned.size()) != versioned)
            continue;
        std::vector<unsigned long> version = versionOf(name.substr(versioned.size()));
        if (version.empty() || !isFile(prefix + std::string(name)))
            continue;
        // Compares numbers, not text: libabc.so.10 beats libabc.so.2. If one version is the start
        // of the other, the longer wins, so 2.0 beats 2.
        if (best.empty() || version > bestVersion) {
            best = prefix + std::string(name);
            bestVersion = std::move(version);
        }
    }
    ::closedir(dir);
    return best;
}

// The owner must be the effective user, so a file owned by root fails for an ordinary user even if
// nobody else can write to it.
bool isPrivateToUser(const std::string& path)
{
    struct stat st { };
    return ::stat(path.c_str(), &st) == 0 && st.st_uid == ::geteuid() && !(st.st_mode & (S_IWGRP | S_IWOTH));
}

std::string findTrustedModule(const std::string& folder, std::string_view windowsName, ErrorCode* errorOut)
{
    auto fail = [&](ErrorCode code) {
        if (errorOut)
            *errorOut = code;
        return std::string();
    };
    // Resolved first, so that the checks below look at the real folder and the later prefix
    // comparison meets no links or "..".
    char* resolvedFolder = ::realpath(folder.c_str(), nullptr);
    if (!resolvedFolder)
        return fail(error::modNotFound);
    const std::string root = resolvedFolder;
    std::free(resolvedFolder);

    struct stat st { };
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return fail(error::modNotFound);
    if (st.st_uid != ::geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return fail(error::accessDenied);

    const std::string found = findModule(root, windowsName);
    if (found.empty())
        return fail(error::modNotFound);
    // The file found may itself be a link that leads out of the folder, so its real path is
    // compared.
    char* resolvedModule = ::realpath(found.c_str(), nullptr);
    if (!resolvedModule)
        return fail(error::modNotFound);
    const std::string path = resolvedModule;
    std::free(resolvedModule);
    // The closing slash keeps "/opt/ab" from passing as inside "/opt/a". The root already ends in
    // one, and a second would match no path.
    const std::string inside = root == "/" ? root : root + "/";
    if (path.compare(0, inside.size(), inside) != 0 || !isFile(path))
        return fail(error::accessDenied);
    // The library file itself must be as safe from others as its folder.
    if (!isPrivateToUser(path))
        return fail(error::accessDenied);
    if (errorOut)
        *errorOut = error::success;
    return path;
}

// Test both results: a module that loads but lacks the export comes back with a null entry and an
// empty problem.
OwnModule loadOwnModule(std::string_view windowsName, const char* exportName)
{
    OwnModule own;
    const std::string folder = ownBinaryFolder();
    if (folder.empty()) {
        own.problem = "the plug-in's own folder is unknown";
        return own;
    }
    own.path = folder + "/" + nativeModuleName(windowsName);
    // Must come before the load, which maps the file.
    if (!isWholeLibrary(own.path, &own.problem)) {
        own.problem = own.path + ": " + own.problem;
        return own;
    }
    own.module = Module::load(own.path, nullptr);
    if (!own.module.isLoaded()) {
        own.problem = own.path + ": " + own.module.loaderMessage();
        return own;
    }
    own.entry = own.module.symbol(exportName, nullptr);
    return own;
}

Module::~Module()
{
    // Pointers obtained from symbol() can dangle after this, so the Module must outlive their use.
    if (handle_)
        ::dlclose(handle_);
}

// The source is left without a handle, so its destructor closes nothing.
Module::Module(Module&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr))
    , message_(std::move(other.message_))
{
}

Module& Module::operator=(Module&& other) noexcept
{
    // Moving onto itself would otherwise close the handle and then keep it.
    if (this != &other) {
        if (handle_)
            ::dlclose(handle_);
        handle_ = std::exchange(other.handle_, nullptr);
        message_ = std::move(other.message_);
    }
    return *this;
}

Module Module::load(const std::string& path, ErrorCode* errorOut)
{
    Module module;
    auto fail = [&](ErrorCode code, std::string message) {
        module.message_ = std::move(message);
        if (errorOut)
            *errorOut = code;
        // The lambda holds the module by reference, so returning it would not move it without
        // being told to.
        return std::move(module);
    };
    // dlopen searches the library path for a name without a slash and takes a relative path from
    // the current folder; an absolute path rules out both.
    if (path.empty() || path.front() != '/')
        return fail(error::invalidParameter, "not an absolute path: " + path);
    if (!isFile(path))
        return fail(error::modNotFound, "no such file: " + path);

    ::dlerror();
    // RTLD_NOW resolves functions at once, so a missing one fails here and not at its first call.
    // RTLD_LOCAL keeps the module's symbols from serving libraries loaded later.
    module.handle_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module.handle_) {
        // Read once only, as dlerror clears the message it returns.
        const char* why = ::dlerror();
        std::string message = why ? why : "dlopen failed";
        // A missing dependency reads like the module itself is missing, as it does on Windows.
        const bool missingDependency = message.find("cannot open shared object file") != std::string::npos;
        return fail(missingDependency ? error::modNotFound : error::badExeFormat, std::move(message));
    }
    if (errorOut)
        *errorOut = error::success;
    return module;
}

void* Module::symbol(const char* name, ErrorCode* errorOut) const
{
    if (!handle_) {
        if (errorOut)
            *errorOut = error::invalidHandle;
        return nullptr;
    }
    ::dlerror();
    void* address = ::dlsym(handle_, name);
    // A symbol whose address is null counts as missing.
    if (!address) {
        if (errorOut)
            *errorOut = error::procNotFound;
        return nullptr;
    }
    if (errorOut)
        *errorOut = error::success;
    return address;
}

// Unmaps the module's read-only pages while it stays loaded; the next touch brings them back from
// the file. Returns the bytes covered by successful calls, whether or not the pages were present.
std::size_t Module::dropReadOnlyPages() const
{
    link_map* map = nullptr;
    if (!handle_ || ::dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || !map)
        return 0;
    struct Search {
        ElfW(Addr) base;
        std::size_t dropped = 0;
    } search{map->l_addr};
    ::dl_iterate_phdr(
        [](dl_phdr_info* info, std::size_t, void* data) {
            auto* search = static_cast<Search*>(data);
            // The load address tells this module from the others: zero goes on to the next object,
            // and the 1 below ends the walk.
            if (info->dlpi_addr != search->base)
                return 0;
            for (const MemoryRange& range : readOnlySegmentPages(*info)) {
                if (::madvise(reinterpret_cast<void*>(range.start), range.length, MADV_DONTNEED) == 0)
                    search->dropped += range.length;
            }
            return 1;
        },
        &search);
    return search.dropped;
}

} // namespace qx::platform
