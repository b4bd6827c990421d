#pragma once

#include <QtCore/QHash>
#include <QtCore/QMetaObject>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>
#include <QtGui/QFont>
#include <QtGui/QRawFont>

#include <functional>
#include <optional>

namespace qx {

// How the desktop looks and the look settings the host hands over; the QML
// singleton SystemTheme. Native drawers read the QML theme's resolved look
// back through lookColor and lookReal.
class SystemTheme : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool dark READ dark NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor accentFill READ accentFill NOTIFY changed)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(qreal iconScale READ iconScale CONSTANT)
    Q_PROPERTY(bool animations READ animations NOTIFY changed)
    Q_PROPERTY(bool backdropAvailable READ backdropAvailable CONSTANT)
    Q_PROPERTY(bool backdropSystem READ backdropSystem CONSTANT)
    Q_PROPERTY(bool backdrop READ backdrop NOTIFY changed)
    Q_PROPERTY(int glassTransparency READ glassTransparency NOTIFY changed)
    Q_PROPERTY(int glassClarity READ glassClarity NOTIFY changed)
    Q_PROPERTY(bool materials READ materials NOTIFY changed)
    Q_PROPERTY(bool roundedCorners READ roundedCorners NOTIFY changed)
    Q_PROPERTY(bool nativeWindowBorder READ nativeWindowBorder CONSTANT)
    Q_PROPERTY(QString uiSize READ uiSize NOTIFY uiSizeChanged)
    Q_PROPERTY(int headerHeight READ headerHeight NOTIFY uiSizeChanged)
    Q_PROPERTY(QString uiStyle READ uiStyle NOTIFY changed)
    Q_PROPERTY(int hoverTime READ hoverTime NOTIFY changed)
    Q_PROPERTY(bool hoverTips READ hoverTips NOTIFY changed)
    Q_PROPERTY(bool hoverTipsInterface READ hoverTipsInterface NOTIFY changed)
    Q_PROPERTY(bool hoverTipsActions READ hoverTipsActions NOTIFY changed)
    Q_PROPERTY(bool hoverTipsPaths READ hoverTipsPaths NOTIFY changed)
    Q_PROPERTY(bool searchNativeBorder READ searchNativeBorder NOTIFY changed)

public:
    explicit SystemTheme(QObject* parent = nullptr);
    ~SystemTheme() override;

    bool dark() const;
    QColor accent() const;
    QColor accentFill() const;
    QString iconFont() const { return iconFamily_; }
    qreal iconScale() const { return 1.125; }
    bool animations() const;
    bool backdropAvailable() const;
    bool backdropSystem() const;
    bool backdrop() const;
    int glassTransparency() const;
    int glassClarity() const;
    bool materials() const;
    bool roundedCorners() const;
    bool nativeWindowBorder() const;
    QString uiSize() const;
    int headerHeight() const;
    QString uiStyle() const;
    int hoverTime() const;
    bool hoverTips() const;
    bool hoverTipsInterface() const;
    bool hoverTipsActions() const;
    bool hoverTipsPaths() const;
    bool searchNativeBorder() const;

    Q_INVOKABLE QFont glyphFont(const QString& family, qreal pointSize, int pixelSize = 0) const;
    Q_INVOKABLE bool hasGlyph(const QString& glyph) const;
    Q_INVOKABLE qreal textAdvance(const QString& text, int pixelSize) const;
    Q_INVOKABLE void setNativeLook(const QVariantMap& look);

    // The process-wide settings the shell applies from the host's appearance.
    static void setBackdropAvailable(bool available);
    static void setBackdrop(bool wanted);
    static void setGlass(int transparency, int clarity);
    static void setHoverTips(bool on);
    static void setRoundedCorners(bool on);
    static void setUiSize(const QString& size);
    static void setUiStyle(const QString& style);
    // The application's colour scheme, dark or light, in place of the desktop's;
    // none follows the desktop again.
    static void setDarkScheme(std::optional<bool> dark);
    // Re-reads the desktop's look (dark mode, accent, animations) and notifies on a change.
    static void refreshDesktopLook();

    static QColor lookColor(const char* key, const QColor& fallback);
    static qreal lookReal(const char* key, qreal fallback);
    static QMetaObject::Connection onLookChange(QObject* context, std::function<void()> callback);

    // The algorithms behind accent and accentFill, headerHeight and hoverTime.
    static QColor systemAccent(const QColor& paletteAccent);
    static QColor fillUnderWhite(QColor accent, bool dark);
    static int headerHeightFor(const QString& size);
    static int clampHoverTime(std::optional<int> queried);

    // The icon family of this system and whether a font of that family is installed.
    static QString iconFamily();
    static bool iconFontInstalled();

    // The newest live instance, or null.
    static SystemTheme* instance();

signals:
    void changed();
    void uiSizeChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const QString iconFamily_;
    mutable QRawFont iconRawFont_;
    mutable QHash<QString, bool> glyphAnswers_;
};

} // namespace qx
