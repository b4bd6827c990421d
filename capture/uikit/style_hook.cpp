/*
 * Creates an item from a QML component, called the part, and keeps the part's properties in step
 * with this item's state. makePart() finds which known state names the part declares, feeds them
 * in and publishes the item; afterwards setters pass single changes on through writeState().
 * Entries of the extra map take precedence over states of the same name. Two bit masks, one for
 * declared states and one for overridden ones, decide whether a write goes through.
 */
#include "capture/uikit/style_hook.h"

#include <QtCore/QDebug>
#include <QtCore/QMetaProperty>
#include <QtQml/QJSValue>
#include <QtQml/QQmlContext>
#include <QtQml/QQmlEngine>
#include <QtQuick/QQuickWindow>

#include <cstring>

namespace qx {

namespace {

// A name's position here is its state number: the cases of stateValue(), the constants below and
// the mask bits all rely on it, so they must change together. The 64-bit masks limit the table to
// 64 names.
constexpr const char* names[StyleHook::stateCount] = {"hovered", "pressed", "checked", "focused", "selected", "current",
    "active", "error", "isAll", "highlighted", "danger", "maximized", "mixed", "hueIndex", "count", "currentIndex",
    "hoveredIndex", "pressedIndex", "segments", "kind", "paint", "size", "orientation", "position", "extent", "corner",
    "fill", "dpr", "flat", "iconOnly", "role", "raised", "inField", "bar", "inMenu", "keyed", "checkbox"};

// Positions in the table above. Numbers 30 to 35 are the role and the values derived from it; they
// must stay adjacent because setRole() rewrites them as a range.
constexpr int dprIndex = 27;
constexpr int kindIndex = 19;
constexpr int checkboxIndex = 36;
constexpr int firstRoleIndex = 30;
constexpr int lastRoleIndex = 35;

int stateIndexOf(const char* name)
{
    for (int i = 0; i < StyleHook::stateCount; ++i) {
        if (std::strcmp(names[i], name) == 0)
            return i;
    }
    return -1;
}

QVariantMap mapOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (value.metaType().id() == QMetaType::QVariantMap)
        return value.toMap();
    // An object literal from QML can arrive as a script value and has to be converted first.
    // Whatever is not a map ends up empty, which means no overrides.
    if (value.canConvert<QJSValue>()) {
        const QJSValue script = value.value<QJSValue>();
        if (script.isObject() && !script.isNull() && !script.isUndefined())
            return script.toVariant().toMap();
    }
    return {};
}

} // namespace

const char* StyleHook::stateName(int index)
{
    return index >= 0 && index < stateCount ? names[index] : nullptr;
}

StyleHook::StyleHook(QQuickItem* parent)
    : QQuickItem(parent)
{
}

StyleHook::~StyleHook() = default;

QVariant StyleHook::stateValue(int index) const
{
    // Most numbers return a stored field, but 31 to 36 are derived. A role of "scope", for
    // instance, gives false for 31 and true for 32, 33 and 35.
    switch (index) {
    case 0:
        return hovered_;
    case 1:
        return pressed_;
    case 2:
        return checked_;
    case 3:
        return focused_;
    case 4:
        return selected_;
    case 5:
        return current_;
    case 6:
        return active_;
    case 7:
        return error_;
    case 8:
        return isAll_;
    case 9:
        return highlighted_;
    case 10:
        return danger_;
    case 11:
        return maximized_;
    case 12:
        return mixed_;
    case 13:
        return hueIndex_;
    case 14:
        return count_;
    case 15:
        return currentIndex_;
    case 16:
        return hoveredIndex_;
    case 17:
        return pressedIndex_;
    case 18:
        return segments_;
    case 19:
        return kind_;
    case 20:
        return paint_;
    case 21:
        return size_;
    case 22:
        return orientation_;
    case 23:
        return position_;
    case 24:
        return extent_;
    case 25:
        return corner_;
    case 26:
        return fill_;
    case 27:
        return dpr();
    case 28:
        return flat_;
    case 29:
        return iconOnly_;
    case 30:
        return role_;
    case 31:
        return role_ == QLatin1String("rowAction");
    case 32:
        return role_ == QLatin1String("scope") || role_ == QLatin1String("fieldKey");
    case 33:
        return role_ != QLatin1String("menu");
    case 34:
        return inMenu();
    case 35:
        return role_ == QLatin1String("scope");
    case 36:
        return kind_ == QLatin1String("check");
    default:
        return {};
    }
}

void StyleHook::writeState(int index)
{
    // The shifted one must be 64 bits wide, as state numbers go past 31. Without a part nothing is
    // lost: makePart() reads the current values when it builds one.
    if (!item_ || !(declared_ & (std::uint64_t(1) << index)) || (overridden_ & (std::uint64_t(1) << index)))
        return;
    for (const Declared& d : properties_) {
        if (d.state == index) {
            item_->metaObject()->property(d.property).write(item_, stateValue(index));
            return;
        }
    }
}

void StyleHook::stateChanged(int index)
{
    writeState(index);
    // The checkbox state is computed from the kind and has no setter call of its own here, so it
    // is written along with it.
    if (index == kindIndex)
        writeState(checkboxIndex);
}

void StyleHook::setRole(const QString& role)
{
    if (role_ == role)
        return;
    // Taken before the role changes, so that inMenuChanged is emitted only on a real switch. The
    // part is updated before either signal, so handlers find it in the new state.
    const bool wasMenu = inMenu();
    role_ = role;
    for (int i = firstRoleIndex; i <= lastRoleIndex; ++i)
        writeState(i);
    emit roleChanged();
    if (wasMenu != inMenu())
        emit inMenuChanged();
}

void StyleHook::setDpr(qreal dpr)
{
    // The effective ratio is compared, not the stored one, so a change that does not alter the
    // result of dpr() writes and signals nothing.
    const qreal before = this->dpr();
    explicitDpr_ = std::max<qreal>(dpr, 0);
    if (this->dpr() != before) {
        writeState(dprIndex);
        emit dprChanged();
    }
}

void StyleHook::readWindowDpr()
{
    // Without a window the ratio counts as 1.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : 1;
    if (ratio == windowDpr_)
        return;
    const qreal before = dpr();
    windowDpr_ = ratio;
    if (dpr() != before) {
        writeState(dprIndex);
        emit dprChanged();
    }
}

void StyleHook::setExtra(const QVariant& extra)
{
    extra_ = extra;
    const QVariantMap map = mapOf(extra);
    if (map == extraMap_)
        return;
    extraMap_ = map;
    // Needed to find the states that lose their override. Going from {hovered: true} to {pressed:
    // true} frees bit 0, so the real hovered value is written back, while bit 1 now holds back the
    // real pressed value.
    const std::uint64_t before = overridden_;
    overridden_ = 0;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
        const int index = stateIndexOf(it.key().toLatin1().constData());
        if (index >= 0)
            overridden_ |= std::uint64_t(1) << index;
    }
    if (item_) {
        for (int i = 0; i < stateCount; ++i) {
            if ((before & (std::uint64_t(1) << i)) && !(overridden_ & (std::uint64_t(1) << i)))
                writeState(i);
        }
        for (auto it = map.constBegin(); it != map.constEnd(); ++it) {
            // Keys are looked up on the part itself, so an entry can also set a writable property
            // that is not in the state table.
            const int property = item_->metaObject()->indexOfProperty(it.key().toLatin1().constData());
            if (property >= 0 && item_->metaObject()->property(property).isWritable())
                item_->metaObject()->property(property).write(item_, it.value());
        }
    }
    emit extraChanged();
}

void StyleHook::setPart(QQmlComponent* part)
{
    if (part_ == part)
        return;
    part_ = part;
    emit partChanged();
    // Before completion the component is only stored; componentComplete() makes the part once the
    // initial properties are set.
    if (isComponentComplete())
        makePart();
}

void StyleHook::setLazy(bool lazy)
{
    if (lazy_ == lazy)
        return;
    lazy_ = lazy;
    emit lazyChanged();
    // Turning laziness off makes a part that was held back. Turning it on leaves an existing part
    // alone.
    if (!lazy && !item_ && part_ && isComponentComplete())
        makePart();
}

void StyleHook::releasePart()
{
    QQuickItem* old = item_;
    // With the pointer and the records cleared first, state changes during the teardown no longer
    // reach the old part. It leaves the scene at once but is deleted later, so a handler of its
    // own that is still running can finish.
    item_ = nullptr;
    declared_ = 0;
    properties_.clear();
    if (old) {
        old->setParentItem(nullptr);
        old->setVisible(false);
        old->deleteLater();
    }
}

void StyleHook::makePart()
{
    // Remembers whether there was a part to lose, so the early exits emit itemChanged only when
    // the item really went from something to null.
    const bool released = !item_.isNull();
    releasePart();
    if (!part_ || (lazy_ && !isVisible())) {
        if (released)
            emit itemChanged();
        return;
    }
    // The context the component was written in lets the part resolve the ids and properties
    // visible there; this item's own context is the fallback.
    QQmlContext* context = part_->creationContext();
    if (!context)
        context = qmlContext(this);
    QObject* object = context ? part_->beginCreate(context) : nullptr;
    auto* made = qobject_cast<QQuickItem*>(object);
    if (!made) {
        if (object) {
            // A creation that was begun has to be completed even when its object is thrown away.
            part_->completeCreate();
            delete object;
        }
        qWarning().noquote() << "Hook: the part could not be made:" << part_->errorString();
        if (released)
            emit itemChanged();
        return;
    }
    made->setParent(this);
    made->setParentItem(this);
    made->setPosition(QPointF(0, 0));
    made->setSize(QQuickItem::size());
    const QMetaObject* meta = made->metaObject();
    // Starts after the properties of QQuickItem, so only those added by derived types can be
    // matched as state.
    for (int p = QQuickItem::staticMetaObject.propertyCount(); p < meta->propertyCount(); ++p) {
        const QMetaProperty property = meta->property(p);
        if (!property.isWritable())
            continue;
        const int index = stateIndexOf(property.name());
        if (index < 0)
            continue;
        bool recorded = false;
        // A derived type can redeclare a property, which then appears twice. The later index
        // replaces the earlier one, so the most derived property is written and each state has one
        // entry.
        for (Declared& d : properties_) {
            if (d.state == index) {
                d.property = p;
                recorded = true;
            }
        }
        if (!recorded)
            properties_.append({index, p});
        declared_ |= std::uint64_t(1) << index;
    }
    // The state goes in before the part completes, so that it starts in it, and again where a
    // default of the part that is an expression (bound only on completion) took its place.
    const auto feed = [&](bool changedOnly) {
        for (const Declared& d : properties_) {
            if (overridden_ & (std::uint64_t(1) << d.state))
                continue;
            const QMetaProperty property = meta->property(d.property);
            const QVariant value = stateValue(d.state);
            if (!changedOnly || property.read(made) != value)
                property.write(made, value);
        }
        for (auto it = extraMap_.constBegin(); it != extraMap_.constEnd(); ++it) {
            const int index = meta->indexOfProperty(it.key().toLatin1().constData());
            const QMetaProperty property = meta->property(index);
            if (index >= 0 && property.isWritable() && (!changedOnly || property.read(made) != it.value()))
                property.write(made, it.value());
        }
    };
    feed(false);
    part_->completeCreate();
    feed(true);
    // Completion can run the part's own size bindings, so this item's size is put back.
    if (made->size() != QQuickItem::size())
        made->setSize(QQuickItem::size());
    // Until here writeState() has no target. A state that changed during completion still arrives,
    // because the second feed reads the values again.
    item_ = made;
    emit itemChanged();
}

void StyleHook::componentComplete()
{
    QQuickItem::componentComplete();
    readWindowDpr();
    // The part may exist already: the item counts as complete by now, so a handler of dprChanged
    // that sets the part would have made it.
    if (!item_)
        makePart();
}

void StyleHook::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    if (item_ && newGeometry.size() != oldGeometry.size())
        item_->setSize(newGeometry.size());
}

void StyleHook::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    // On removal from a window the last ratio is kept, which avoids a needless change when the
    // item is moved to another window.
    if ((change == ItemSceneChange && value.window) || change == ItemDevicePixelRatioHasChanged)
        readWindowDpr();
    // This is where a lazy part that was held back gets made, on the first showing. Hiding the
    // item again does not release it.
    if (change == ItemVisibleHasChanged && value.boolValue && !item_ && part_ && isComponentComplete())
        makePart();
}

} // namespace qx
