#pragma once

// A small rounded label beside a pin, in a window of its own that clicks fall
// through and that never takes the focus: the pin's short hints and its
// status texts. It repaints only when its text, scale or look change.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace qx::platform::surface {
class Surface;
} // namespace qx::platform::surface

namespace qx::capture {

class PinPill {
public:
    struct Look {
        QColor accent = QColor(15, 108, 189);
        double radius = 4.0;
    };

    static constexpr const char* className = "Quillet.PinPill";
    // The body of a pill that tells of a failure, when the look has no error colour.
    static QColor failureColor() { return QColor(196, 43, 28); }

    PinPill();
    ~PinPill();
    PinPill(const PinPill&) = delete;
    PinPill& operator=(const PinPill&) = delete;

    // Invalid for an empty text.
    static QSize size(const QString& text, double scale);
    static int shadowMargin(double scale);
    static std::optional<QRect> place(const QRect& anchor, int gap, QSize pill, const QRect& bounds, bool preferBelow,
        int nearMargin, int innerMargin, const QRect& avoidA, const QRect& avoidB);
    static void paint(QImage& image, const QString& text, double scale, const Look& look);

    void show(std::uint32_t owner, bool topmost, const QString& text, const QRect& rect, double scale, const Look& look,
        int alpha);
    void fade(int alpha);
    void hide();
    void setTopmost(std::uint32_t owner, bool topmost);
    bool isShown() const { return surface_ && visible_; }

    QRect anchor() const { return anchor_; }
    QRect outer() const { return outer_; }
    QString text() const { return text_; }
    int alpha() const { return alpha_; }
    // How many times the pill was painted; a new position or alpha alone paints nothing.
    int paintCount() const { return paintCount_; }
    std::uint32_t nativeId() const;

private:
    void makeWindow(std::uint32_t owner, bool topmost);
    void keepWithPin();
    void update();

    std::unique_ptr<qx::platform::surface::Surface> surface_;
    std::uint32_t owner_ = 0;
    bool topmost_ = true;
    bool visible_ = false;
    QRect anchor_;
    QRect outer_;
    QString text_;
    double scale_ = 0;
    QColor accent_ = QColor(15, 108, 189);
    double radius_ = 4.0;
    int alpha_ = 0;
    QImage buffer_;
    int paintCount_ = 0;
};

} // namespace qx::capture
