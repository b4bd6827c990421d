// A program that takes a file dropped on its window, as another program on
// the desktop would, and writes the file's full path into the file named by
// its first argument. Its window covers the rectangle "x,y,w,h" of the second.

#include <QtCore/QFile>
#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtGui/QDropEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtGui/QRasterWindow>

namespace {

class DropWindow : public QRasterWindow {
public:
    explicit DropWindow(QString log)
        : log_(std::move(log))
    {
    }

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            static_cast<QDropEvent*>(event)->acceptProposedAction();
            return true;
        }
        if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            const QList<QUrl> urls = drop->mimeData()->urls();
            QFile file(log_);
            if (!urls.isEmpty() && file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(urls.first().toLocalFile().toUtf8());
            drop->acceptProposedAction();
            return true;
        }
        return QRasterWindow::event(event);
    }
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(QRect(QPoint(), size()), QColor(90, 140, 90)); }

private:
    QString log_;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3)
        return 2;
    const QStringList area = QString::fromLocal8Bit(argv[2]).split(QLatin1Char(','));
    if (area.size() != 4)
        return 2;
    DropWindow window(QString::fromLocal8Bit(argv[1]));
    window.setFlags(Qt::FramelessWindowHint);
    window.setGeometry(area[0].toInt(), area[1].toInt(), area[2].toInt(), area[3].toInt());
    window.show();
    return app.exec();
}
