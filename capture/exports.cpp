// The library's exported entry points; the launcher calls exactly one.
#include "capture/preview/preview_entry.h"
#include "capture/shell/plugin_run.h"
#include "launchers/entry_points.h"

namespace {

QString hostFolderOf(const char16_t* hostFolder)
{
    // The text is copied up to its terminating zero, so the caller must end it with one but may
    // free its buffer afterwards. A null pointer gives a null string, which the entry points pass
    // on like any other folder.
    return hostFolder ? QString::fromUtf16(hostFolder) : QString();
}

} // namespace

QUILLET_EXPORT int quilletCaptureMain(const char16_t* hostFolder)
{
    return qx::captureplugin::runPlugin(hostFolderOf(hostFolder));
}

QUILLET_EXPORT int quilletCapturePreview(const char16_t* hostFolder)
{
    return qx::captureplugin::preview::runPreviewEntry(hostFolderOf(hostFolder));
}

QUILLET_EXPORT int quilletCaptureWorker(const char16_t* hostFolder)
{
    return qx::captureplugin::runWorker(hostFolderOf(hostFolder));
}
