// A window of another program with known controls, for the accessibility
// probe: argv[1] "x,y,w,h" of the window, argv[2] "x,y,w,h" of a button in
// it. Prints the window id once it is shown; runs until stdin closes.

#include "tests/support/accessible_program_run.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

#include <cstdio>

namespace {

QRect parse(const char* text)
{
    int x = 0, y = 0, w = 0, h = 0;
    std::sscanf(text, "%d,%d,%d,%d", &x, &y, &w, &h);
    return QRect(x, y, w, h);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 2;
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("controls"));
    window.setGeometry(parse(argv[1]));
    // Flat and without a label, the button leaves no trace in the picture:
    // only the accessibility tree knows where it is.
    auto* button = new QPushButton(&window);
    button->setAccessibleName(QStringLiteral("Press"));
    button->setFlat(true);
    button->setGeometry(parse(argv[2]));
    return qx::testsupport::runShown(app, window);
}
