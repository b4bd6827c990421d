#pragma once

#include "capture/ocr/redact_line.h"
#include "capture/ocr/redact_scan.h"
#include "capture/ocr/table.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace qx::capture {

namespace ocr {

// A line of a full read with where its first character stands in the full text.
struct PlacedLine {
    int offset = 0;
    RedactLine line;
};

} // namespace ocr

class OcrWorker;

// The capture plug-in's text-recognition controller: one worker thread runs
// every recognition job on one lazily loaded engine; results come back on
// the GUI thread. All operations are called on the GUI thread.
class CaptureOcr : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString message READ message NOTIFY changed)
    Q_PROPERTY(int round READ round NOTIFY changed)
    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    Q_PROPERTY(QString table READ table NOTIFY changed)
    Q_PROPERTY(bool needsPackage READ needsPackage NOTIFY changed)
    Q_PROPERTY(QImage picture READ picture NOTIFY pictureChanged)

public:
    struct TableResult {
        QString text; // the recognised lines joined with "\n"
        QString tableText; // empty without a table
        QString tableHtml; // empty without a table
        int rows = 0;
        int columns = 0; // cells of the first row
        QString error; // empty on success
    };
    using TableCallback = std::function<void(const TableResult&)>;
    using TextCallback = std::function<void(const QString& text, const QString& error)>;
    using RegionCallback = std::function<void(const RedactScan&)>;
    // The lines of a pinned picture, with the error text when recognition failed.
    using PinCallback = std::function<void(const QList<RedactLine>& lines, const QString& error)>;
    using CancelFlag = std::shared_ptr<const std::atomic_bool>;

    // `idleTime` is how long the engine stays loaded without a job.
    explicit CaptureOcr(QObject* parent = nullptr, std::chrono::milliseconds idleTime = std::chrono::seconds(30));
    ~CaptureOcr() override;
    CaptureOcr(const CaptureOcr&) = delete;
    CaptureOcr& operator=(const CaptureOcr&) = delete;

    static bool recognitionAvailable();
    // The folder the shell set at start-up, else the application's own folder.
    static QString programFolder();
    static void setProgramFolder(const QString& folder);

    void read(const QImage& picture, double scale, bool translateAfter, const QString& knownTranslation);
    void readTableQuick(const QImage& picture, double scale, TableCallback callback);
    void readTextQuick(const QImage& picture, double scale, TextCallback callback);
    void scanForRedaction(const QImage& picture, const QRect& rect, double scale, RegionCallback callback);
    void cancelRegionScan();
    void scanPin(const QImage& picture, double scale, PinCallback callback, CancelFlag cancel);
    void retryAfterInstall();
    void dropPicture();

    bool busy() const { return busy_; }
    QString text() const { return text_; }
    QString message() const { return message_; }
    int round() const { return round_; }
    QString title() const { return title_; }
    QString link() const { return link_; }
    QString table() const { return table_; }
    QString tableHtml() const { return tableHtml_; }
    bool needsPackage() const { return !heldPicture_.isNull(); }
    QImage picture() const { return picture_; }
    // The line records of the last full read, placed in its text.
    const QList<ocr::PlacedLine>& placedLines() const { return placed_; }

signals:
    void changed();
    void pictureChanged();
    void modelUnloaded();

private:
    friend class OcrWorker;
    void readFinished(int ticket, const QString& text, const ocr::Table& table, const QString& error,
        const QList<ocr::PlacedLine>& placed);
    void tableReadFinished(int ticket, const TableResult& result);
    void textReadFinished(int ticket, const QString& text, const QString& error);
    void regionScanFinished(int ticket, const RedactScan& scan);
    void pinScanFinished(int id, const QList<RedactLine>& lines, const QString& error);
    void setShownPicture(const QImage& picture);
    // Queues a quick read; the error text when it cannot run.
    QString queueQuick(int ticket, const QImage& picture, double scale, bool table);

    std::unique_ptr<OcrWorker> worker_;

    bool busy_ = false;
    QString text_, message_, title_, link_, table_, tableHtml_;
    int round_ = 0;
    QImage picture_;
    QList<ocr::PlacedLine> placed_;

    QImage heldPicture_;
    double heldScale_ = 1.0;
    bool translateAfterRead_ = false;
    QString knownTranslation_;

    int quickTicket_ = 0;
    TableCallback tableCallback_;
    TextCallback textCallback_;
    int regionTicket_ = 0;
    RegionCallback regionCallback_;
    struct PinWaiter {
        PinCallback callback;
        CancelFlag cancel;
    };
    int pinCounter_ = 0;
    QHash<int, PinWaiter> pinWaiters_;
};

} // namespace qx::capture
