/*
 * Runs drawing over the screens in three modes: closed, drawing, and through, where input is meant
 * for the programs below. open() makes the screens if there are none and starts a blank page on
 * each; close() empties the pages but keeps the screens. Tool, laser and styles are held here and
 * copied into a page when its screen becomes current, and style changes are taken back from a page
 * before it is left. Edits arrive through the signals connected in wire(), whose handlers pass
 * over them while m_busy is set; undo and redo use them to choose a page.
 */
#include "capture/presenter/presenter.h"

#include "capture/util/capture_util.h"

namespace qx::capture {

using namespace annot;

namespace {

// The highest tool number that is saved, shared between pages and given a style here.
constexpr int lastDrawingTool = 7;

QString styleKey()
{
    return QStringLiteral("Styles");
}

QString toolKey()
{
    return QStringLiteral("Tool");
}

// The panel change map that gives a page's tool the style s.
QVariantMap styleMap(const ToolStyle& s)
{
    // A stroke colour of 0 is written as "auto".
    return {{QStringLiteral("color"), hexColorText(s.color)}, {QStringLiteral("width"), s.width},
        {QStringLiteral("fill"), fillName(s.fill)}, {QStringLiteral("size"), s.fontPx},
        {QStringLiteral("bold"), s.bold}, {QStringLiteral("boxed"), s.boxed}, {QStringLiteral("stroke"), s.textStroke},
        {QStringLiteral("strokeColor"), s.textStrokeColor ? hexColorText(s.textStrokeColor) : QStringLiteral("auto")},
        {QStringLiteral("lineMode"), lineModeName(s.lineMode)},
        {QStringLiteral("markerMode"), markerModeName(s.markerMode)}};
}

} // namespace

Presenter::Presenter(QObject* parent)
    : QObject(parent)
    , m_styles(defaultToolStyles())
{
    m_clock.start();
}

Presenter::~Presenter()
{
    // Keeps the handlers of wire() from recording edits while the models are being destroyed.
    m_busy = true;
    m_screens.clear();
}

PresenterScreen* Presenter::screenAt(int index) const
{
    // Any index outside the list gives null; callers pass -1 when no hook tells them the screen.
    return index >= 0 && index < int(m_screens.size()) ? m_screens[index].get() : nullptr;
}

AnnotationModel* Presenter::currentModel() const
{
    PresenterScreen* screen = currentScreen();
    return screen ? screen->page() : nullptr;
}

int Presenter::board() const
{
    const PresenterScreen* screen = currentScreen();
    return screen ? int(screen->board()) : int(Board::None);
}

bool Presenter::canThrough() const
{
    // A single screen with a board shown is enough to forbid going through.
    for (const auto& screen : m_screens) {
        if (screen->board() != Board::None)
            return false;
    }
    return true;
}

bool Presenter::canUndo() const
{
    if (m_mode == Mode::Closed)
        return false;
    for (const auto& screen : m_screens) {
        // The board's model is asked even while the board is hidden, since it keeps its items
        // until close().
        if (screen->m_desk.canUndo() || (screen->m_boardModel && screen->m_boardModel->canUndo()))
            return true;
    }
    return false;
}

bool Presenter::canRedo() const
{
    if (m_mode == Mode::Closed)
        return false;
    // Models get into this list through undo() alone, and a model may have been destroyed since,
    // hence the null check.
    for (const QPointer<AnnotationModel>& model : m_redoOrder) {
        if (model && model->canRedo())
            return true;
    }
    return false;
}

bool Presenter::canClear() const
{
    const AnnotationModel* model = currentModel();
    return m_mode != Mode::Closed && model && model->hasItems();
}

void Presenter::toggle()
{
    switch (m_mode) {
    case Mode::Draw:
        close();
        break;
    case Mode::Through:
        draw();
        break;
    case Mode::Closed:
        open();
        break;
    }
}

void Presenter::destroyScreens()
{
    // Comes first because it saves the styles and clears the pages, which needs the screens.
    close();
    busy([this] { m_screens.clear(); });
    m_current = 0;
    emit currentChanged();
}

void Presenter::wire(AnnotationModel* model)
{
    model->compositor().transparent = true;
    connect(model, &AnnotationModel::changed, this, [this, model] {
        // Without this check an undo or redo made here would count as a new edit and empty the
        // redo list.
        if (!m_busy)
            recordEdit(model);
    });
    connect(model, &AnnotationModel::historyChanged, this, &Presenter::historyChanged);
    connect(model, &AnnotationModel::itemsChanged, this, &Presenter::historyChanged);
    connect(model, &AnnotationModel::toolChanged, this, [this, model] {
        // Takes over a tool that the current page switched to by itself. Other pages are ignored,
        // and so are tools above lastDrawingTool, which stay the page's own affair. Taking one
        // over also ends the laser.
        if (m_busy || model != currentModel() || model->tool() == pageTool() || model->tool() > lastDrawingTool)
            return;
        m_tool = model->tool();
        m_laser = false;
        emit toolChanged();
    });
}

void Presenter::makeScreens()
{
    if (!m_screens.empty() || !m_hooks.monitors)
        return;
    for (const Monitor& monitor : m_hooks.monitors()) {
        // The index comes from m_screens, not from the monitor list, so a skipped monitor leaves
        // no gap: with the second of three empty, the others get 0 and 1.
        if (monitor.size.isEmpty())
            continue;
        auto screen = std::make_unique<PresenterScreen>(
            this, int(m_screens.size()), monitor.size, monitor.dpr > 0 ? monitor.dpr : 1.0);
        wire(&screen->m_desk);
        m_screens.push_back(std::move(screen));
    }
    m_current = 0;
    if (!m_screens.empty())
        emit screensChanged();
}

void Presenter::loadSettings()
{
    // Read on the first open() only; later ones go on with the values in memory.
    if (m_settingsLoaded)
        return;
    m_settingsLoaded = true;
    const auto read
        = [this](const QString& key) { return m_hooks.readSetting ? m_hooks.readSetting(key) : QVariant(); };
    const QString text = read(styleKey()).toString();
    // Nothing saved yet: the default styles are used, with the pen's width set to 6.
    if (text.isEmpty()) {
        Style pen = styleForItem(m_styles, Kind::Pen, 1.0);
        pen.width = 6;
        styleForTool(m_styles, Kind::Pen, pen, 1.0);
    } else {
        m_styles = parseToolStyles(text);
    }
    const QString tool = read(toolKey()).toString();
    if (tool == QLatin1String("laser")) {
        m_laser = true;
    } else {
        bool ok = false;
        const int value = tool.toInt(&ok);
        // Accepts -1 to 7. Other text, or none, leaves m_tool as it was.
        if (ok && value >= -1 && value <= lastDrawingTool)
            m_tool = value;
    }
}

void Presenter::saveSettings()
{
    if (!m_hooks.writeSetting)
        return;
    m_hooks.writeSetting(styleKey(), writeToolStyles(m_styles));
    m_hooks.writeSetting(toolKey(), m_laser ? QStringLiteral("laser") : QString::number(m_tool));
}

void Presenter::showHintOnce(const QString& key, const QString& text)
{
    // Without a readSetting hook the hint appears each time.
    if (m_hooks.readSetting && m_hooks.readSetting(key).toBool())
        return;
    if (m_hooks.writeSetting)
        m_hooks.writeSetting(key, true);
    m_hint = text;
    emit hintChanged();
}

void Presenter::dismissHint()
{
    if (m_hint.isEmpty())
        return;
    m_hint.clear();
    emit hintChanged();
}

// Expects screen.m_picture to be filled already, as open() does before the first page and close()
// undoes.
void Presenter::startPage(PresenterScreen& screen, AnnotationModel& model)
{
    busy([&] {
        model.start(screen.m_picture, screen.m_dpr, m_styles);
        model.setCrop(QRect(QPoint(0, 0), screen.m_size));
        model.setTool(pageTool());
    });
}

void Presenter::open()
{
    if (m_mode != Mode::Closed)
        return;
    makeScreens();
    if (m_screens.empty())
        return;
    loadSettings();
    const int atCursor = m_hooks.screenAtCursor ? m_hooks.screenAtCursor() : -1;
    // A missing hook or an unknown screen falls back to the first one.
    m_current = screenAt(atCursor) ? atCursor : 0;
    for (const auto& screen : m_screens) {
        screen->m_picture = QImage(screen->m_size, QImage::Format_ARGB32_Premultiplied);
        screen->m_picture.fill(Qt::transparent);
        startPage(*screen, screen->m_desk);
    }
    m_undoOrder.clear();
    m_redoOrder.clear();
    // Remembered so that close() and through() can bring this window to the front again.
    m_returnWindow = m_hooks.foreignForeground ? m_hooks.foreignForeground() : 0;
    m_toolbarShown = true;
    m_mode = Mode::Draw;
    emit modeChanged();
    emit currentChanged();
    emit boardsChanged();
    emit toolChanged();
    emit historyChanged();
    emit toolbarShownChanged();
    showHintOnce(QStringLiteral("RecordHintSeen"),
        tr("录屏或共享屏幕时，请选「显示器采集」或「共享整个屏幕」：只选一个窗口录不到笔迹"));
}

void Presenter::close()
{
    if (m_mode == Mode::Closed)
        return;
    // Before the pages are cleared, since saveSettings() writes m_styles and the current page may
    // hold newer ones.
    takeStyles(currentModel());
    saveSettings();
    busy([this] {
        for (const auto& screen : m_screens) {
            // The board's model goes even if the board is hidden, but boardChanged is sent just
            // for one that was shown.
            if (screen->m_board != Board::None || screen->m_boardModel) {
                const bool shown = screen->m_board != Board::None;
                screen->m_board = Board::None;
                screen->m_boardModel.reset();
                if (shown)
                    emit screen->boardChanged();
            }
            screen->m_desk.clear();
            screen->m_picture = QImage();
            screen->m_pressing = false;
        }
    });
    m_undoOrder.clear();
    m_redoOrder.clear();
    m_hint.clear();
    const Mode before = m_mode;
    m_mode = Mode::Closed;
    emit modeChanged();
    emit hintChanged();
    emit boardsChanged();
    emit historyChanged();
    // Coming from Through, no window is activated.
    if (before == Mode::Draw && m_returnWindow != 0 && m_hooks.activate)
        m_hooks.activate(m_returnWindow);
}

void Presenter::draw()
{
    if (m_mode == Mode::Closed) {
        open();
        return;
    }
    if (m_mode == Mode::Draw)
        return;
    // If no other window is in front, the one remembered earlier stays.
    if (const quint64 w = m_hooks.foreignForeground ? m_hooks.foreignForeground() : 0)
        m_returnWindow = w;
    // Drawing resumes on the screen under the cursor, or on the current one if that isn't known.
    if (PresenterScreen* screen = screenAt(m_hooks.screenAtCursor ? m_hooks.screenAtCursor() : -1))
        makeCurrent(*screen);
    m_mode = Mode::Draw;
    emit modeChanged();
}

// Ends whatever is half done on a page: an open path, a gesture, an edit.
void Presenter::settle(AnnotationModel* model)
{
    busy([model] {
        model->finishPath(false);
        model->cancelGesture();
        model->finishEditing();
    });
}

void Presenter::through()
{
    if (m_mode != Mode::Draw || !canThrough())
        return;
    for (const auto& screen : m_screens) {
        settle(screen->page());
        screen->m_pressing = false;
    }
    m_mode = Mode::Through;
    emit modeChanged();
    // Tries the remembered window first, and the one under the cursor if that is unset or can't be
    // activated.
    const bool returned = m_returnWindow != 0 && m_hooks.activate && m_hooks.activate(m_returnWindow);
    if (!returned && m_hooks.windowAtCursor && m_hooks.activate) {
        if (const quint64 w = m_hooks.windowAtCursor())
            m_hooks.activate(w);
    }
    showHintOnce(QStringLiteral("ThroughHintSeen"),
        m_hotkeyText.isEmpty()
            ? tr("现在可以操作下面的程序，笔迹还在；点工具条上的“回到画笔”接着画")
            : tr("现在可以操作下面的程序，笔迹还在；按 %1 或点工具条上的“回到画笔”接着画").arg(m_hotkeyText));
}

void Presenter::toggleThrough()
{
    if (m_mode == Mode::Through)
        draw();
    else
        through();
}

// Drops the selection by switching the tool away and back. Tool 8 is above lastDrawingTool, so
// wire() would not take it over as the user's choice.
void Presenter::deselect(AnnotationModel* model)
{
    if (!model || model->selectedCount() == 0)
        return;
    busy([model] {
        const int own = model->tool();
        model->setTool(8);
        model->setTool(own);
    });
}

// Undoes one layer per call: an open path or whatever escapePressed() handles, then the selection,
// then the board, and at last it goes through to the programs below.
void Presenter::back()
{
    AnnotationModel* model = currentModel();
    if (!model)
        return;
    bool endedPath = false;
    bool did = false;
    busy([&] {
        endedPath = model->finishPath(false);
        did = endedPath || model->escapePressed(false);
    });
    // The path just ended is left unselected, so that a second Esc goes through.
    if (endedPath && model->selectedCount() > 0)
        deselect(model);
    if (did)
        return;
    if (model->selectedCount() > 0) {
        deselect(model);
        return;
    }
    // Asking for the board that is already shown hides it.
    if (PresenterScreen* screen = currentScreen(); screen && screen->m_board != Board::None)
        toggleBoard(int(screen->m_board));
    else
        through();
}

void Presenter::takeStyles(AnnotationModel* model)
{
    if (model && !sameStyles(model->toolStyles(), m_styles))
        m_styles = model->toolStyles();
}

// Brings a page's styles in line with m_styles. setPanel() works on the tool that is set, so each
// kind that differs is selected in turn and the page's own tool is put back at the end. A page
// that has not been started has no picture and is left alone.
void Presenter::pushStyles(AnnotationModel* model)
{
    if (!model || model->picture().isNull())
        return;
    busy([&] {
        const int own = model->tool();
        bool changed = false;
        for (int kind = 0; kind <= lastDrawingTool; ++kind) {
            const ToolStyle& wanted = toolStyle(m_styles, Kind(kind));
            if (toolStyle(model->toolStyles(), Kind(kind)) == wanted)
                continue;
            // Done once, before the first style is changed. deselect() enters busy() again from
            // inside it, so busy() has to bear nesting.
            if (!changed) {
                deselect(model);
                changed = true;
            }
            model->setTool(kind);
            model->setPanel(styleMap(wanted));
        }
        if (changed)
            model->setTool(own);
    });
}

void Presenter::applyTool(AnnotationModel* model)
{
    if (model && !model->picture().isNull())
        busy([&] { model->setTool(pageTool()); });
}

void Presenter::makeCurrent(PresenterScreen& screen)
{
    if (screen.m_index == m_current) {
        takeStyles(screen.page());
    } else {
        // Fetched before m_current changes, while it is still the page being left; its styles are
        // taken, its editing finished and its selection dropped.
        AnnotationModel* previous = currentModel();
        takeStyles(previous);
        if (previous) {
            busy([previous] { previous->finishEditing(); });
            deselect(previous);
        }
        m_current = screen.m_index;
        emit currentChanged();
        emit boardsChanged();
        emit historyChanged();
    }
    pushStyles(screen.page());
    applyTool(screen.page());
}

void Presenter::setTool(int tool)
{
    // Choosing the same tool again does nothing, except with the laser on, when it leads back to
    // drawing.
    if (tool < -1 || tool > lastDrawingTool || (tool == m_tool && !m_laser))
        return;
    m_tool = tool;
    m_laser = false;
    applyTool(currentModel());
    emit toolChanged();
}

void Presenter::setLaser(bool on)
{
    if (on == m_laser)
        return;
    m_laser = on;
    if (AnnotationModel* model = currentModel()) {
        // Turning the laser on first ends unfinished work and drops the selection; turning it off
        // just sets the page's tool again.
        if (on) {
            settle(model);
            deselect(model);
        }
        applyTool(model);
    }
    emit toolChanged();
}

void Presenter::toggleBoard(int value)
{
    if (m_mode == Mode::Closed || (value != int(Board::White) && value != int(Board::Black)))
        return;
    // Must come before the current screen is read, as draw() may move to the one under the cursor.
    if (m_mode == Mode::Through)
        draw();
    PresenterScreen* screen = currentScreen();
    if (!screen)
        return;
    AnnotationModel* page = screen->page();
    takeStyles(page);
    settle(page);
    deselect(page);
    // With White shown, White again gives None and Black gives Black.
    const Board wanted = Board(value) == screen->m_board ? Board::None : Board(value);
    if (wanted != screen->m_board) {
        // One model serves both boards of a screen, so going from White to Black keeps what was
        // drawn. It is made on first use and lasts until close().
        if (wanted != Board::None && !screen->m_boardModel) {
            screen->m_boardModel = std::make_unique<AnnotationModel>();
            wire(screen->m_boardModel.get());
            startPage(*screen, *screen->m_boardModel);
        }
        screen->m_board = wanted;
        screen->m_pressing = false;
        emit screen->boardChanged();
    }
    // page() is asked again, as it may now be another model than the one settled above.
    pushStyles(screen->page());
    applyTool(screen->page());
    emit currentChanged();
    emit boardsChanged();
    emit historyChanged();
}

void Presenter::toggleToolbar()
{
    m_toolbarShown = !m_toolbarShown;
    emit toolbarShownChanged();
}

void Presenter::moveToUndoEnd(AnnotationModel* model)
{
    // Removes the model's older entry and any destroyed ones, so a model is listed once, the last
    // edited at the end: A, B becomes B, A after an edit of A.
    m_undoOrder.removeIf([model](const QPointer<AnnotationModel>& m) { return !m || m == model; });
    m_undoOrder.append(model);
}

void Presenter::recordEdit(AnnotationModel* model)
{
    // A new edit on any page ends redo for all of them.
    m_redoOrder.clear();
    moveToUndoEnd(model);
}

void Presenter::undo()
{
    if (m_mode == Mode::Closed)
        return;
    AnnotationModel* target = nullptr;
    // The list orders pages, not single steps. After edits A1, B1, A2 it holds B, A, so undo takes
    // back A2, then A1, and then B1. A page leaves the list once it has nothing more to undo.
    while (!m_undoOrder.isEmpty()) {
        AnnotationModel* model = m_undoOrder.last();
        if (model && model->canUndo()) {
            target = model;
            break;
        }
        m_undoOrder.removeLast();
    }
    if (target) {
        busy([target] { target->undo(); });
        // Several undos in a row on one page add it once; redo() stays on it while it can redo.
        if (m_redoOrder.isEmpty() || m_redoOrder.last() != target)
            m_redoOrder.append(target);
    } else if (AnnotationModel* model = currentModel(); model && model->canUndo()) {
        // The current page may have a step that wire() passed over and so never listed.
        busy([model] { model->undo(); });
    }
    emit historyChanged();
}

void Presenter::redo()
{
    if (m_mode == Mode::Closed)
        return;
    while (!m_redoOrder.isEmpty()) {
        AnnotationModel* model = m_redoOrder.last();
        if (model && model->canRedo()) {
            busy([model] { model->redo(); });
            // Puts the page back at the end, so the next undo reverses this redo.
            moveToUndoEnd(model);
            break;
        }
        m_redoOrder.removeLast();
    }
    emit historyChanged();
}

void Presenter::clear()
{
    AnnotationModel* model = currentModel();
    if (m_mode == Mode::Closed || !model || !model->hasItems())
        return;
    settle(model);
    // Not wrapped in busy(), so the deletion can be recorded as an edit like the user's own, and
    // undo() can find its page.
    model->selectAll();
    model->deleteSelection();
}

} // namespace qx::capture
