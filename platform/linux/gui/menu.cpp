/*
 * Shows a popup menu with nested submenus and blocks in a local event loop until a row is chosen
 * or the menu is dismissed, then returns the row's id or 0. A session holds the stack of open
 * levels, deepest last. The level windows forward mouse, paint and expose events to it, while an
 * event filter on the application brings it the keys. A look measures and draws the rows in device
 * pixels, and places are divided by the screen's ratio where Qt wants logical ones. Rows are
 * referenced, not copied, so they must stay unchanged during the run.
 */
#include "qx/platform/menu.h"

#include "platform/linux/gui/menu_access.h"

#include <QCursor>
#include <QEventLoop>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QPointer>
#include <QRasterWindow>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace qx::platform {

namespace {

// The shared test for arrow keys, mouse highlighting, the default mnemonic search and running a
// row.
bool selectable(const PopupEntry& row)
{
    return row.enabled && !row.separator;
}

// The application's own look, for menus without one.
class PaletteLook final : public PopupLook {
public:
    explicit PaletteLook(qreal scale)
        : scale_(scale)
        , font_(QGuiApplication::font())
    {
    }

    QColor background() const override { return QGuiApplication::palette().color(QPalette::Window); }
    QColor edge() const override { return QGuiApplication::palette().color(QPalette::Mid); }

    QSize measure(const PopupEntry& row) const override
    {
        // At a scale of 1.5 a separator asks for 90 by 11 device pixels, 10.5 being rounded up.
        if (row.separator)
            return QSize(int(std::ceil(60 * scale_)), int(std::lround(7 * scale_)));
        QFont font = font_;
        // Bold text is wider, so the default row is measured in the same font that draw() uses.
        font.setBold(row.isDefault);
        const QFontMetrics metrics(font);
        const QString shortcut = row.text.section(QLatin1Char('\t'), 1);
        // Text before the first tab is the label, the rest the shortcut. Margins of 28 stand on
        // both sides, with a gap of 24 before a shortcut: a label of 50 and a shortcut of 40 make
        // 170 logical units, or 255 device pixels at 1.5.
        const int width = 28 + metrics.horizontalAdvance(withoutMnemonics(row.text.section(QLatin1Char('\t'), 0, 0)))
            + (shortcut.isEmpty() ? 0 : metrics.horizontalAdvance(shortcut) + 24) + 28;
        return QSize(int(std::ceil(width * scale_)), int(std::lround(std::max(metrics.height() + 10, 24) * scale_)));
    }

    QImage draw(const PopupEntry& row, QSize size, PopupRowState state) const override
    {
        const QPalette palette = QGuiApplication::palette();
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        // From here the painter works in logical units, so the area is divided by the scale: 255
        // by 36 pixels at 1.5 become 170 by 24.
        image.setDevicePixelRatio(scale_);
        image.fill(background());
        QPainter painter(&image);
        const QRectF area(0, 0, size.width() / scale_, size.height() / scale_);
        if (row.separator) {
            // A height of 1 / scale is one device pixel at any scale.
            painter.fillRect(
                QRectF(4, std::floor(area.height() / 2), area.width() - 8, 1 / scale_), palette.color(QPalette::Mid));
            return image;
        }
        QColor text = palette.color(state.disabled ? QPalette::Disabled : QPalette::Active, QPalette::WindowText);
        if (state.selected && !state.disabled) {
            painter.fillRect(area, palette.color(QPalette::Highlight));
            text = palette.color(QPalette::HighlightedText);
        }
        QFont font = font_;
        font.setBold(row.isDefault);
        painter.setFont(font);
        painter.setPen(text);
        // Both flags take the ampersand out of the label, and one underlines the letter after it.
        // The shortcut is drawn with neither, so an ampersand there stays visible, just as
        // measure() counted it.
        const int mnemonic = state.hideAccelerators ? Qt::TextHideMnemonic : Qt::TextShowMnemonic;
        // The check mark, and the submenu arrow below, sit inside the 28 wide margins, so the text
        // does not shift for them.
        if (row.checked)
            painter.drawText(QRectF(4, 0, 20, area.height()), Qt::AlignCenter, QString(QChar(0x2713)));
        painter.drawText(area.adjusted(28, 0, -28, 0), Qt::AlignLeft | Qt::AlignVCenter | mnemonic,
            row.text.section(QLatin1Char('\t'), 0, 0));
        painter.drawText(
            area.adjusted(28, 0, -28, 0), Qt::AlignRight | Qt::AlignVCenter, row.text.section(QLatin1Char('\t'), 1));
        if (!row.children.empty())
            painter.drawText(QRectF(area.width() - 24, 0, 20, area.height()), Qt::AlignCenter, QString(QChar(0x203A)));
        return image;
    }

private:
    qreal scale_;
    QFont font_;
};

class PopupSession;

// One open level of the menu.
class PopupWindow final : public QRasterWindow, public PopupLevelAccess {
public:
    PopupWindow(PopupSession& session, int level)
        : session_(&session)
        , level_(level)
    {
        setFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
        // Undone by forgetPopupLevel() in close(). The session adds the level after this
        // constructor, so until then rows() gives an empty list and highlighted() gives -1.
        announcePopupLevel(*this, *this);
    }

    void retryGrab();

    // Hides the window and lets the event loop delete it, since it may be
    // inside one of its own event handlers.
    void close()
    {
        forgetPopupLevel(*this);
        // Events may still arrive before the deletion, when the session may be gone already; the
        // handlers test this pointer and do nothing.
        session_ = nullptr;
        setMouseGrabEnabled(false);
        setKeyboardGrabEnabled(false);
        hide();
        deleteLater();
    }

    const std::vector<PopupEntry>& rows() const override;
    QRect rowGeometry(int row) const override;
    int highlighted() const override;
    void press(int row) override;

protected:
    void paintEvent(QPaintEvent*) override;
    void exposeEvent(QExposeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override { forward(event); }
    void mousePressEvent(QMouseEvent* event) override { forward(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { forward(event); }

private:
    void forward(QMouseEvent* event);

    PopupSession* session_;
    // The index in the session's stack. It stays right because levels are added and removed at the
    // end only.
    int level_;
};

// One run of a menu. Opening a submenu pushes a level and closeDeepest() pops one; the last level
// takes the keys and holds the grabs.
class PopupSession : public QObject {
public:
    PopupSession(const PopupLook& look, QWindow* owner, qreal dpr)
        : look_(look)
        , owner_(owner)
        , dpr_(dpr)
    {
        // Keys reach whichever window has the focus; while the menu is open they are all its own.
        QGuiApplication::instance()->installEventFilter(this);
    }
    ~PopupSession() override { QGuiApplication::instance()->removeEventFilter(this); }

    bool eventFilter(QObject* target, QEvent* event) override
    {
        // The test for an open level also lets key() use the last one unchecked.
        if (levels_.empty() || !target->isWindowType())
            return false;
        // Accepting this event tells Qt not to treat the key as a shortcut, so it arrives as an
        // ordinary key press instead of triggering something in the application.
        if (event->type() == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress) {
            key(static_cast<QKeyEvent*>(event));
            return true;
        }
        // Releases are swallowed as well, so that no window sees one without its press.
        return event->type() == QEvent::KeyRelease;
    }

    int run(const std::vector<PopupEntry>& rows, QPoint at)
    {
        open(rows, QRect(at, QSize(0, 0)), false);
        // open() adds no level when the rows have no height; the loop would then have nothing to
        // end it.
        if (levels_.empty())
            return 0;
        // The nested loop runs other events too, and the owner may be destroyed in one; the
        // guarded pointer is null then.
        QPointer<QWindow> owner = owner_;
        loop_.exec();
        // finish() only stops the loop, as it may be called from a handler of one of these
        // windows; they are closed here, deepest first.
        while (!levels_.empty())
            closeDeepest();
        if (owner)
            owner->requestActivate();
        return chosen_;
    }

    void paint(int level, QPainter& painter)
    {
        const Level& l = levels_[size_t(level)];
        const QRectF whole(QPointF(0, 0), QSizeF(l.window->size()));
        painter.fillRect(whole, look_.background());
        if (const QColor edge = look_.edge(); edge.isValid()) {
            // One device pixel. open() starts the rows one pixel in when there is an edge colour,
            // so they do not cover this frame.
            const qreal line = 1 / dpr_;
            painter.fillRect(QRectF(0, 0, whole.width(), line), edge);
            painter.fillRect(QRectF(0, whole.height() - line, whole.width(), line), edge);
            painter.fillRect(QRectF(0, 0, line, whole.height()), edge);
            painter.fillRect(QRectF(whole.width() - line, 0, line, whole.height()), edge);
        }
        for (size_t i = 0; i < l.rows->size(); ++i) {
            const PopupEntry& row = (*l.rows)[i];
            // Separators are passed to the look as disabled.
            PopupRowState state{int(i) == l.selected, !row.enabled || row.separator, hideAccelerators_};
            // The image has the size of the place in device pixels and is drawn at that size
            // divided by the ratio, so its pixels are not stretched.
            const QRect place = l.places[i];
            painter.drawImage(QRectF(place.x() / dpr_, place.y() / dpr_, place.width() / dpr_, place.height() / dpr_),
                look_.draw(row, place.size(), state));
        }
    }

    void grab(int level)
    {
        // Only the deepest level may hold the grabs. An expose of a parent, or a retry that fires
        // after a submenu has opened, ends here.
        if (level != int(levels_.size()) - 1)
            return;
        PopupWindow* window = levels_[size_t(level)].window;
        window->requestActivate();
        // Another client may hold a grab for a moment (the button that opened the menu): try again.
        if ((!window->setKeyboardGrabEnabled(true) || !window->setMouseGrabEnabled(true)) && grabRetries_++ < 100)
            QTimer::singleShot(20, window, [window] { window->retryGrab(); });
    }

    void key(QKeyEvent* event)
    {
        // The first key press reveals the mnemonic underlines on the open levels, and they stay
        // for the rest of the run.
        if (hideAccelerators_) {
            hideAccelerators_ = false;
            repaintAll();
        }
        // Refers into levels_, so it must not be used after a call that opens or closes a level.
        Level& l = levels_.back();
        switch (event->key()) {
        // Escape goes back one level and dismisses the menu from the first; Left goes back too but
        // leaves the first level open.
        case Qt::Key_Escape:
            if (levels_.size() == 1)
                finish(0);
            else
                closeDeepest();
            return;
        case Qt::Key_Left:
            if (levels_.size() > 1)
                closeDeepest();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
            step(l, event->key() == Qt::Key_Down ? 1 : -1);
            return;
        // Unlike Return, Right does not run a row without children.
        case Qt::Key_Right:
            if (l.selected >= 0 && !(*l.rows)[size_t(l.selected)].children.empty())
                enter(int(levels_.size()) - 1, l.selected, true);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (l.selected >= 0)
                enter(int(levels_.size()) - 1, l.selected, true);
            return;
        default:
            break;
        }
        const QString text = event->text();
        // Control characters, as typed with Ctrl, and texts longer than one unit are not
        // mnemonics.
        if (text.size() != 1 || !text[0].isPrint())
            return;
        const PopupCharAnswer answer = look_.typed(*l.rows, l.selected, text[0]);
        // The look may be the caller's own, so its row is checked before it is used as an index.
        if (answer.row < 0 || answer.row >= int(l.rows->size()))
            return;
        if (answer.kind == PopupCharAnswer::Select) {
            select(int(levels_.size()) - 1, answer.row);
        } else if (answer.kind == PopupCharAnswer::Execute) {
            select(int(levels_.size()) - 1, answer.row);
            enter(int(levels_.size()) - 1, answer.row, true);
        }
    }

    void mouse(QMouseEvent* event)
    {
        const QPoint global = event->globalPosition().toPoint();
        int level = -1, row = -1;
        // The grab sends events to the deepest window wherever the pointer is, so the level is
        // found from the global position. The search starts at the deepest because a submenu may
        // cover part of its parent.
        for (int i = int(levels_.size()) - 1; i >= 0 && level < 0; --i) {
            if (levels_[size_t(i)].window->geometry().contains(global)) {
                level = i;
                row = rowAt(levels_[size_t(i)], global);
            }
        }
        switch (event->type()) {
        case QEvent::MouseMove:
            // Opening a window under a resting pointer can produce a move event. At the opening
            // position it counts as no move, so it neither highlights a row nor arms the release
            // below.
            if (global == openedAt_)
                return;
            moved_ = true;
            if (level >= 0) {
                const bool can = row >= 0 && selectable((*levels_[size_t(level)].rows)[size_t(row)]);
                // A separator, a disabled row or the frame clears the highlight of that level; a
                // pointer outside the whole menu leaves it as it is.
                select(level, can ? row : -1);
                if (can && !(*levels_[size_t(level)].rows)[size_t(row)].children.empty())
                    enter(level, row, false);
            }
            return;
        case QEvent::MouseButtonPress:
            if (level < 0)
                finish(0);
            else
                pressed_ = true;
            return;
        case QEvent::MouseButtonRelease:
            // The release of the click that opened the menu must not run the row beneath it, so a
            // press inside the menu or a real move has to come first.
            if (level >= 0 && row >= 0 && (pressed_ || moved_)) {
                const PopupEntry& entry = (*levels_[size_t(level)].rows)[size_t(row)];
                if (selectable(entry) && entry.children.empty())
                    finish(entry.id);
            }
            return;
        default:
            return;
        }
    }

    bool hasLevel(int level) const { return level >= 0 && level < int(levels_.size()); }
    const std::vector<PopupEntry>& rowsOf(int level) const { return *levels_[size_t(level)].rows; }
    int selectedOf(int level) const { return levels_[size_t(level)].selected; }
    // From device pixels in the window to logical desktop units: in a window at (200, 100) with a
    // ratio of 1.5, a place at (1, 37) of 255 by 36 becomes (201, 125) of 170 by 24.
    QRect placeOf(int level, int row) const
    {
        const Level& l = levels_[size_t(level)];
        const QRect place = l.places[size_t(row)];
        return QRect(l.window->geometry().topLeft() + place.topLeft() / dpr_, place.size() / dpr_);
    }
    // A reader's press: the row is highlighted and runs, as Return on it.
    void press(int level, int row)
    {
        select(level, row);
        enter(level, row, true);
    }

private:
    struct Level {
        // Not owned: the caller's list for the first level, the children of an entry for a
        // submenu.
        const std::vector<PopupEntry>* rows = nullptr;
        PopupWindow* window = nullptr;
        std::vector<QRect> places; // device pixels inside the window
        int selected = -1;
    };

    void open(const std::vector<PopupEntry>& rows, QRect beside, bool submenu)
    {
        Level level;
        level.rows = &rows;
        const int edge = look_.edge().isValid() ? 1 : 0;
        int width = 0, height = 0;
        for (const PopupEntry& row : rows) {
            const QSize size = look_.measure(row);
            // Rows are stacked below the frame: heights of 36, 11 and 36 with an edge of 1 start
            // at 1, 37 and 48.
            level.places.emplace_back(edge, edge + height, size.width(), size.height());
            width = std::max(width, size.width());
            height += size.height();
        }
        if (rows.empty() || height == 0)
            return;
        // With the widest row's width for all, highlight and hit test reach across the whole menu.
        for (QRect& place : level.places)
            place.setWidth(width);
        // Rounded up so that nothing is cut off: 257 device pixels at 1.5 need 172 logical ones.
        const QSize logical(int(std::ceil((width + 2 * edge) / dpr_)), int(std::ceil((height + 2 * edge) / dpr_)));
        QScreen* screen = QGuiApplication::screenAt(beside.center());
        if (!screen)
            screen = QGuiApplication::primaryScreen();
        const QRect area = screen ? screen->availableGeometry() : QRect(beside.topLeft(), logical);
        QPoint topLeft = submenu ? QPoint(beside.right() + 1, beside.top()) : beside.topLeft();
        // No room on the right, so the menu goes to the left side. A submenu 172 wide beside a row
        // from 1630 to 1799 would pass the end of a 1920 wide area and starts at 1458 instead.
        if (topLeft.x() + logical.width() > area.right() + 1)
            topLeft.rx() = beside.left() - logical.width();
        // A submenu is pushed up until it ends at the bottom of the area, while the first level
        // flips above the point it was opened at.
        if (topLeft.y() + logical.height() > area.bottom() + 1)
            topLeft.ry() = submenu ? area.bottom() + 1 - logical.height() : beside.top() - logical.height();
        // The inner maximum keeps the upper bound from falling below the lower one, which
        // std::clamp does not allow; a menu larger than the area starts at its left or top.
        topLeft.rx() = std::clamp(topLeft.x(), area.left(), std::max(area.left(), area.right() + 1 - logical.width()));
        topLeft.ry() = std::clamp(topLeft.y(), area.top(), std::max(area.top(), area.bottom() + 1 - logical.height()));
        if (!submenu)
            openedAt_ = QCursor::pos();

        level.window = new PopupWindow(*this, int(levels_.size()));
        level.window->setTransientParent(levels_.empty() ? owner_.data() : levels_.back().window);
        level.window->setGeometry(QRect(topLeft, logical));
        // Pushed before show(), because painting and grabbing look the level up by its number.
        levels_.push_back(std::move(level));
        levels_.back().window->show();
    }

    void closeDeepest()
    {
        levels_.back().window->close();
        levels_.pop_back();
        // The closed window gave up its grabs, so the level that is now deepest takes them.
        if (!levels_.empty())
            grab(int(levels_.size()) - 1);
    }

    void finish(int id)
    {
        chosen_ = id;
        loop_.quit();
    }

    void repaintAll()
    {
        for (Level& l : levels_)
            l.window->requestUpdate();
    }

    int rowAt(const Level& l, QPoint global) const
    {
        // Places are in device pixels, so the logical offset is scaled up first: 40 down at a
        // ratio of 1.5 is 60, which falls in a row from 48 to 83.
        const QPoint local = (global - l.window->geometry().topLeft()) * dpr_;
        for (size_t i = 0; i < l.places.size(); ++i) {
            if (l.places[i].contains(local))
                return int(i);
        }
        return -1;
    }

    void select(int level, int row)
    {
        // Deeper levels belong to the selected row, so they close when another row is selected and
        // stay open while the pointer rests on their own.
        while (int(levels_.size()) > level + 1 && levels_[size_t(level)].selected != row)
            closeDeepest();
        Level& l = levels_[size_t(level)];
        if (l.selected != row) {
            l.selected = row;
            l.window->requestUpdate();
            announceHighlight(*l.window, row);
        }
    }

    void step(Level& l, int direction)
    {
        const int count = int(l.rows->size());
        int row = l.selected;
        for (int i = 0; i < count; ++i) {
            // Without a selection, Down starts at the first row and Up at the last; otherwise it
            // wraps, so with 5 rows Up from 0 gives (0 - 1 + 5) % 5 = 4. After count tries the
            // loop gives up, and a menu with nothing selectable stays as it was.
            row = row < 0 ? (direction > 0 ? 0 : count - 1) : (row + direction + count) % count;
            if (selectable((*l.rows)[size_t(row)])) {
                select(int(levels_.size()) - 1, row);
                return;
            }
        }
    }

    // Runs the row, or opens its submenu (selecting its first row when asked).
    void enter(int level, int row, bool selectFirst)
    {
        // Lies in the caller's rows, not in levels_, so it stays valid when open() adds a level.
        const PopupEntry& entry = (*levels_[size_t(level)].rows)[size_t(row)];
        if (!selectable(entry))
            return;
        if (entry.children.empty()) {
            finish(entry.id);
            return;
        }
        // A submenu already opened by hovering is kept. It is this row's own, because the callers
        // have the row selected before they come here, which closes any other.
        if (int(levels_.size()) == level + 1)
            open(entry.children, placeOf(level, row), true);
        if (selectFirst && int(levels_.size()) > level + 1)
            step(levels_.back(), 1);
    }

    const PopupLook& look_;
    QPointer<QWindow> owner_;
    qreal dpr_;
    std::vector<Level> levels_;
    QEventLoop loop_;
    int chosen_ = 0;
    bool hideAccelerators_ = true;
    // Shared by the levels of one run: 100 retries at 20 ms make about two seconds of trying.
    int grabRetries_ = 0;
    bool pressed_ = false;
    bool moved_ = false;
    QPoint openedAt_;
};

const std::vector<PopupEntry>& PopupWindow::rows() const
{
    // A reference has to be returned even with no session or level, so the empty list must outlast
    // the call.
    static const std::vector<PopupEntry> none;
    return session_ && session_->hasLevel(level_) ? session_->rowsOf(level_) : none;
}

QRect PopupWindow::rowGeometry(int row) const
{
    return session_ && row >= 0 && row < int(rows().size()) ? session_->placeOf(level_, row) : QRect();
}

int PopupWindow::highlighted() const
{
    return session_ && session_->hasLevel(level_) ? session_->selectedOf(level_) : -1;
}

void PopupWindow::press(int row)
{
    if (session_ && row >= 0 && row < int(rows().size()))
        session_->press(level_, row);
}

void PopupWindow::paintEvent(QPaintEvent*)
{
    if (!session_)
        return;
    QPainter painter(this);
    session_->paint(level_, painter);
}

void PopupWindow::exposeEvent(QExposeEvent* event)
{
    QRasterWindow::exposeEvent(event);
    // X11 refuses grabs for a window that is not yet viewable, so the first try waits for the
    // expose.
    if (session_ && isExposed())
        session_->grab(level_);
}

void PopupWindow::retryGrab()
{
    if (session_)
        session_->grab(level_);
}

void PopupWindow::forward(QMouseEvent* event)
{
    if (session_)
        session_->mouse(event);
}

} // namespace

// The character after the first single ampersand, or a null one. Doubled ampersands are stepped
// over as literal text: "Save && E&xit" gives x, and "R&&D" gives none.
QChar mnemonicOf(const QString& title)
{
    for (qsizetype i = 0; i + 1 < title.size(); ++i) {
        if (title[i] != QLatin1Char('&'))
            continue;
        if (title[i + 1] != QLatin1Char('&'))
            return title[i + 1];
        ++i;
    }
    return {};
}

PopupCharAnswer answerTypedKey(const std::vector<QChar>& rowKeys, int current, QChar character)
{
    const QChar typed = character.toCaseFolded();
    std::vector<int> matches;
    for (size_t i = 0; i < rowKeys.size(); ++i) {
        if (!rowKeys[i].isNull() && rowKeys[i].toCaseFolded() == typed)
            matches.push_back(int(i));
    }
    if (matches.empty())
        return {};
    // A key that one row has runs that row; a shared key only moves the selection, going round:
    // with matches 1, 4 and 6, a current row of 4 leads to 6, and 6 leads back to 1.
    if (matches.size() == 1)
        return {PopupCharAnswer::Execute, matches.front()};
    const auto next = std::find_if(matches.begin(), matches.end(), [current](int row) { return row > current; });
    return {PopupCharAnswer::Select, next == matches.end() ? matches.front() : *next};
}

QString withoutMnemonics(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        // After the removal the loop steps over the character that moved into this position, so a
        // doubled ampersand leaves one: "R&&D" becomes "R&D".
        if (text[i] == QLatin1Char('&'))
            text.remove(i, 1);
    }
    return text;
}

PopupCharAnswer PopupLook::typed(const std::vector<PopupEntry>& rows, int current, QChar character) const
{
    std::vector<QChar> keys;
    // Rows that cannot be selected get a null key, which matches nothing but keeps the indexes in
    // line with the rows.
    for (const PopupEntry& row : rows)
        keys.push_back(selectable(row) ? mnemonicOf(row.text.section(QLatin1Char('\t'), 0, 0)) : QChar());
    return answerTypedKey(keys, current, character);
}

// Returns 0 for a dismissed menu, for no rows and without a GUI application, so a row with the id
// 0 cannot be told from these.
int trackPopupMenu(const std::vector<PopupEntry>& rows, QPoint at, QWindow* owner, const PopupLook* look)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()) || rows.empty())
        return 0;
    QScreen* screen = QGuiApplication::screenAt(at);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const qreal dpr = screen ? screen->devicePixelRatio() : 1.0;
    // Declared before the session, which keeps only a reference to its look and so must be
    // destroyed first.
    const PaletteLook palette(dpr);
    PopupSession session(look ? *look : palette, owner, dpr);
    return session.run(rows, at);
}

} // namespace qx::platform
