/*
 * Answers what the interface should look like by joining three sources: the desktop's settings,
 * choices made by the host, and a map of resolved values sent back from QML. Nearly all of it sits
 * in one ProcessLook shared by every SystemTheme, while the instances add signals and a glyph
 * cache. Static setters write the shared state and then signal each live instance, so every QML
 * engine re-evaluates its bindings. Desktop values are read on first use and stay cached until a
 * DesktopLookWatch or refreshDesktopLook reads them again. The QML map takes a separate path: a
 * zero-interval timer announces it, and native code then reads single values from it.
 */
#include "capture/uikit/system_theme.h"

#include "capture/uikit/desktop_look_watch.h"
#include "capture/uikit/window_functions.h"
#include "qx/platform/window_style.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QList>
#include <QtCore/QTimer>
#include <QtGui/QFontMetricsF>
#include <QtGui/QGuiApplication>
#include <QtGui/QPalette>

#include <cmath>

namespace qx {

namespace {

// dark, accent and animations mean nothing until desktopRead is true, so read them through
// desktop(). The other fields hold usable defaults from the start.
struct ProcessLook {
    bool backdropAvailable = false;
    bool backdropWanted = true;
    int glassTransparency = 50;
    int glassClarity = 50;
    bool hoverTips = true;
    bool hoverTipsInterface = true;
    bool hoverTipsActions = true;
    bool hoverTipsPaths = true;
    QString uiSize = QStringLiteral("standard");
    QString uiStyle = QStringLiteral("fluent");
    bool dark = false;
    std::optional<bool> darkScheme;
    QColor accent;
    bool animations = true;
    bool desktopRead = false;
    QVariantMap lookMap;
    QPointer<QTimer> lookTimer;
    // Every live instance, oldest first: each engine has its own.
    QList<QPointer<SystemTheme>> instances;
};

// Built on the first call, which avoids any dependence on the order of static initialisation.
// Access takes no lock, so keep all use on one thread.
ProcessLook& state()
{
    static ProcessLook look;
    return look;
}

// Each query that yields nothing gets a default: light, no accent, animations on. A missing accent
// is stored as an invalid colour, which systemAccent later replaces.
void readDesktop()
{
    ProcessLook& s = state();
    s.desktopRead = true;
    s.dark = platform::appsUseDarkTheme().value_or(false);
    const std::optional<std::uint32_t> accent = platform::accentColor();
    s.accent = accent ? QColor::fromRgba(*accent) : QColor();
    s.animations = platform::clientAreaAnimations().value_or(true);
}

const ProcessLook& desktop()
{
    if (!state().desktopRead)
        readDesktop();
    return state();
}

// Emits `signal` on every live instance (a copy of the list: a handler may make or end one).
void emitOnEach(void (SystemTheme::*signal)())
{
    // An instance that ends during the loop leaves a null QPointer in the copy and is skipped. One
    // made during the loop isn't in the copy and gets no signal.
    for (const QPointer<SystemTheme>& theme : QList(state().instances))
        if (theme)
            emit(theme->*signal)();
}

void notifyChanged()
{
    emitOnEach(&SystemTheme::changed);
}

// Returns null while there is no application object. The timer belongs to the application and goes
// with it, which resets the QPointer. Being single-shot with interval 0, it turns several starts
// in one pass of the event loop into one timeout.
QTimer* lookTimer()
{
    ProcessLook& s = state();
    if (!s.lookTimer && QCoreApplication::instance()) {
        s.lookTimer = new QTimer(QCoreApplication::instance());
        s.lookTimer->setSingleShot(true);
        s.lookTimer->setInterval(0);
    }
    return s.lookTimer;
}

// Undoes the sRGB transfer curve for one channel from 0 to 1, since luminance has to be summed
// from linear light.
double linear(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Gives the WCAG contrast ratio against white: 1.05 / 1.05 = 1 for white itself, and 1.05 / 0.05 =
// 21 for black.
double contrastWithWhite(const QColor& c)
{
    const double l = 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    return 1.05 / (l + 0.05);
}

} // namespace

SystemTheme::SystemTheme(QObject* parent)
    : QObject(parent)
    , iconFamily_(iconFamily())
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
    // Dark mode, the accent, animations, high contrast and the transparency effects follow the desktop as they change.
    auto* watch = new DesktopLookWatch(this);
    // Signals only this instance, because each instance owns a watch. With two instances,
    // notifying all of them from here would deliver four signals for one desktop change.
    connect(watch, &DesktopLookWatch::changed, this, [this] {
        readDesktop();
        emit changed();
    });
    state().instances.append(this);
}

SystemTheme::~SystemTheme()
{
    // The QPointers still match here, since Qt clears them only later, in the QObject destructor.
    state().instances.removeAll(this);
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool SystemTheme::eventFilter(QObject* watched, QEvent* event)
{
    // A filter on the application also sees events meant for other objects, so the check on
    // watched keeps one palette change from emitting repeatedly. Returning false lets the event go
    // on.
    if (watched == QCoreApplication::instance() && event->type() == QEvent::ApplicationPaletteChange)
        emit changed();
    return false;
}

bool SystemTheme::dark() const
{
    // The application's scheme wins, even when it says light on a dark desktop. The argument of
    // value_or is evaluated either way, so the desktop gets read in both cases.
    return state().darkScheme.value_or(desktop().dark);
}

QColor SystemTheme::accent() const
{
    return systemAccent(desktop().accent);
}

QColor SystemTheme::accentFill() const
{
    return fillUnderWhite(accent(), dark());
}

bool SystemTheme::animations() const
{
    return desktop().animations;
}

bool SystemTheme::backdropAvailable() const
{
    return state().backdropAvailable;
}

bool SystemTheme::backdropSystem() const
{
    return win::systemBackdropAvailable();
}

bool SystemTheme::backdrop() const
{
    return state().backdropAvailable && state().backdropWanted;
}

int SystemTheme::glassTransparency() const
{
    return state().glassTransparency;
}

int SystemTheme::glassClarity() const
{
    return state().glassClarity;
}

bool SystemTheme::materials() const
{
    return win::transparencyEnabled();
}

bool SystemTheme::roundedCorners() const
{
    return win::roundedCorners();
}

bool SystemTheme::nativeWindowBorder() const
{
    return win::roundedCornersFor(0);
}

QString SystemTheme::uiSize() const
{
    return state().uiSize;
}

int SystemTheme::headerHeight() const
{
    return headerHeightFor(state().uiSize);
}

QString SystemTheme::uiStyle() const
{
    return state().uiStyle;
}

int SystemTheme::hoverTime() const
{
    return clampHoverTime(platform::mouseHoverTime());
}

bool SystemTheme::hoverTips() const
{
    return state().hoverTips;
}

bool SystemTheme::hoverTipsInterface() const
{
    return state().hoverTipsInterface;
}

bool SystemTheme::hoverTipsActions() const
{
    return state().hoverTipsActions;
}

bool SystemTheme::hoverTipsPaths() const
{
    return state().hoverTipsPaths;
}

bool SystemTheme::searchNativeBorder() const
{
    return win::roundedCornersFor(1);
}

// A positive point size takes precedence over the pixel size; with neither, the application font's
// size stays. NoFontMerging keeps Qt from drawing a missing glyph from another font, and the
// bitwise OR preserves the strategy flags already set.
QFont SystemTheme::glyphFont(const QString& family, qreal pointSize, int pixelSize) const
{
    QFont font = QGuiApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    if (pointSize > 0)
        font.setPointSizeF(pointSize);
    else if (pixelSize > 0)
        font.setPixelSize(pixelSize);
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::NoFontMerging));
    return font;
}

// Answers are cached per instance, so the font is asked, and the warning printed, once for each
// distinct string. A string passes only if the font has all its code points; going through UCS-4
// counts a surrogate pair as one character. An empty string needs no glyph and passes.
bool SystemTheme::hasGlyph(const QString& glyph) const
{
    if (glyph.isEmpty())
        return true;
    const auto known = glyphAnswers_.constFind(glyph);
    if (known != glyphAnswers_.constEnd())
        return *known;
    if (!iconRawFont_.isValid())
        iconRawFont_ = QRawFont::fromFont(QFont(iconFamily_));
    // A missing icon font answers no: its private-use characters would come from another font.
    bool answer = iconRawFont_.isValid() && iconRawFont_.familyName().compare(iconFamily_, Qt::CaseInsensitive) == 0;
    if (answer) {
        for (const char32_t code : glyph.toUcs4())
            answer = answer && iconRawFont_.supportsCharacter(code);
    }
    glyphAnswers_.insert(glyph, answer);
    if (!answer) {
        qWarning("Quillet: the icon font (%s) has no U+%04X; drawn another way, or not at all",
            iconFamily_.toLocal8Bit().constData(), static_cast<unsigned>(glyph.toUcs4().value(0)));
    }
    return answer;
}

qreal SystemTheme::textAdvance(const QString& text, int pixelSize) const
{
    if (text.isEmpty() || pixelSize < 1)
        return 0;
    QFont font = QGuiApplication::font();
    font.setPixelSize(pixelSize);
    // Without hinting the advances aren't rounded to whole pixels, so the width stays fractional.
    font.setHintingPreference(QFont::PreferNoHinting);
    return QFontMetricsF(font).horizontalAdvance(text);
}

// The map is replaced at once, so lookColor and lookReal see it immediately, while the
// onLookChange callbacks wait for the event loop. An equal map starts no timer.
void SystemTheme::setNativeLook(const QVariantMap& look)
{
    ProcessLook& s = state();
    if (look == s.lookMap)
        return;
    s.lookMap = look;
    if (QTimer* timer = lookTimer())
        timer->start();
}

// Emits nothing, and the property is declared CONSTANT, so call this before QML first reads it.
void SystemTheme::setBackdropAvailable(bool available)
{
    state().backdropAvailable = available;
}

void SystemTheme::setBackdrop(bool wanted)
{
    if (state().backdropWanted == wanted)
        return;
    state().backdropWanted = wanted;
    notifyChanged();
}

void SystemTheme::setGlass(int transparency, int clarity)
{
    // Clamping comes before the comparison, so 120 on a stored 100 counts as no change.
    transparency = std::clamp(transparency, 0, 100);
    clarity = std::clamp(clarity, 0, 100);
    ProcessLook& s = state();
    if (s.glassTransparency == transparency && s.glassClarity == clarity)
        return;
    s.glassTransparency = transparency;
    s.glassClarity = clarity;
    notifyChanged();
}

void SystemTheme::setHoverTips(bool on)
{
    if (state().hoverTips == on)
        return;
    state().hoverTips = on;
    notifyChanged();
}

void SystemTheme::setRoundedCorners(bool on)
{
    if (win::setRoundedCorners(on))
        notifyChanged();
}

// The string is stored unchecked; headerHeightFor maps unknown names to 64. The separate signal
// spares bindings that don't depend on the size.
void SystemTheme::setUiSize(const QString& size)
{
    if (state().uiSize == size)
        return;
    state().uiSize = size;
    emitOnEach(&SystemTheme::uiSizeChanged);
}

void SystemTheme::setUiStyle(const QString& style)
{
    static const QStringList kept = {QStringLiteral("brand"), QStringLiteral("tactile"), QStringLiteral("liquid")};
    // Unknown names become "fluent" before the comparison, so a misspelt style set while fluent is
    // active does nothing. The backdrop mode is switched before the signal, so handlers already
    // find it in place.
    const QString normalized = kept.contains(style) ? style : QStringLiteral("fluent");
    if (normalized == state().uiStyle)
        return;
    state().uiStyle = normalized;
    win::setBackdropMode(normalized == QLatin1String("liquid") ? 1 : 0);
    notifyChanged();
}

void SystemTheme::setDarkScheme(std::optional<bool> dark)
{
    if (state().darkScheme == dark)
        return;
    state().darkScheme = dark;
    notifyChanged();
}

void SystemTheme::refreshDesktopLook()
{
    // This must be a copy: desktop() returns a reference to the very object that readDesktop
    // overwrites, and the comparison would otherwise never find a difference.
    const ProcessLook before = desktop();
    readDesktop();
    const ProcessLook& now = state();
    if (now.dark != before.dark || now.accent != before.accent || now.animations != before.animations)
        notifyChanged();
}

// Accepts a QColor or a string that Qt can parse. A missing key gives an empty string, which
// doesn't parse, and so leads to the fallback.
QColor SystemTheme::lookColor(const char* key, const QColor& fallback)
{
    const QVariant value = state().lookMap.value(QLatin1String(key));
    if (value.metaType().id() == QMetaType::QColor)
        return value.value<QColor>();
    const QColor parsed = QColor::fromString(value.toString());
    return parsed.isValid() ? parsed : fallback;
}

qreal SystemTheme::lookReal(const char* key, qreal fallback)
{
    bool ok = false;
    const qreal value = state().lookMap.value(QLatin1String(key)).toReal(&ok);
    return ok && std::isfinite(value) ? value : fallback;
}

// The connection ends when context is destroyed. Without an application it is empty and the
// callback never runs, so register after the application exists. The callback isn't called for the
// current look.
QMetaObject::Connection SystemTheme::onLookChange(QObject* context, std::function<void()> callback)
{
    QTimer* timer = lookTimer();
    if (!timer)
        return {};
    return connect(timer, &QTimer::timeout, context, std::move(callback));
}

QColor SystemTheme::systemAccent(const QColor& paletteAccent)
{
    // Greyish accents are replaced by a fixed blue. For RGB 100, 120, 128 the saturation is 28 /
    // 128, about 0.22, so it is replaced.
    if (!paletteAccent.isValid() || paletteAccent.hsvSaturationF() < 0.25)
        return QColor(0, 103, 192);
    return paletteAccent;
}

QColor SystemTheme::fillUnderWhite(QColor accent, bool dark)
{
    if (dark)
        accent = accent.lighter(115);
    // Each step divides the brightness by 1.08 until white text reaches a contrast of 4.5. The
    // blue 0, 103, 192 starts at about 5.7 and stays as it is in light mode; pure white needs ten
    // steps, well within the limit of 30.
    for (int i = 0; i < 30 && contrastWithWhite(accent) < 4.5; ++i)
        accent = accent.darker(108);
    return accent;
}

int SystemTheme::headerHeightFor(const QString& size)
{
    if (size == QLatin1String("dense"))
        return 44;
    if (size == QLatin1String("compact"))
        return 56;
    if (size == QLatin1String("roomy"))
        return 72;
    return 64;
}

int SystemTheme::clampHoverTime(std::optional<int> queried)
{
    // No answer gives 400, 50 is raised to 100, and 5000 is cut to 3000.
    return std::clamp(queried.value_or(400), 100, 3000);
}

QString SystemTheme::iconFamily()
{
    return win::isWindows11() ? QStringLiteral("Segoe Fluent Icons") : QStringLiteral("Segoe MDL2 Assets");
}

bool SystemTheme::iconFontInstalled()
{
    // Worked out once per process, so a font installed later goes unnoticed. The first call needs
    // a running QGuiApplication. The name is compared because Qt substitutes another font for a
    // missing family.
    static const bool installed = [] {
        const QRawFont raw = QRawFont::fromFont(QFont(iconFamily()));
        return raw.isValid() && raw.familyName().compare(iconFamily(), Qt::CaseInsensitive) == 0;
    }();
    return installed;
}

SystemTheme* SystemTheme::instance()
{
    const QList<QPointer<SystemTheme>>& live = state().instances;
    // Instances are appended as they are made, so walking backwards finds the newest first.
    for (auto it = live.crbegin(); it != live.crend(); ++it)
        if (*it)
            return *it;
    return nullptr;
}

} // namespace qx
