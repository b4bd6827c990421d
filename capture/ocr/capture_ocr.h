#pragma once

#include "capture/contracts/redact_line.h"
#include "capture/contracts/redact_scan.h"
#include "capture/ocr/result_geometry.h"
#include "capture/ocr/table.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

namespace qx::capture {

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
    Q_PROPERTY(bool mergeLinesByDefault READ mergeLinesByDefault NOTIFY mergeLinesByDefaultChanged)
    Q_PROPERTY(QImage picture READ picture NOTIFY pictureChanged)
    Q_PROPERTY(QSize pictureSize READ pictureSize NOTIFY pictureChanged)
    Q_PROPERTY(bool placed READ placed NOTIFY changed)
    Q_PROPERTY(bool translating READ translating NOTIFY translationChanged)
    Q_PROPERTY(QString translation READ translation NOTIFY translationChanged)
    Q_PROPERTY(QString translationNote READ translationNote NOTIFY translationChanged)
    Q_PROPERTY(QString translationNeeds READ translationNeeds NOTIFY translationChanged)
    Q_PROPERTY(bool translationShown READ translationShown NOTIFY translationChanged)

public:
    // A translation request holds at most mostTranslatedChars; no translation
    // of one is longer than mostAnswerChars, nor a note of the host's longer
    // than mostNoteChars: a longer answer is a failed one, a longer note none.
    static constexpr int mostTranslatedChars = 3000;
    static constexpr int mostAnswerChars = 10 * mostTranslatedChars;
    static constexpr int mostNoteChars = 500;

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
    // Forgets the picture held while the package is missing.
    void forgetHeldPicture();

    // Given text with no picture.
    void showText(const QString& text);
    // Decoded QR-code texts; `emptyMessage` stands in for none.
    void showCodes(const QStringList& codes, const QString& title, const QString& emptyMessage);
    // The host's answer to translateRequested: kind 0 translated, 1 failed,
    // 2 no service, 3 plug-in missing, 4 plug-in off.
    void translationFinished(int ticket, int kind, const QString& text);
    void setMergeLinesByDefault(bool on);
    // The text as search and webSearch send it.
    static QString searchQuery(const QString& text);

    Q_INVOKABLE void setupRecognition() { emit setupRequested(); }
    Q_INVOKABLE void chooseLanguage() { emit languageRequested(); }
    Q_INVOKABLE void wordsEdited(const QString& words);
    Q_INVOKABLE QVariantList selectionBoxes(int from, int to) const;
    Q_INVOKABLE int positionAt(QPointF point) const { return geometry_.positionAt(point); }
    Q_INVOKABLE bool wordsAt(QPointF point, double padding) const { return geometry_.wordsAt(point, padding); }
    Q_INVOKABLE void copyAll(const QString& text) { emit copyRequested(text); }
    Q_INVOKABLE void copyTable();
    Q_INVOKABLE void search(const QString& text);
    Q_INVOKABLE void webSearch(const QString& text);
    Q_INVOKABLE void translate(const QString& text);
    Q_INVOKABLE void setupTranslation() { emit translationSetupRequested(); }
    Q_INVOKABLE void closeTranslation();
    Q_INVOKABLE QString mergeLines(const QString& text) const;
    Q_INVOKABLE void close() { emit closeRequested(); }
    Q_INVOKABLE void openLink(const QString& url) { emit openLinkRequested(url); }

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
    QSize pictureSize() const { return picture_.size(); }
    bool mergeLinesByDefault() const { return mergeLinesByDefault_; }
    bool placed() const { return !geometry_.isEmpty(); }
    bool translating() const { return translating_; }
    QString translation() const { return translation_; }
    QString translationNote() const { return translationNote_; }
    QString translationNeeds() const { return translationNeeds_; }
    bool translationShown() const { return translating_ || !translation_.isEmpty() || !translationNote_.isEmpty(); }
    // Where the words of the last full read stand on its picture.
    const ocr::Result& geometry() const { return geometry_; }

signals:
    void changed();
    void mergeLinesByDefaultChanged();
    void pictureChanged();
    void modelUnloaded();
    void copyRequested(const QString& text);
    void copyTableRequested(const QString& text, const QString& html);
    void searchRequested(const QString& query);
    void webSearchRequested(const QString& query);
    void translationChanged();
    void translateRequested(const QString& text, int ticket);
    void translationSetupRequested();
    void closeRequested();
    void openLinkRequested(const QString& url);
    void setupRequested();
    void languageRequested();

private:
    friend class OcrWorker;
    void readFinished(int ticket, const QString& text, const ocr::Table& table, const QString& error,
        const QList<ocr::PlacedLine>& placed);
    void tableReadFinished(int ticket, const TableResult& result);
    void textReadFinished(int ticket, const QString& text, const QString& error);
    void regionScanFinished(int ticket, const RedactScan& scan);
    void pinScanFinished(int id, const QList<RedactLine>& lines, const QString& error);
    void setShownPicture(const QImage& picture);
    // Starts a translation of text already cut to its limit.
    void startTranslation(const QString& cut);
    // Clears what the words show before new content; a new round starts.
    void startRound();
    // Queues a quick read; the error text when it cannot run.
    QString queueQuick(int ticket, const QImage& picture, double scale, bool table);

    std::unique_ptr<OcrWorker> worker_;

    bool busy_ = false;
    QString text_, message_, title_, link_, table_, tableHtml_;
    int round_ = 0;
    QImage picture_;
    ocr::Result geometry_;
    bool mergeLinesByDefault_ = false;

    bool translating_ = false;
    QString translation_, translationNote_, translationNeeds_;
    int translationTicket_ = 0;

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
