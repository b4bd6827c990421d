// The capture plug-in's decoder: in the code reader module beside the
// plug-in's own library, loaded by the first read. A missing or damaged
// module reads no codes, never crashes, and says why once.
#include "capture/ocr/code_decoder.h"
#include "capture/ocr/code_module/decoder_table.h"
#include "qx/platform/module.h"

#include <QDebug>

#include <string>

namespace qx::capture {

namespace {

struct Loaded {
    platform::Module module;
    DecodeCodes decode = nullptr;
    QString problem;
};

Loaded load()
{
    platform::OwnModule own = platform::loadOwnModule(codemodule::moduleName, codemodule::tableExport);
    Loaded loaded;
    loaded.module = std::move(own.module);
    if (!loaded.module.isLoaded()) {
        loaded.problem = QString::fromStdString(own.problem);
        return loaded;
    }
    using Entry = const codemodule::Table* (*)();
    const codemodule::Table* table = own.entry ? reinterpret_cast<Entry>(own.entry)() : nullptr;
    if (!table || table->version != codemodule::tableVersion || table->size != sizeof(codemodule::Table)
        || !table->decode) {
        loaded.problem = QString::fromStdString(own.path) + QStringLiteral(": not the code reader of this build");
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
