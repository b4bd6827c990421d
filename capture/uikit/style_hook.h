/*
 * Declares a Quick item that keeps a set of visual state values and passes their changes on to a
 * part, an item made from a QQmlComponent. The inline setters share one path: return on an equal
 * value, store the new one, call stateChanged with the state's fixed index, then emit the
 * property's own signal. That index is the only link between a setter, stateName and stateValue,
 * so a number must mean the same state in all three. The values live in the hook's own fields,
 * whether or not item_ points to anything. dpr and inMenu are worked out on each read from other
 * fields.
 */
#pragma once

#include <QtCore/QPointer>
#include <QtCore/QVarLengthArray>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtQml/QQmlComponent>
#include <QtQuick/QQuickItem>

#include <cstdint>

namespace qx {

// The place of a style part: makes the part from the current style's
// component at its own place and size and feeds its state into it. The state
// is kept while no part exists, so a new part starts from it.
class StyleHook : public QQuickItem {
    Q_OBJECT
    Q_PROPERTY(QQmlComponent* part READ part WRITE setPart NOTIFY partChanged)
    Q_PROPERTY(QQuickItem* item READ item NOTIFY itemChanged)
    Q_PROPERTY(bool lazy READ lazy WRITE setLazy NOTIFY lazyChanged)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY pressedChanged)
    Q_PROPERTY(bool checked READ checked WRITE setChecked NOTIFY checkedChanged)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged)
    Q_PROPERTY(bool selected READ selected WRITE setSelected NOTIFY selectedChanged)
    Q_PROPERTY(bool current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(bool error READ error WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool isAll READ isAll WRITE setIsAll NOTIFY isAllChanged)
    Q_PROPERTY(bool highlighted READ highlighted WRITE setHighlighted NOTIFY highlightedChanged)
    Q_PROPERTY(bool danger READ danger WRITE setDanger NOTIFY dangerChanged)
    Q_PROPERTY(bool flat READ flat WRITE setFlat NOTIFY flatChanged)
    Q_PROPERTY(bool iconOnly READ iconOnly WRITE setIconOnly NOTIFY iconOnlyChanged)
    Q_PROPERTY(bool maximized READ maximized WRITE setMaximized NOTIFY maximizedChanged)
    Q_PROPERTY(bool mixed READ mixed WRITE setMixed NOTIFY mixedChanged)
    Q_PROPERTY(int hueIndex READ hueIndex WRITE setHueIndex NOTIFY hueIndexChanged)
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY countChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int hoveredIndex READ hoveredIndex WRITE setHoveredIndex NOTIFY hoveredIndexChanged)
    Q_PROPERTY(int pressedIndex READ pressedIndex WRITE setPressedIndex NOTIFY pressedIndexChanged)
    Q_PROPERTY(QVariant segments READ segments WRITE setSegments NOTIFY segmentsChanged)
    Q_PROPERTY(QString kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QString paint READ paint WRITE setPaint NOTIFY paintChanged)
    Q_PROPERTY(qreal size READ size WRITE setSize NOTIFY sizeChanged)
    Q_PROPERTY(int orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(qreal position READ position WRITE setPosition NOTIFY positionChanged)
    Q_PROPERTY(qreal extent READ extent WRITE setExtent NOTIFY extentChanged)
    Q_PROPERTY(qreal corner READ corner WRITE setCorner NOTIFY cornerChanged)
    Q_PROPERTY(QColor fill READ fill WRITE setFill NOTIFY fillChanged)
    Q_PROPERTY(qreal dpr READ dpr WRITE setDpr NOTIFY dprChanged)
    Q_PROPERTY(QString role READ role WRITE setRole NOTIFY roleChanged)
    Q_PROPERTY(QVariant extra READ extra WRITE setExtra NOTIFY extraChanged)
    Q_PROPERTY(bool inMenu READ inMenu NOTIFY inMenuChanged)

public:
    // The names a part may declare to receive the hook's state, by state index.
    static constexpr int stateCount = 37;
    // Valid indexes run from 0 to stateCount - 1, which is 36. The setters below pass them as bare
    // numbers, so moving a name to another index also means changing the number in its setter.
    static const char* stateName(int index);

    explicit StyleHook(QQuickItem* parent = nullptr);
    ~StyleHook() override;

    // Turns null by itself when the component is destroyed elsewhere, because part_ is a QPointer.
    // The pointer emits nothing when that happens, so callers must check for null on each use.
    QQmlComponent* part() const { return part_; }
    void setPart(QQmlComponent* part);
    QQuickItem* item() const { return item_; }
    bool lazy() const { return lazy_; }
    void setLazy(bool lazy);
    bool hovered() const { return hovered_; }
    // The order matters here and in the setters that follow. The field is written first so that
    // whatever reads it back from stateChanged or from a signal handler gets the new value. The
    // signal comes last, after stateChanged has returned, and nothing touches the object after it,
    // so a handler may set the property again. The equality check ends such a loop once the value
    // settles.
    void setHovered(bool value)
    {
        if (hovered_ == value)
            return;
        hovered_ = value;
        stateChanged(0);
        emit hoveredChanged();
    }
    bool pressed() const { return pressed_; }
    void setPressed(bool value)
    {
        if (pressed_ == value)
            return;
        pressed_ = value;
        stateChanged(1);
        emit pressedChanged();
    }
    bool checked() const { return checked_; }
    void setChecked(bool value)
    {
        if (checked_ == value)
            return;
        checked_ = value;
        stateChanged(2);
        emit checkedChanged();
    }
    bool focused() const { return focused_; }
    void setFocused(bool value)
    {
        if (focused_ == value)
            return;
        focused_ = value;
        stateChanged(3);
        emit focusedChanged();
    }
    bool selected() const { return selected_; }
    void setSelected(bool value)
    {
        if (selected_ == value)
            return;
        selected_ = value;
        stateChanged(4);
        emit selectedChanged();
    }
    bool current() const { return current_; }
    void setCurrent(bool value)
    {
        if (current_ == value)
            return;
        current_ = value;
        stateChanged(5);
        emit currentChanged();
    }
    bool active() const { return active_; }
    // Starts out true, unlike the other flags, so a fresh hook reacts to setActive(false) and
    // ignores setActive(true).
    void setActive(bool value)
    {
        if (active_ == value)
            return;
        active_ = value;
        stateChanged(6);
        emit activeChanged();
    }
    bool error() const { return error_; }
    void setError(bool value)
    {
        if (error_ == value)
            return;
        error_ = value;
        stateChanged(7);
        emit errorChanged();
    }
    bool isAll() const { return isAll_; }
    void setIsAll(bool value)
    {
        if (isAll_ == value)
            return;
        isAll_ = value;
        stateChanged(8);
        emit isAllChanged();
    }
    bool highlighted() const { return highlighted_; }
    void setHighlighted(bool value)
    {
        if (highlighted_ == value)
            return;
        highlighted_ = value;
        stateChanged(9);
        emit highlightedChanged();
    }
    bool danger() const { return danger_; }
    void setDanger(bool value)
    {
        if (danger_ == value)
            return;
        danger_ = value;
        stateChanged(10);
        emit dangerChanged();
    }
    bool flat() const { return flat_; }
    // Uses index 28, although its neighbours use 10 and 11. The indexes don't follow the order of
    // the declarations, so take the number from the state's entry and not from the line above.
    void setFlat(bool value)
    {
        if (flat_ == value)
            return;
        flat_ = value;
        stateChanged(28);
        emit flatChanged();
    }
    bool iconOnly() const { return iconOnly_; }
    void setIconOnly(bool value)
    {
        if (iconOnly_ == value)
            return;
        iconOnly_ = value;
        stateChanged(29);
        emit iconOnlyChanged();
    }
    bool maximized() const { return maximized_; }
    // Picks up the numbering at 11, right after danger's 10; flat and iconOnly in between hold 28
    // and 29.
    void setMaximized(bool value)
    {
        if (maximized_ == value)
            return;
        maximized_ = value;
        stateChanged(11);
        emit maximizedChanged();
    }
    bool mixed() const { return mixed_; }
    void setMixed(bool value)
    {
        if (mixed_ == value)
            return;
        mixed_ = value;
        stateChanged(12);
        emit mixedChanged();
    }
    int hueIndex() const { return hueIndex_; }
    void setHueIndex(int value)
    {
        if (hueIndex_ == value)
            return;
        hueIndex_ = value;
        stateChanged(13);
        emit hueIndexChanged();
    }
    int count() const { return count_; }
    // Stores the number without touching the index fields. A currentIndex of 5 therefore isn't
    // corrected here when the count becomes 3.
    void setCount(int value)
    {
        if (count_ == value)
            return;
        count_ = value;
        stateChanged(14);
        emit countChanged();
    }
    int currentIndex() const { return currentIndex_; }
    // Takes any int, with no check against count_, so the count and the index may be set in either
    // order. The default is -1, which makes a first call with 0 a real change.
    void setCurrentIndex(int value)
    {
        if (currentIndex_ == value)
            return;
        currentIndex_ = value;
        stateChanged(15);
        emit currentIndexChanged();
    }
    int hoveredIndex() const { return hoveredIndex_; }
    void setHoveredIndex(int value)
    {
        if (hoveredIndex_ == value)
            return;
        hoveredIndex_ = value;
        stateChanged(16);
        emit hoveredIndexChanged();
    }
    int pressedIndex() const { return pressedIndex_; }
    void setPressedIndex(int value)
    {
        if (pressedIndex_ == value)
            return;
        pressedIndex_ = value;
        stateChanged(17);
        emit pressedIndexChanged();
    }
    QVariant segments() const { return segments_; }
    // Two variant lists compare element by element, so handing over a newly built but equal list
    // ends at the check and causes no update.
    void setSegments(const QVariant& value)
    {
        if (segments_ == value)
            return;
        segments_ = value;
        stateChanged(18);
        emit segmentsChanged();
    }
    QString kind() const { return kind_; }
    // Qt treats a null and an empty string as equal, so setting "" on a fresh hook changes
    // nothing. Otherwise the comparison is case-sensitive.
    void setKind(const QString& value)
    {
        if (kind_ == value)
            return;
        kind_ = value;
        stateChanged(19);
        emit kindChanged();
    }
    QString paint() const { return paint_; }
    void setPaint(const QString& value)
    {
        if (paint_ == value)
            return;
        paint_ = value;
        stateChanged(20);
        emit paintChanged();
    }
    // Hides QQuickItem::size(), which returns the item's width and height as a QSizeF. On a
    // StyleHook, size() is the separate number in size_; call the base class by name to get the
    // geometry.
    qreal size() const { return size_; }
    // Hides QQuickItem::setSize(const QSizeF&) in the same way, so a call with a QSizeF on a
    // StyleHook doesn't compile without naming the base class.
    void setSize(qreal value)
    {
        if (size_ == value)
            return;
        size_ = value;
        stateChanged(21);
        emit sizeChanged();
    }
    int orientation() const { return orientation_; }
    void setOrientation(int value)
    {
        if (orientation_ == value)
            return;
        orientation_ = value;
        stateChanged(22);
        emit orientationChanged();
    }
    qreal position() const { return position_; }
    // The comparison is exact, without a tolerance, so even a tiny step in the value goes through
    // stateChanged and emits the signal.
    void setPosition(qreal value)
    {
        if (position_ == value)
            return;
        position_ = value;
        stateChanged(23);
        emit positionChanged();
    }
    qreal extent() const { return extent_; }
    void setExtent(qreal value)
    {
        if (extent_ == value)
            return;
        extent_ = value;
        stateChanged(24);
        emit extentChanged();
    }
    qreal corner() const { return corner_; }
    void setCorner(qreal value)
    {
        if (corner_ == value)
            return;
        corner_ = value;
        stateChanged(25);
        emit cornerChanged();
    }
    QColor fill() const { return fill_; }
    // QColor's equality also compares the colour model. The same red given once as RGB and once as
    // HSV counts as a change.
    void setFill(const QColor& value)
    {
        if (fill_ == value)
            return;
        fill_ = value;
        stateChanged(26);
        emit fillChanged();
    }
    // An explicit ratio above 0 wins, and 0 or less falls back to the window's. With explicitDpr_
    // 0 and windowDpr_ 1.5 the result is 1.5; with explicitDpr_ 2 it is 2. A fresh hook gives 1.
    qreal dpr() const { return explicitDpr_ > 0 ? explicitDpr_ : windowDpr_; }
    void setDpr(qreal dpr);
    QString role() const { return role_; }
    void setRole(const QString& role);
    QVariant extra() const { return extra_; }
    void setExtra(const QVariant& extra);
    // Has no field of its own: it changes exactly when role_ becomes or stops being "menu". The
    // match is case-sensitive, so "Menu" gives false.
    bool inMenu() const { return role_ == QLatin1String("menu"); }

    // The value the part receives for a state index.
    QVariant stateValue(int index) const;

signals:
    void partChanged();
    void itemChanged();
    void lazyChanged();
    void hoveredChanged();
    void pressedChanged();
    void checkedChanged();
    void focusedChanged();
    void selectedChanged();
    void currentChanged();
    void activeChanged();
    void errorChanged();
    void isAllChanged();
    void highlightedChanged();
    void dangerChanged();
    void flatChanged();
    void iconOnlyChanged();
    void maximizedChanged();
    void mixedChanged();
    void hueIndexChanged();
    void countChanged();
    void currentIndexChanged();
    void hoveredIndexChanged();
    void pressedIndexChanged();
    void segmentsChanged();
    void kindChanged();
    void paintChanged();
    void sizeChanged();
    void orientationChanged();
    void positionChanged();
    void extentChanged();
    void cornerChanged();
    void fillChanged();
    void dprChanged();
    void roleChanged();
    void extraChanged();
    void inMenuChanged();

protected:
    // Qt calls this once the QML engine has created the object and assigned its initial
    // properties. Before that, a setter may run while other properties still hold their defaults.
    void componentComplete() override;
    // Qt calls this when the item's position or size changes, with the new rectangle first and the
    // old one second.
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    // Qt reports here, among other things, that the item has entered or left a window and that the
    // device pixel ratio has changed. On leaving, the window in the change data is null.
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    // Ties a state index to the number of a property, so that a list of these can stand for just
    // the states in use instead of all 37.
    struct Declared {
        int state;
        int property;
    };

    void makePart();
    void releasePart();
    // Shares its name with QQuickItem's signal stateChanged(const QString&) and hides it inside
    // this class. This one is a plain method that takes a state index, and it must run after the
    // field has been written.
    void stateChanged(int index);
    void writeState(int index);
    void readWindowDpr();

    QPointer<QQmlComponent> part_;
    // A QPointer because the item can be destroyed from outside, for instance with its QML parent;
    // a raw pointer would then dangle.
    QPointer<QQuickItem> item_;
    bool lazy_ = false;
    bool hovered_ = false;
    bool pressed_ = false;
    bool checked_ = false;
    bool focused_ = false;
    bool selected_ = false;
    bool current_ = false;
    bool active_ = true;
    bool error_ = false;
    bool isAll_ = false;
    bool highlighted_ = false;
    bool danger_ = false;
    bool flat_ = false;
    bool iconOnly_ = false;
    bool maximized_ = false;
    bool mixed_ = false;
    // Here, as in the other index fields, -1 lies outside the valid positions, so 0 stays free to
    // mean the first one.
    int hueIndex_ = -1;
    int count_ = 0;
    int currentIndex_ = -1;
    int hoveredIndex_ = -1;
    int pressedIndex_ = -1;
    // Starts as an empty list and not as an invalid variant, so a reader gets a list type from the
    // beginning.
    QVariant segments_ = QVariantList();
    QString kind_;
    QString paint_ = QStringLiteral("all");
    qreal size_ = 0;
    int orientation_ = 1;
    qreal position_ = 0;
    qreal extent_ = 0;
    // The negative start keeps 0 distinct: setCorner(0) on a fresh hook is a change and is passed
    // on.
    qreal corner_ = -1;
    // This is a valid colour with alpha 0. It differs from a default-constructed QColor, which is
    // invalid, so setting the latter counts as a change.
    QColor fill_ = Qt::transparent;

    QString role_;
    QVariant extra_;
    QVariantMap extraMap_;
    // Wide enough for one bit per state index. The highest index is 36, so 32 bits would be too
    // few, and a shift must be done on a 64-bit value.
    std::uint64_t declared_ = 0;
    std::uint64_t overridden_ = 0;
    // Holds up to 12 entries inside the object; a thirteenth moves the array to the heap.
    QVarLengthArray<Declared, 12> properties_;
    // Zero means that no ratio has been set, which makes dpr() use windowDpr_.
    qreal explicitDpr_ = 0;
    qreal windowDpr_ = 1;
};

} // namespace qx
