// Owns the clipboard for the tests: each argument FORMAT=FILE offers the
// file's bytes under that format. Prints "ready" once it owns the clipboard
// and keeps serving it until its standard input closes.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char** argv)
{
    QGuiApplication application(argc, argv);
    auto* data = new QMimeData;
    for (const QString& argument : application.arguments().mid(1)) {
        const qsizetype split = argument.indexOf(QLatin1Char('='));
        QFile file(argument.mid(split + 1));
        if (split < 1 || !file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "clipboard owner: cannot read %s\n", qPrintable(argument));
            return 2;
        }
        data->setData(argument.left(split), file.readAll());
    }
    QGuiApplication::clipboard()->setMimeData(data);
    std::printf("ready\n");
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QGuiApplication::quit();
    });
    return application.exec();
}
