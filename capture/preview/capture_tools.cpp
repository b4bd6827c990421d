/*
 * Picks one check from a table by the flags in the argument list and runs it, or the annotation
 * preview when no row fits. The lookup of a check's name and the run itself go through the same
 * first-match search, so for the same flags the name reported is that of the check that runs.
 * Before the run the output folder is made an absolute path, and the check gets the whole list, so
 * it can read further flags itself. Rows marked for it have their result passed through
 * withWarnings.
 */
#include "capture/preview/capture_tools.h"

#include "capture/preview/annotation_preview.h"
#include "capture/preview/preview_capture_save.h"
#include "capture/preview/preview_code_marks.h"
#include "capture/preview/preview_edit_window.h"
#include "capture/preview/preview_elements.h"
#include "capture/preview/preview_harness.h"
#include "capture/preview/preview_key_hints.h"
#include "capture/preview/preview_line.h"
#include "capture/preview/preview_overlay_memory.h"
#include "capture/preview/preview_overlay_pixels.h"
#include "capture/preview/preview_pick_windows.h"
#include "capture/preview/preview_pin_keys.h"
#include "capture/preview/preview_rounded_corners.h"
#include "capture/preview/preview_selection_keys.h"
#include "capture/preview/preview_selection_size.h"
#include "capture/preview/preview_shell_views.h"
#include "capture/preview/preview_size_label.h"
#include "capture/preview/preview_span.h"
#include "capture/preview/preview_toolbar_drag.h"
#include "capture/preview/preview_whole.h"

#include <QtCore/QDir>

namespace qx::captureplugin::preview {

namespace {

using Check = int (*)(const QStringList&);

// One row of the table. The flags are compared with whole arguments, so "--brush-performance" does
// not count as "--brush", nor "--pin-keys" as "--pin".
struct SubCheck {
    const char* flag;
    const char* alsoNeeds; // a second flag that must be present too, or null
    const char* name;
    Check check;
    bool addsWarnings; // the check ends without finish: its result is raised by the warnings
};

// In the order they are tested; the first that matches wins.
constexpr SubCheck subChecks[] = {
    {"--elements", nullptr, "runElements", runElements, false},
    {"--span", nullptr, "runSpan", runSpan, false},
    {"--edit-window", "--pin", "runEditPin", runEditPin, false},
    {"--pin-keys", nullptr, "runPinKeys", runPinKeys, false},
    {"--edit-window", nullptr, "runEditWindow", runEditWindow, false},
    {"--key-hints", nullptr, "runKeyHints", runKeyHints, false},
    {"--whole", nullptr, "runWhole", runWhole, false},
    {"--code-marks", nullptr, "runCodeMarks", runCodeMarks, false},
    {"--pick-windows", nullptr, "runPickWindows", runPickWindows, false},
    {"--save-options", nullptr, "runCaptureSave", runCaptureSave, true},
    {"--overlay-pixels", nullptr, "runOverlayPixels", runOverlayPixels, true},
    {"--overlay-memory", nullptr, "runOverlayMemory", runOverlayMemory, true},
    {"--line", nullptr, "runLine", runLine, true},
    {"--task-view", nullptr, "runTaskView", runTaskView, true},
    {"--start-search", nullptr, "runStartSearch", runStartSearch, true},
    {"--selection-keys", nullptr, "runSelectionKeys", runSelectionKeys, false},
    {"--selection-size", nullptr, "runSelectionSize", runSelectionSize, false},
    {"--size-label", nullptr, "runSizeLabel", runSizeLabel, false},
    {"--rounded-corners", nullptr, "runRoundedCorners", runRoundedCorners, false},
    {"--toolbar-drag", nullptr, "runToolbarDrag", runToolbarDrag, false},
    {"--brush", nullptr, "runToolbarDrag", runToolbarDrag, false},
    {"--brush-performance", nullptr, "runToolbarDrag", runToolbarDrag, false},
    {"--arrow-performance", nullptr, "runToolbarDrag", runToolbarDrag, false},
};

// Walks the table from the top, so a row with a second flag must stand above the plain row of the
// same first flag. With "--edit-window --pin" the runEditPin row matches first; below the plain
// "--edit-window" row it would not be reached.
const SubCheck* subCheckOf(const QStringList& arguments)
{
    for (const SubCheck& sub : subChecks)
        if (arguments.contains(QLatin1String(sub.flag))
            && (!sub.alsoNeeds || arguments.contains(QLatin1String(sub.alsoNeeds))))
            return &sub;
    // Null is no error: the callers take it as the annotation preview.
    return nullptr;
}

// The arguments with the output folder made absolute: the files a check
// keeps there (a store's pictures, the pictures its log names) are found,
// and deleted again, by their full paths.
QStringList withAbsoluteFolder(QStringList arguments)
{
    // A missing flag gives -1, and a flag at the end of the list has no folder after it; in both
    // cases the list goes back unchanged. Run from /work, a folder given as "out/../shots" becomes
    // "/work/shots".
    const qsizetype flag = arguments.indexOf(QLatin1String("--preview-capture-tools"));
    if (flag >= 0 && flag + 1 < arguments.size())
        arguments[flag + 1] = QDir::cleanPath(QDir::current().absoluteFilePath(arguments[flag + 1]));
    return arguments;
}

} // namespace

// Runs nothing, so it can be called just to label a run. It searches the list as given, since the
// folder's form plays no part in the match.
QString captureToolsCheck(const QStringList& arguments)
{
    const SubCheck* sub = subCheckOf(arguments);
    return sub ? QLatin1String(sub->name) : QString();
}

int runCaptureTools(const QStringList& given)
{
    const QStringList arguments = withAbsoluteFolder(given);
    const SubCheck* sub = subCheckOf(arguments);
    if (!sub)
        return runAnnotationPreview(arguments);
    const int result = sub->check(arguments);
    // Passing a result through withWarnings is a property of the row, so a check that ends without
    // finish needs its last column set to true.
    return sub->addsWarnings ? withWarnings(result) : result;
}

} // namespace qx::captureplugin::preview
