#include "capture/screen/capture_impl.h"

// Asking the accessibility tree about the window under the pointer and
// adding the controls it names to the window's hover rectangles.
namespace qx::capture {

void Capture::Impl::askUia(int index, QPoint point)
{
    const WindowHandle handle = windows.handle(index);
    if (handle == 0)
        return;
    const UiaQuestions::Window window{
        handle, windows.className(index), windows.nativeChildCount(index), windows.isBrowser(index)};
    if (!uia.probeAllowed() || !uia.shouldAsk(window))
        return;
    if (!uiaProbe)
        uiaProbe = UiaProbe::start(q, [this](const UiaProbe::Answer& answer) { onUiaAnswer(answer); });
    if (uiaProbe)
        uiaProbe->ask(handle, point);
    else
        uia.noteNoProbe();
}

void Capture::Impl::onUiaAnswer(const UiaProbe::Answer& answer)
{
    const int index = windows.indexOf(WindowHandle(answer.window));
    if (state != Shown || index < 0)
        return;
    const QList<QRect> rects = uia.take(answer, windows.rects[std::size_t(index)]);
    if (!rects.isEmpty() && windows.addChildRects(index, std::vector<QRect>(rects.begin(), rects.end())))
        session.refreshHover();
}

void Capture::Impl::dropUia()
{
    uiaProbe.reset();
    uia.clear();
}

} // namespace qx::capture
