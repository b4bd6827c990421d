// Translating a pinned picture in place: its text is read, translated by the
// host block by block and painted over the picture, with the recognition
// window as the fallback.
#include "capture/ocr/translation_overlay.h"
#include "capture/pins/pin_manager.h"
#include "capture/shell/capture_app.h"
#include "capture/shell/capture_app_ocr.h"
#include "capture/shell/protocol.h"

#include <QtCore/QJsonObject>
#include <QtGui/QGuiApplication>
#include <QtGui/QKeySequence>

#include <optional>

namespace qx::captureplugin {

namespace {

// Each block costs a host request of its own, and the requests run one after another, so a picture
// with more blocks than this goes to the recognition window instead.
constexpr int mostBlocksOneByOne = 24;

// The host's translation when it answered "ok" with no more than a
// translation of the request could hold; otherwise none, before it is split
// or laid out.
std::optional<QString> translationAnswer(const QJsonValue& result)
{
    // A result that is no object becomes an empty one. Its missing state then reads as an empty
    // string and fails the check below, so malformed answers need no branch of their own.
    const QJsonObject answer = result.isObject() ? result.toObject() : QJsonObject();
    if (answer.value(QStringLiteral("state")).toString() != u"ok")
        return std::nullopt;
    QString text = answer.value(QStringLiteral("text")).toString();
    if (text.size() > capture::CaptureOcr::mostAnswerChars)
        return std::nullopt;
    return text;
}

} // namespace

// One translation run, shared by the callbacks that carry it on. The picture, scale and rectangle
// are kept here so that the recognition window can still be filled after the pin has closed.
struct CaptureOcrShell::PinTranslation {
    int ticket = 0;
    capture::PinWindow* pin = nullptr; // compared only, while the manager holds it
    // The pin's revision when its picture was taken; a different one later means the answer
    // belongs to an older picture.
    int revision = 0;
    bool closePinOnFallback = false;
    QImage picture;
    double scale = 1.0;
    QRect rect;
    QList<capture::TranslationBlock> blocks;
};

// Starts a chain of callbacks: the scan hands its lines to translatePinLines, which asks the host,
// and the run ends in paintPinTranslation or translationFallback. Each reply first compares the
// job's ticket with the newest one, so a second call silences the first.
void CaptureOcrShell::translatePin(capture::PinWindow* pin, bool closePinOnFallback)
{
    if (!pin)
        return;
    auto job = std::make_shared<PinTranslation>();
    job->picture = pin->flatPicture();
    job->scale = pin->dpi() / 96.0;
    job->rect = pin->pictureRect();
    if (job->picture.isNull())
        return;
    if (!capture::CaptureOcr::recognitionAvailable()) {
        showOcrPanel(job->picture, job->scale, job->rect, nullptr, true, QString());
        return;
    }
    pin->showHint(CaptureApp::tr("正在翻译…"), true);
    job->ticket = ++translateTicket_;
    job->pin = pin;
    job->revision = pin->revision();
    job->closePinOnFallback = closePinOnFallback;
    if (translateCancel_)
        translateCancel_->store(true);
    // Every run gets a fresh flag. Resetting the old one would also clear it for the earlier scan,
    // which still shares it.
    translateCancel_ = std::make_shared<std::atomic_bool>(false);
    QPointer<CaptureOcrShell> self(this);
    captureOcr().scanPin(
        job->picture, job->scale,
        [self, job](const QList<capture::RedactLine>& lines, const QString&) {
            if (self && self->translationCurrent(*job))
                self->translatePinLines(job, lines);
        },
        translateCancel_);
}

bool CaptureOcrShell::translationCurrent(const PinTranslation& job) const
{
    return job.ticket == translateTicket_;
}

capture::PinWindow* CaptureOcrShell::translatedPin(const PinTranslation& job)
{
    capture::PinManager& pins = app_.pins();
    // The pointer may outlive its pin, so the manager has to confirm it before revision() is
    // called through it.
    return pins.contains(job.pin) && job.pin->revision() == job.revision ? job.pin : nullptr;
}

void CaptureOcrShell::translatePinLines(
    const std::shared_ptr<PinTranslation>& job, const QList<capture::RedactLine>& lines)
{
    job->blocks = capture::translationBlocks(lines);
    QStringList texts;
    for (const capture::TranslationBlock& block : std::as_const(job->blocks))
        texts.append(block.text);
    if (job->blocks.isEmpty()) {
        if (capture::PinWindow* pin = translatedPin(*job))
            pin->showHint(CaptureApp::tr("没有找到文字"), false);
        return;
    }
    // One block goes out per line so that the answer can be matched by position: three blocks A, B
    // and C are sent as "A\nB\nC" and should come back as three lines.
    const QString joined = texts.join(QLatin1Char('\n'));
    if (joined.size() > capture::CaptureOcr::mostTranslatedChars) {
        translationFallback(*job);
        return;
    }
    QPointer<CaptureOcrShell> self(this);
    protocol_.tool(QStringLiteral("translate_text"), {{QStringLiteral("text"), joined}},
        [self, job](const QJsonValue& result, const QString&) {
            if (!self || !self->translationCurrent(*job))
                return;
            const std::optional<QString> answer = translationAnswer(result);
            if (!answer) {
                self->translationFallback(*job);
                return;
            }
            // Blank lines are dropped before counting. With 5 blocks, 5 remaining lines are
            // painted, while 4 lead to one request per block; with 25 blocks and 24 lines the
            // recognition window takes over.
            const QStringList lines = answer->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
            if (lines.size() == job->blocks.size())
                self->paintPinTranslation(*job, lines);
            else if (job->blocks.size() <= mostBlocksOneByOne)
                self->translateBlocksOneByOne(job);
            else
                self->translationFallback(*job);
        });
}

void CaptureOcrShell::translateBlocksOneByOne(const std::shared_ptr<PinTranslation>& job)
{
    // The number of answers is also the index of the next block: after two replies, block 2 is
    // sent, and when the sizes match the result is painted.
    auto answers = std::make_shared<QStringList>();
    auto step = std::make_shared<std::function<void()>>();
    QPointer<CaptureOcrShell> self(this);
    // The step holds itself only through the weak pointer its replies carry,
    // so the chain is released once it ends.
    *step = [self, job, answers, weak = std::weak_ptr<std::function<void()>>(step)] {
        if (!self || !self->translationCurrent(*job))
            return;
        if (answers->size() == job->blocks.size()) {
            self->paintPinTranslation(*job, *answers);
            return;
        }
        // The pending reply holds this strong pointer. The local one in the enclosing method is
        // gone by the time the reply arrives, and without this one the chain would end after the
        // first block.
        const std::shared_ptr<std::function<void()>> next = weak.lock();
        self->protocol_.tool(QStringLiteral("translate_text"),
            {{QStringLiteral("text"), job->blocks[answers->size()].text}},
            [answers, next](const QJsonValue& result, const QString&) {
                // A failed answer is stored as an empty string, because skipping it would shift
                // later answers onto the wrong blocks and ask for the same block again. Folding
                // white space keeps each answer on one line.
                answers->append(translationAnswer(result).value_or(QString()).simplified());
                if (next)
                    (*next)();
            });
    };
    (*step)();
}

void CaptureOcrShell::paintPinTranslation(const PinTranslation& job, const QStringList& lines)
{
    capture::PinWindow* pin = translatedPin(job);
    // The pin was closed or shows another picture by now, so the finished translation is dropped.
    if (!pin)
        return;
    app_.loadFonts();
    const QImage translated = capture::paintTranslation(job.picture, job.blocks, lines, QGuiApplication::font());
    // The revision goes along with the picture, and the hint about switching to the original is
    // shown only when the pin took the translation.
    if (pin->setTranslated(translated, lines.join(QLatin1Char('\n')), job.revision)) {
        const QKeyCombination key = app_.settings().options.keys[int(capture::KeyAction::PinOcr)];
        const QString keyText
            = capture::CaptureKeys::isNone(key) ? QString() : QKeySequence(key).toString(QKeySequence::NativeText);
        pin->showHint(keyText.isEmpty() ? CaptureApp::tr("Tab 看原文")
                                        : CaptureApp::tr("Tab 看原文 · %1 原文和译文").arg(keyText),
            false);
    }
    if (touchIdle_)
        touchIdle_();
}

void CaptureOcrShell::translationFallback(const PinTranslation& job)
{
    // A pin that has closed or changed is left alone, but the recognition window opens either way,
    // from the job's own copy of the picture. A pin that stays open gets an empty hint in place of
    // the progress one.
    if (capture::PinWindow* pin = translatedPin(job)) {
        if (job.closePinOnFallback)
            pin->close();
        else
            pin->showHint(QString(), false);
    }
    showOcrPanel(job.picture, job.scale, job.rect, nullptr, true, QString());
}

} // namespace qx::captureplugin
