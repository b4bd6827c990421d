#pragma once

#include "capture/ocr/capture_ocr.h"
#include "capture/screen/capture.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QRect>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtGui/QImage>

#include <atomic>
#include <functional>
#include <memory>

class QQuickWindow;

namespace qx {
class WindowFrame;
}

namespace qx::capture {
class PinWindow;
}

namespace qx::captureplugin {

class CaptureApp;
class ComponentsWatch;
class OcrBubbleWatch;
class Protocol;

// The folder the recognition runtime is taken from: the host's folder when it
// holds the recognition files, else the plug-in's own folder, where the
// set-up installs them here. Text and formula recognition both use it.
QString recognitionFolder(const QString& hostFolder);

// The shell's side of text recognition: the one CaptureOcr, the recognition
// window beside a capture, the quick reads with their bubble and the
// translation through the host. GUI thread.
class CaptureOcrShell : public QObject {
    Q_OBJECT
public:
    // The step after a quick text read.
    enum class OcrThen { Search = 0, Web = 1, Copy = 2 };

    CaptureOcrShell(CaptureApp& app, Protocol& protocol, ComponentsWatch& componentsWatch,
        std::function<void()> touchIdle, QObject* parent = nullptr);
    ~CaptureOcrShell() override;

    capture::CaptureOcr& captureOcr();
    // Drops the pending area scan of one-click redaction, when recognition was made.
    void cancelRegionScan();
    void showOcrPanel(const QImage& picture, double scale, const QRect& rect, const QStringList* codes, bool translate,
        const QString& knownTranslation);
    void closeOcrPanel(bool dispose);

    void readScreenText(const QImage& picture, double scale, const QRect& rect);
    void readScreenTable(const QImage& picture, double scale, const QRect& rect);
    void captureOcrThen(const QImage& picture, double scale, const QRect& rect, OcrThen then);
    void showOcrBubble(const QString& phase, const QString& words, const QString& detail);
    bool dismissOcrBubble();
    // The bubble's edit button.
    Q_INVOKABLE void editOcrText(const QString& words);

    // Reads the pin's text, has the host translate it and paints it over the
    // pin (capture_app_ocr_pin.cpp); the recognition window translates when
    // that cannot be done, closing the pin first when asked.
    void translatePin(capture::PinWindow* pin, bool closePinOnFallback);

    // The capture's recognition hooks; after the other hooks are filled.
    void fillCallbacks(capture::Capture::Callbacks& callbacks);

    QQuickWindow* panelWindow() const { return panel_; }
    QQuickWindow* bubbleWindow() const { return bubble_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void keepPictureChoice();
    void syncBubbleWatch();

private:
    void connectController();
    void panelTranslate(const QString& text, int ticket);
    void translationSetup();
    void componentsChanged();
    void placeBubble();
    void textRead(const QString& text, const QString& error, OcrThen then);
    void tableRead(const capture::CaptureOcr::TableResult& result);
    bool mergeOn() const;
    struct PinTranslation;
    bool translationCurrent(const PinTranslation& job) const;
    // The pin while it still shows the picture that was read.
    capture::PinWindow* translatedPin(const PinTranslation& job);
    void translatePinLines(const std::shared_ptr<PinTranslation>& job, const QList<capture::RedactLine>& lines);
    void translateBlocksOneByOne(const std::shared_ptr<PinTranslation>& job);
    void paintPinTranslation(const PinTranslation& job, const QStringList& lines);
    void translationFallback(const PinTranslation& job);

    CaptureApp& app_;
    Protocol& protocol_;
    std::function<void()> touchIdle_;

    std::unique_ptr<capture::CaptureOcr> ocr_;
    std::unique_ptr<WindowFrame> panelFrame_;
    QPointer<QQuickWindow> panel_;
    QRect panelRect_;
    QPoint panelPos_;
    bool panelReplace_ = false;
    bool hiddenForSetup_ = false;
    int ocrTicket_ = 0;
    int translateTicket_ = 0;
    std::shared_ptr<std::atomic_bool> translateCancel_;

    QRect bubbleRect_;
    QImage bubblePicture_;
    double bubbleScale_ = 1.0;
    bool bubbleMoved_ = false;
    bool bubblePlacing_ = false;
    std::unique_ptr<WindowFrame> bubbleFrame_;
    QPointer<QQuickWindow> bubble_;
    OcrBubbleWatch* watch_ = nullptr;
};

} // namespace qx::captureplugin
