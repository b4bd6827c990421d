// Runs the recording worker the way the launcher's worker mode does: a Qt
// application named "QuilletCaptureWorker" around workerMain.
#include "capture/recording/worker_process.h"

#include <QGuiApplication>

int main(int argc, char** argv)
{
    int count = 1;
    char name[] = "QuilletCaptureWorker";
    char* arguments[] = {name, nullptr};
    (void)argc;
    (void)argv;
    QGuiApplication app(count, arguments);
    return qx::capture::recording::workerMain();
}
