// A stand-in for QuilletCaptureApp: each export prints its name, the host
// folder it got and QX_APP_DIR, and returns a code of its own.
#include "launchers/entry_points.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

int report(const char* name, const char16_t* folder, int code)
{
    std::string ascii;
    for (const char16_t* c = folder; *c; ++c)
        ascii += *c < 0x80 ? static_cast<char>(*c) : '?';
    const char* environment = std::getenv("QX_APP_DIR");
    std::printf("%s folder=%s env=%s\n", name, ascii.c_str(), environment ? environment : "");
    return code;
}

} // namespace

QUILLET_EXPORT int quilletCaptureMain(const char16_t* folder)
{
    return report("main", folder, 10);
}

#ifndef FAKE_MAIN_ONLY
QUILLET_EXPORT int quilletCapturePreview(const char16_t* folder)
{
    return report("preview", folder, 11);
}

QUILLET_EXPORT int quilletCaptureWorker(const char16_t* folder)
{
    return report("worker", folder, 12);
}
#endif
