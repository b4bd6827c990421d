// The formula controller and its panel: made on first use, wired to the
// host's model tool and clipboard, placed beside the read area.
#include "capture/formula/capture_formula.h"
#include "capture/ocr/capture_ocr.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/module_component.h"
#include "capture/shell/protocol.h"
#include "capture/uikit/window_frame.h"
#include "capture/uikit/window_functions.h"
#include "capture/util/capture_geometry.h"
#include "qx/platform/screen.h"

#include <QtCore/QMimeData>
#include <QtGui/QClipboard>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtQuick/QQuickWindow>

#include <climits>
#include <cmath>
#include <functional>
#include <optional>

namespace qx::captureplugin {

namespace {

// Rounds halves away from zero, so 10.5 gives 11 and -10.5 gives -11. The clamp comes before the
// cast because casting a double outside the range of int is undefined behaviour.
int roundedInt(double value)
{
    return static_cast<int>(std::clamp(std::round(value), double(INT_MIN), double(INT_MAX)));
}

// The monitor that holds most of the rectangle, else the one nearest to its centre.
int nearestMonitor(const std::vector<platform::screen::Monitor>& monitors, const QRect& rect)
{
    const platform::screen::Rect r{rect.x(), rect.y(), rect.width(), rect.height()};
    int best = -1;
    // Starting at zero with a strict comparison means a monitor that doesn't touch the rectangle
    // is never picked here, and of two equal overlaps the earlier monitor wins.
    long long bestArea = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i) {
        const platform::screen::Rect common = monitors[i].rect.intersected(r);
        // The 1ll factor widens the product to 64 bits before it is multiplied, so a very large
        // overlap can't overflow int.
        const long long area = common.isEmpty() ? 0 : 1ll * common.width * common.height;
        if (area > bestArea) {
            bestArea = area;
            best = static_cast<int>(i);
        }
    }
    if (best >= 0)
        return best;
    // Reached only when no monitor overlaps the rectangle, for example when it lies on a display
    // that has since been unplugged.
    const QPoint centre = rect.center();
    return platform::screen::monitorAt(monitors, centre.x(), centre.y(), platform::screen::Fallback::Nearest);
}

// The formula's MathML as programs here read it, beside the plain text.
QMimeData* mathmlData(const QString& text)
{
    // The caller hands this object to the clipboard, which takes ownership of it, so nothing here
    // deletes it.
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("application/mathml+xml"), text.toUtf8());
    return data;
}

} // namespace

namespace {

// The monitor nearest to a rectangle in desktop pixels, with its screen.
struct NearMonitor {
    QScreen* screen = nullptr;
    QRect rect, work; // desktop pixels
    double dpr = 1.0;
};

// Empty when no monitor was found or when no QScreen matches the one found. Callers must check for
// that before they use the screen.
std::optional<NearMonitor> monitorNear(const QRect& rect)
{
    const auto monitors = platform::screen::monitors();
    const int index = nearestMonitor(monitors, rect);
    if (index < 0)
        return std::nullopt;
    const platform::screen::Monitor& monitor = monitors[static_cast<std::size_t>(index)];
    // The screen of that name, else the one that starts where the monitor does.
    NearMonitor near;
    for (QScreen* candidate : QGuiApplication::screens()) {
        // A name match replaces a screen already taken by position, while a position match counts
        // only as long as nothing is chosen. The name therefore wins whatever the order of the
        // screens.
        if (candidate->name() == QString::fromStdString(monitor.name))
            near.screen = candidate;
        else if (!near.screen && candidate->geometry().topLeft() == QPoint(monitor.rect.x, monitor.rect.y))
            near.screen = candidate;
    }
    if (!near.screen)
        return std::nullopt;
    // Callers divide by this ratio, so a value that isn't positive is replaced by 1.
    near.dpr = near.screen->devicePixelRatio() > 0 ? near.screen->devicePixelRatio() : 1.0;
    near.rect = QRect(monitor.rect.x, monitor.rect.y, monitor.rect.width, monitor.rect.height);
    near.work = QRect(monitor.workArea.x, monitor.workArea.y, monitor.workArea.width, monitor.workArea.height);
    return near;
}

// Places a window on the monitor nearest to a rectangle in desktop pixels,
// where `place` puts its size (desktop pixels) in that monitor's work area.
void placeNear(QWindow* window, const QRect& rect,
    const std::function<QPoint(const QSize& size, const QRect& work, double dpr)>& place)
{
    const std::optional<NearMonitor> near = monitorNear(rect);
    if (!near)
        return;
    const double dpr = near->dpr;
    // Window sizes are in device-independent pixels, and `place` works in desktop pixels. At a
    // ratio of 1.5 a window 800 wide is passed as 1200.
    const QSize size(roundedInt(window->width() * dpr), roundedInt(window->height() * dpr));
    const QPoint corner = place(size, near->work, dpr);
    window->setScreen(near->screen);
    const QPoint origin = near->screen->geometry().topLeft();
    // Turns the corner back into Qt's coordinates: only the offset within the monitor is divided
    // by the ratio, then the screen's own origin is added. With monitor and screen both starting
    // at x 1920, ratio 1.5 and corner 2220, the offset 300 becomes 200 and the window goes to
    // 2120.
    window->setPosition(roundedInt(origin.x() + (corner.x() - near->rect.x()) / dpr),
        roundedInt(origin.y() + (corner.y() - near->rect.y()) / dpr));
}

} // namespace

// The work area in device-independent pixels, cut down rather than rounded so that it never
// exceeds the real space: 2560 by 1400 at 1.5 gives 1706 by 933. Without a matching monitor the
// result is an invalid QSize, not a zero one.
QSize workAreaNear(const QRect& rect)
{
    const std::optional<NearMonitor> near = monitorNear(rect);
    if (!near)
        return {};
    return QSize(int(near->work.width() / near->dpr), int(near->work.height() / near->dpr));
}

void placeWindowBeside(QWindow* window, const QRect& rect)
{
    placeNear(window, rect, [&rect](const QSize& size, const QRect& work, double dpr) {
        // The gap of 8 is scaled to desktop pixels like the other values here, so it is 12 at a
        // ratio of 1.5. Capturing `rect` by reference is fine because placeNear runs the function
        // before it returns.
        return capture::placeBeside(rect, size, work, roundedInt(8 * dpr));
    });
}

void placeWindowOver(QWindow* window, const QRect& rect)
{
    placeNear(window, rect, [&rect](const QSize& size, const QRect& work, double) {
        return capture::rectCenteredOn(rect.center(), size, work).topLeft();
    });
}

// The reference stays valid until closeFormulaPanel(true) resets the controller; a later call then
// builds and wires a new one.
capture::CaptureFormula& CaptureApp::captureFormula()
{
    if (formula_)
        return *formula_;
    formula_ = std::make_unique<capture::CaptureFormula>(capture::CaptureOcr::programFolder());
    // Sends the controller's model actions to the host. A result that isn't a JSON object reaches
    // the reply as an empty object, with the error text beside it.
    formula_->modelTool = [this](const QString& action, capture::CaptureFormula::ModelReply reply) {
        protocol_.tool(QStringLiteral("formula_model"), {{QStringLiteral("action"), action}},
            [reply = std::move(reply)](
                const QJsonValue& result, const QString& error) { reply(result.toObject(), error); });
    };
    // Set before formatChanged is connected, so loading the stored format doesn't run the handler
    // that saves it.
    formula_->setFormat(settings_.options.formulaFormat);
    capture::CaptureFormula* formula = formula_.get();
    connect(formula, &capture::CaptureFormula::formatChanged, this, [this] {
        if (formula_->format() == settings_.options.formulaFormat)
            return;
        settings_.options.formulaFormat = formula_->format();
        settings_.commit();
    });
    connect(formula, &capture::CaptureFormula::copyFormulaRequested, this, &CaptureApp::copyFormula);
    // Passes the image on with no project, no origin and no recognised lines, marked for the
    // clipboard but not as a screenshot.
    connect(formula, &capture::CaptureFormula::copyImageRequested, this,
        [this](const QImage& image) { copyImage(image, QByteArray(), true, false, QString(), std::nullopt); });
    // Closing only clears and hides, so the next formula reuses the same window and controller.
    connect(formula, &capture::CaptureFormula::closeRequested, this, [this] {
        formula_->clear();
        if (formulaPanel_)
            formulaPanel_->hide();
    });
    connect(formula, &capture::CaptureFormula::modelUnloaded, this, &CaptureApp::releaseCaches);
    // The controller is the receiver here, so Qt drops this connection when the controller is
    // destroyed.
    connect(&componentsWatch_, &ComponentsWatch::changed, formula, &capture::CaptureFormula::retryAfterInstall);
    return *formula_;
}

void CaptureApp::copyFormula(const QString& text, const QString& format, const QByteArray& look)
{
    const bool isWord = format == u"word";
    // The look travels as Base64 because a JSON string can't carry raw bytes. The reply captures
    // only values, so it doesn't depend on this object.
    protocol_.tool(QStringLiteral("clipboard_copy"),
        {{QStringLiteral("text"), text}, {QStringLiteral("formula"), format},
            {QStringLiteral("look"), QString::fromLatin1(look.toBase64())}},
        [isWord, text](const QJsonValue& result, const QString& error) {
            // For "word" a reply without an error isn't enough: the host must also report
            // `formula` as true, or the MathML is put on the clipboard here. Other formats fall
            // back to plain text only on an error.
            if (isWord) {
                if (error.isEmpty() && result.toObject().value(QLatin1String("formula")).toBool())
                    return;
                QGuiApplication::clipboard()->setMimeData(mathmlData(text), QClipboard::Clipboard);
            } else if (!error.isEmpty()) {
                QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
            }
        });
}

void CaptureApp::showFormulaPanel(const QImage& picture, const QRect& rect)
{
    loadFonts();
    if (!formulaPanel_) {
        // The window gets raw pointers to the controller and the frame, so both must outlive it.
        // closeFormulaPanel keeps to this by deleting the window first.
        capture::CaptureFormula& formula = captureFormula();
        formulaFrame_ = std::make_unique<WindowFrame>(false);
        QQuickWindow* window = createModuleWindow(*engine_, QStringLiteral("FormulaPanel"),
            {{QStringLiteral("formula"), QVariant::fromValue(&formula)},
                {QStringLiteral("frame"), QVariant::fromValue(formulaFrame_.get())}},
            "Screen capture: no formula window:");
        // formulaPanel_ stays unset on failure, so the next call tries again with a new frame.
        if (!window)
            return;
        prepareWindow(window, true, {});
        formulaFrame_->attach(window);
        window->installEventFilter(this);
        formulaPanel_ = window;
    }
    formula_->read(picture);
    // Placed before it is shown, so it doesn't appear at its old position first.
    placeWindowBeside(formulaPanel_, rect);
    formulaPanel_->show();
    formulaPanel_->raise();
    win::bringToFront(formulaPanel_, false);
    formulaPanel_->requestActivate();
}

// Without `dispose` the window and controller are kept for the next formula. With it the window
// goes first, then the frame and the controller it points to.
void CaptureApp::closeFormulaPanel(bool dispose)
{
    if (formula_)
        formula_->clear();
    if (formulaPanel_) {
        if (dispose)
            delete formulaPanel_.data();
        else
            formulaPanel_->hide();
    }
    if (dispose) {
        formulaFrame_.reset();
        formula_.reset();
    }
}

bool CaptureApp::formulaPanelClosing(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Close || !formulaPanel_ || watched != formulaPanel_.data())
        return false;
    // Ignoring the event keeps Qt from closing the window. Returning true tells the caller that
    // the event was dealt with, and the panel is merely hidden.
    event->ignore();
    closeFormulaPanel(false);
    return true;
}

} // namespace qx::captureplugin
