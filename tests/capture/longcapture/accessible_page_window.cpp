// A program of another process that shows a synthetic page in a scroll
// area the wheel does not turn: only its scroll bar, through the
// accessibility bus, moves it. argv: "area" (a scroll area holding the page
// as a widget) or "painted" (a scroll area that paints the page itself, so
// the tree shows no content), x, y, page rows, the scroll bar's single step.
// Prints the window id once it is shown; runs until stdin closes.

#include "tests/capture/longcapture/synthetic_page.h"
#include "tests/support/accessible_program_run.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdlib>
#include <cstring>

namespace {

class PaintedPage : public QAbstractScrollArea {
public:
    PaintedPage(QImage page, QWidget* parent)
        : QAbstractScrollArea(parent)
        , page_(std::move(page))
    {
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(viewport());
        painter.drawImage(0, 0, page_, 0, verticalScrollBar()->value(), SyntheticPage::width, viewport()->height());
    }

private:
    QImage page_;
};

class NoWheel : public QObject {
protected:
    bool eventFilter(QObject*, QEvent* event) override { return event->type() == QEvent::Wheel; }
};

QLabel* still(const QImage& picture, QWidget* parent, int y)
{
    auto* label = new QLabel(parent);
    label->setPixmap(QPixmap::fromImage(picture));
    label->setGeometry(0, y, picture.width(), picture.height());
    return label;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6)
        return 2;
    const bool painted = std::strcmp(argv[1], "painted") == 0;
    const int x = std::atoi(argv[2]), y = std::atoi(argv[3]), rows = std::atoi(argv[4]), step = std::atoi(argv[5]);
    QApplication app(argc, argv);
    NoWheel noWheel;
    app.installEventFilter(&noWheel);

    const SyntheticPage synthetic(rows);
    const QImage whole = synthetic.expected(0, rows - SyntheticPage::contentRows);
    const QImage page = whole.copy(0, SyntheticPage::header, SyntheticPage::width, rows);

    QWidget window;
    window.setWindowTitle(QStringLiteral("page"));
    still(whole.copy(0, 0, SyntheticPage::width, SyntheticPage::header), &window, 0);
    still(whole.copy(0, whole.height() - SyntheticPage::footer, SyntheticPage::width, SyntheticPage::footer), &window,
        SyntheticPage::viewHeight - SyntheticPage::footer);
    QAbstractScrollArea* area = nullptr;
    if (painted) {
        area = new PaintedPage(page, &window);
    } else {
        auto* holder = new QScrollArea(&window);
        auto* content = new QLabel;
        content->setPixmap(QPixmap::fromImage(page));
        content->resize(page.size());
        holder->setWidget(content);
        area = holder;
    }
    area->setFrameShape(QFrame::NoFrame);
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    const int bar = area->verticalScrollBar()->sizeHint().width();
    area->setGeometry(0, SyntheticPage::header, SyntheticPage::width + bar, SyntheticPage::contentRows);
    if (painted) {
        area->verticalScrollBar()->setRange(0, rows - SyntheticPage::contentRows);
        area->verticalScrollBar()->setPageStep(SyntheticPage::contentRows);
    }
    area->verticalScrollBar()->setSingleStep(step);
    window.setFixedSize(SyntheticPage::width + bar, SyntheticPage::viewHeight);
    window.move(x, y);
    return qx::testsupport::runShown(app, window);
}
