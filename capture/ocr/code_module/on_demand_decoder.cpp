// The capture plug-in's decoder: in the code reader module beside the
// plug-in's own library, loaded by the first read. A missing or damaged
// module reads no codes, never crashes, and says why once.
#include "capture/ocr/code_decoder.h"
#include "capture/ocr/code_module/decoder_table.h"
#include "qx/platform/files.h"
#include "qx/platform/module.h"

#include <QDebug>

#include <dlfcn.h>
#include <elf.h>

#include <chrono>
#include <cstring>
#include <string>

namespace qx::capture {

namespace {

struct Loaded {
    platform::Module module;
    DecodeCodes decode = nullptr;
    QString problem;
};

// The folder of the library this code is linked into (the plug-in's), never
// one the environment names.
std::string ownFolder()
{
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&ownFolder), &info) == 0 || !info.dli_fname)
        return {};
    const std::string path = info.dli_fname;
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Whether the file holds every byte its ELF headers name: the loader maps a
// cut-off library without looking and dies of SIGBUS past its end.
bool wholeLibrary(const std::string& path, QString& problem)
{
    constexpr std::uint64_t largest = 64ull << 20;
    std::uint64_t size = 0;
    platform::ErrorCode code = platform::error::success;
    const platform::FileHandle file = platform::openRegularFile(path, largest, &size, &code);
    if (!file.isValid()) {
        problem = QStringLiteral("cannot be opened (error %1)").arg(code);
        return false;
    }
    char head[16384];
    std::uint64_t read = 0;
    if (platform::readUpTo(file.get(), head, sizeof head, &read, std::chrono::seconds(5)) != platform::error::success
        || read < sizeof(Elf64_Ehdr)) {
        problem = QStringLiteral("too short for a library");
        return false;
    }
    Elf64_Ehdr elf;
    std::memcpy(&elf, head, sizeof elf);
    const auto within
        = [size](std::uint64_t offset, std::uint64_t length) { return offset <= size && length <= size - offset; };
    bool whole = std::memcmp(elf.e_ident, ELFMAG, SELFMAG) == 0 && elf.e_ident[EI_CLASS] == ELFCLASS64
        && elf.e_phentsize == sizeof(Elf64_Phdr) && within(elf.e_shoff, std::uint64_t(elf.e_shnum) * elf.e_shentsize)
        && elf.e_phoff + std::uint64_t(elf.e_phnum) * sizeof(Elf64_Phdr) <= read;
    for (std::uint16_t i = 0; whole && i < elf.e_phnum; ++i) {
        Elf64_Phdr segment;
        std::memcpy(&segment, head + elf.e_phoff + i * sizeof segment, sizeof segment);
        whole = within(segment.p_offset, segment.p_filesz);
    }
    if (!whole)
        problem = QStringLiteral("not a whole library (cut off or damaged)");
    return whole;
}

Loaded load()
{
    Loaded loaded;
    const std::string folder = ownFolder();
    if (folder.empty()) {
        loaded.problem = QStringLiteral("the plug-in's own folder is unknown");
        return loaded;
    }
    const std::string path = folder + "/" + platform::nativeModuleName(codemodule::moduleName);
    const QString where = QString::fromStdString(path) + QStringLiteral(": ");
    if (!wholeLibrary(path, loaded.problem)) {
        loaded.problem.prepend(where);
        return loaded;
    }
    loaded.module = platform::Module::load(path, nullptr);
    if (!loaded.module.isLoaded()) {
        loaded.problem = where + QString::fromStdString(loaded.module.loaderMessage());
        return loaded;
    }
    using Entry = const codemodule::Table* (*)();
    const auto entry = loaded.module.function<Entry>(codemodule::tableExport);
    const codemodule::Table* table = entry ? entry() : nullptr;
    if (!table || table->version != codemodule::tableVersion || table->size != sizeof(codemodule::Table)
        || !table->decode) {
        loaded.problem = where + QStringLiteral("not the code reader of this build");
        return loaded;
    }
    loaded.decode = table->decode;
    return loaded;
}

// Loaded once, by the first caller while others wait, and never unloaded: a
// read on another thread may still run in it as the process exits.
const Loaded& loaded()
{
    static const Loaded* const once = [] {
        const Loaded* made = new Loaded(load());
        if (!made->decode)
            qWarning().noquote() << "Capture: QR codes cannot be read, the code reader is missing or damaged:"
                                 << made->problem;
        return made;
    }();
    return *once;
}

} // namespace

DecodeCodes codeDecoder(QString* problem)
{
    const Loaded& module = loaded();
    if (!module.decode && problem)
        *problem = module.problem;
    return module.decode;
}

} // namespace qx::capture
