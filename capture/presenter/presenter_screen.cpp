/*
 * Turns the mouse, wheel and key input of one screen into calls on the annotation model of the
 * page it shows, or on the presenter. Positions arrive in logical units, go through pagePoint() to
 * device pixels and then to the model from page(), after which the cursor is worked out again.
 * Outside Draw mode the input handlers do nothing. Presses, wheel turns and keys first make this
 * screen the presenter's current one, and m_pressing links a left press to its moves and release.
 */
#include "capture/presenter/presenter.h"

#include <QCursor>
#include <QPainter>
#include <QPixmap>
#include <QQuickItem>

#include <cmath>

namespace qx::capture {

using namespace annot;

namespace {

constexpr int leftButton = Qt::LeftButton;
constexpr int rightButton = Qt::RightButton;

// A round cursor of a colour: a dark rim, a white ring and the colour inside.
QCursor dotCursor(QRgb color, int size, double dpr)
{
    const double a = std::clamp(size, 4, 64);
    // Room for the dot and its two rings, made odd so that the centre falls in the middle of a
    // pixel: size 10 at a ratio of 1 gives 14, then 15, with the centre at 7.5.
    int side = int(std::ceil((a + 4) * dpr));
    if (side % 2 == 0)
        ++side;
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QPointF centre(side / 2.0, side / 2.0);
        const double r = a * dpr / 2;
        painter.setBrush(QColor(0, 0, 0, 110));
        painter.drawEllipse(centre, r + 2, r + 2);
        painter.setBrush(Qt::white);
        painter.drawEllipse(centre, r + 1, r + 1);
        // Source mode replaces the white below instead of blending with it, so a half transparent
        // marker colour stays see-through in the cursor.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.setBrush(QColor::fromRgba(color));
        painter.drawEllipse(centre, r, r);
    }
    // Set only after painting, so that all the sizes above are in device pixels. The hot spot of
    // -1, -1 then means the centre of the pixmap.
    pixmap.setDevicePixelRatio(dpr);
    return QCursor(pixmap, -1, -1);
}

} // namespace

PresenterScreen::PresenterScreen(Presenter* presenter, int index, QSize size, double dpr)
    : QObject(presenter)
    , m_presenter(presenter)
    , m_index(index)
    , m_size(size)
    , m_dpr(dpr)
{
}

PresenterScreen::~PresenterScreen() = default;

AnnotationModel* PresenterScreen::page()
{
    // The desktop page also stands in when a board is chosen but its model does not exist, so
    // callers always get a model.
    return m_board != presenterQml::Board::None && m_boardModel ? m_boardModel.get() : &m_desk;
}

QQuickItem* PresenterScreen::cursorItem() const
{
    return m_cursorItem.data();
}

void PresenterScreen::setCursorItem(QQuickItem* item)
{
    if (item == m_cursorItem)
        return;
    m_cursorItem = item;
    // Forgets that the cursor was already set, so the next updateCursor() applies it to the new
    // item even if it has not changed.
    m_cursorValid = false;
    emit cursorItemChanged();
}

QPoint PresenterScreen::pagePoint(double x, double y) const
{
    // Rounds down and keeps the point on the page: at a ratio of 1.5, x = 100.6 becomes 150, and
    // on a page 1920 wide x = 1300 becomes 1919 rather than 1950. The inner max keeps the clamp's
    // upper bound from falling below 0 when the size is empty.
    return QPoint(std::clamp(int(std::floor(x * m_dpr)), 0, std::max(0, m_size.width() - 1)),
        std::clamp(int(std::floor(y * m_dpr)), 0, std::max(0, m_size.height() - 1)));
}

void PresenterScreen::updateCursor(QPoint point)
{
    // The laser's dot comes before any tool. Pen and marker show a dot of their own colour and
    // width only where the model would show a cross; elsewhere its own shape is kept, as over
    // something it can grab.
    Cursor cursor;
    AnnotationModel* model = page();
    const int tool = m_presenter->m_tool;
    if (m_presenter->m_laser) {
        cursor = {true, 0, Presenter::laserColor().rgba(), Presenter::laserWidth()};
    } else if ((tool == int(Kind::Pen) || tool == int(Kind::Marker)) && model->cursorAt(point) == Qt::CrossCursor) {
        const ToolStyle& style = toolStyle(model->toolStyles(), Kind(tool));
        // The marker's alpha is replaced by half: 0xFFFFFF00 becomes 0x80FFFF00.
        const QRgb colour = tool == int(Kind::Marker) ? (style.color & 0x00FFFFFF) | 0x80000000 : style.color;
        cursor = {true, 0, colour, style.width};
    } else {
        const int shape = model->cursorAt(point);
        cursor.shape = shape < 0 ? int(Qt::ArrowCursor) : shape;
    }
    // Moves call this constantly; comparing first avoids painting a new pixmap each time.
    if (m_cursorValid && cursor == m_cursor)
        return;
    m_cursor = cursor;
    m_cursorValid = true;
    if (!m_cursorItem)
        return;
    m_cursorItem->setCursor(
        cursor.dot ? dotCursor(cursor.color, cursor.size, m_dpr) : QCursor(Qt::CursorShape(cursor.shape)));
}

void PresenterScreen::mousePressed(double x, double y, int button, int modifiers)
{
    if (m_presenter->m_mode != presenterQml::Mode::Draw)
        return;
    m_presenter->makeCurrent(*this);
    // Checked before the laser, so the right button goes back while the laser is on too.
    if (button == rightButton) {
        m_presenter->back();
        return;
    }
    if (button != leftButton || m_presenter->m_laser)
        return;
    const QPoint p = pagePoint(x, y);
    m_pressing = true;
    AnnotationModel* model = page();
    model->press(p, modifiers);
    updateCursor(p);
}

void PresenterScreen::mouseMoved(double x, double y, int modifiers)
{
    if (m_presenter->m_mode != presenterQml::Mode::Draw)
        return;
    const QPoint p = pagePoint(x, y);
    AnnotationModel* model = page();
    // A gesture may go on in the model with no button held, and it must still follow the pointer.
    if (m_pressing || model->gestureActive())
        model->pointerDrag(p, modifiers);
    model->hover(p);
    updateCursor(p);
}

void PresenterScreen::mouseReleased(double x, double y, int button)
{
    // A release counts only if its press reached the model; a double click clears m_pressing, so
    // the release after it is dropped.
    if (m_presenter->m_mode != presenterQml::Mode::Draw || button != leftButton || !m_pressing)
        return;
    m_pressing = false;
    const QPoint p = pagePoint(x, y);
    AnnotationModel* model = page();
    model->released(p);
    const int tool = model->tool();
    // A freehand stroke is deselected as soon as it ends, ready for the next one.
    if (tool == int(Kind::Pen) || tool == int(Kind::Marker))
        m_presenter->deselect(model);
    updateCursor(p);
}

void PresenterScreen::mouseDoubleClicked(double x, double y)
{
    if (m_presenter->m_mode != presenterQml::Mode::Draw || m_presenter->m_laser)
        return;
    AnnotationModel* model = page();
    // Drops a gesture begun by the press, but keeps a path in progress, since the double click
    // below may be meant for it.
    if (model->gestureActive() && !model->pathActive())
        model->cancelGesture();
    m_pressing = false;
    model->doubleClicked(pagePoint(x, y), false);
}

void PresenterScreen::wheeled(int angleDelta)
{
    if (m_presenter->m_mode != presenterQml::Mode::Draw)
        return;
    m_presenter->makeCurrent(*this);
    page()->wheel(angleDelta, m_presenter->m_clock.elapsed());
}

// Returns whether the key was used. Keys are sorted by modifier: Escape first, then Control, then
// plain keys, and what is left goes to the model.
bool PresenterScreen::keyPressed(int key, int modifiers, bool autoRepeat)
{
    Presenter& p = *m_presenter;
    if (p.m_mode != presenterQml::Mode::Draw)
        return false;
    p.makeCurrent(*this);
    // Without the keypad flag, keypad keys act like their counterparts on the main keyboard.
    const int m = modifiers & ~int(Qt::KeypadModifier);
    const bool alt = m & (Qt::AltModifier | Qt::MetaModifier);
    const bool control = m & Qt::ControlModifier;
    const bool shift = m & Qt::ShiftModifier;
    // Held keys are swallowed, so toggles do not flicker; arrows, brackets and Control
    // combinations such as undo do repeat.
    if (autoRepeat) {
        if (alt)
            return true;
        const bool goesOn = key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down
            || key == Qt::Key_BracketLeft || key == Qt::Key_BracketRight;
        if (!control && !goesOn)
            return true;
    }
    AnnotationModel* model = page();
    if (key == Qt::Key_Escape && !control) {
        if (alt)
            return model->keyPressed(key, m);
        p.back();
        return true;
    }
    if (control) {
        if (key == Qt::Key_Z && !shift && !alt) {
            p.undo();
            return true;
        }
        if (!alt && (key == Qt::Key_Y || (key == Qt::Key_Z && shift))) {
            p.redo();
            return true;
        }
        return model->keyPressed(key, m);
    }
    if (!alt) {
        // Swallowed with or without Shift, so the model never gets them from here.
        if (key == Qt::Key_9 || key == Qt::Key_B || key == Qt::Key_G || key == Qt::Key_I)
            return true;
        if (!shift) {
            switch (key) {
            case Qt::Key_H:
                p.toggleToolbar();
                return true;
            case Qt::Key_K:
                p.toggleBoard(int(presenterQml::Board::Black));
                return true;
            case Qt::Key_W:
                p.toggleBoard(int(presenterQml::Board::White));
                return true;
            case Qt::Key_X:
                p.setLaser(!p.m_laser);
                return true;
            case Qt::Key_Delete:
                // With something selected, Delete goes to the model below and only otherwise
                // clears.
                if (model->selectedCount() == 0) {
                    p.clear();
                    return true;
                }
                break;
            default:
                break;
            }
        }
    }
    return model->keyPressed(key, m);
}

} // namespace qx::capture
