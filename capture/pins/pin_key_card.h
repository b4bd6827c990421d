#pragma once

// The card that lists the keys working on a pin, shown near the bottom
// corner of the pin's screen in a window of its own that never takes the
// focus or a click. It fades in when it comes up.

#include "capture/contracts/pin_key_card_look.h"
#include "capture/settings/capture_keys.h"

#include <QFont>
#include <QImage>
#include <QRect>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

namespace qx::platform::surface {
class Surface;
} // namespace qx::platform::surface

namespace qx::capture {

class PinKeyCard {
public:
    using Look = PinKeyCardLook;

    struct Row {
        QStringList keys;
        QString label;
    };

    struct Metrics {
        int padX, padY, rowGap, columnGap, keyHeight, rowHeight, keyPad, separatorGap, dividerGap, footerGap, lineWidth;
        QFont textFont, captionFont;
    };

    static constexpr const char* className = "Quillet.PinKeys";
    static constexpr int fadeStep = 28;
    static constexpr int fadeIntervalMs = 16;

    PinKeyCard();
    ~PinKeyCard();
    PinKeyCard(const PinKeyCard&) = delete;
    PinKeyCard& operator=(const PinKeyCard&) = delete;

    static Look defaultLook(bool dark) { return PinKeyCardLook::defaultLook(dark); }
    static Metrics metrics(double scale, const Look& look);
    static int shadowMargin(double scale);
    static QSize cardSize(const std::vector<Row>& rows, double scale, const Look& look);
    static QImage render(const std::vector<Row>& rows, double scale, const Look& look);
    // Where the card goes: the bottom-left corner of the work area, else the bottom-right one, never
    // over the pin; empty when both would cover it.
    static QRect spot(QSize size, const QRect& workArea, const QRect& pinRect, double scale);

    // Places, paints and shows the card; false when it is hidden instead.
    bool show(
        const std::vector<Row>& rows, const QRect& workArea, const QRect& pinRect, double scale, const Look& look);
    void hide();
    bool isShown() const;
    int alpha() const { return alpha_; }
    QRect cardRect() const { return cardRect_; }
    std::uint32_t nativeId() const;

private:
    static void paint(QImage& image, const std::vector<Row>& rows, double scale, const Look& look);
    void present();
    void fadeTick();

    std::unique_ptr<qx::platform::surface::Surface> surface_;
    QImage painted_;
    QRect cardRect_;
    QRect windowRect_;
    int alpha_ = 0;
    bool visible_ = false;
    QTimer fade_;
};

// The card's rows for the pin keys and the pin's state.
std::vector<PinKeyCard::Row> pinKeyRows(const CaptureKeys::Keys& keys, bool textAvailable, bool translated,
    bool translationShown, bool clotheslineAvailable);

} // namespace qx::capture
