// What the recognition window sees of CaptureOcr: given text and codes, the
// word geometry's invokables, the window's requests and the translation.
#include "capture/ocr/capture_ocr.h"

#include "capture/ocr/code_reader.h"
#include "capture/util/capture_util.h"

#include <QVariant>

namespace qx::capture {

namespace {

constexpr int searchLimit = 256;
constexpr int translationLimit = 3000;
// No translation of a request cut to translationLimit is longer than this,
// and no note of the host's longer than noteLimit: a longer answer is taken
// as a failure, and a longer note as none, before anything lays them out.
constexpr int answerLimit = 10 * translationLimit;
constexpr int noteLimit = 500;

} // namespace

// Raising round_ makes readFinished() drop a full read still running. Geometry, picture, busy_ and
// the signal are left to the callers, which finish with changed() once their own content is set.
void CaptureOcr::startRound()
{
    heldPicture_ = QImage();
    ++round_;
    text_.clear();
    message_.clear();
    title_.clear();
    link_.clear();
    table_.clear();
    tableHtml_.clear();
}

void CaptureOcr::showText(const QString& text)
{
    closeTranslation();
    // No read follows given text, so a wish to translate after one ends here.
    translateAfterRead_ = false;
    startRound();
    geometry_ = {};
    setShownPicture(QImage());
    busy_ = false;
    text_ = text;
    emit changed();
}

void CaptureOcr::showCodes(const QStringList& codes, const QString& title, const QString& emptyMessage)
{
    closeTranslation();
    translateAfterRead_ = false;
    knownTranslation_.clear();
    startRound();
    geometry_ = {};
    setShownPicture(QImage());
    busy_ = false;
    title_ = title;
    text_ = codes.join(u'\n');
    message_ = codes.isEmpty() ? emptyMessage : QString();
    // A link is offered for a single code only; two codes become two lines of text without one.
    link_ = codes.size() == 1 ? codeLink(codes.first()) : QString();
    emit changed();
}

void CaptureOcr::setMergeLinesByDefault(bool on)
{
    if (on == mergeLinesByDefault_)
        return;
    mergeLinesByDefault_ = on;
    emit mergeLinesByDefaultChanged();
}

QString CaptureOcr::searchQuery(const QString& text)
{
    return shortTitle(text, searchLimit);
}

void CaptureOcr::wordsEdited(const QString& words)
{
    // text_ keeps the recognised words; only the geometry learns of the edit.
    geometry_.edited(words);
}

QVariantList CaptureOcr::selectionBoxes(int from, int to) const
{
    QVariantList boxes;
    for (const QRectF& box : geometry_.selectionBoxes(from, to))
        boxes.append(box);
    return boxes;
}

void CaptureOcr::copyTable()
{
    // readFinished() fills both forms together, so a non-empty table_ stands for both.
    if (!table_.isEmpty())
        emit copyTableRequested(table_, tableHtml_);
}

void CaptureOcr::search(const QString& text)
{
    const QString query = searchQuery(text);
    // Nothing is sent when the shortened text is empty.
    if (!query.isEmpty())
        emit searchRequested(query);
}

void CaptureOcr::webSearch(const QString& text)
{
    const QString query = searchQuery(text);
    if (!query.isEmpty())
        emit webSearchRequested(query);
}

QString CaptureOcr::mergeLines(const QString& text) const
{
    // The qualified name reaches the free function; a plain mergeLines would find this method and
    // call itself without end.
    return capture::mergeLines(text);
}

void CaptureOcr::translate(const QString& text)
{
    const QString cut = mergeLinesLimited(text, translationLimit);
    if (!cut.isEmpty())
        startTranslation(cut);
}

void CaptureOcr::startTranslation(const QString& cut)
{
    // The state and the new ticket are in place before the request goes out, so a host that
    // answers from within the signal is already accepted by translationFinished().
    translating_ = true;
    translation_.clear();
    translationNote_.clear();
    translationNeeds_.clear();
    emit translationChanged();
    emit translateRequested(cut, ++translationTicket_);
}

void CaptureOcr::closeTranslation()
{
    // Raised even when there is nothing to clear, so that no earlier request can still deliver.
    // The early return only spares the signal.
    ++translationTicket_;
    if (!translating_ && translation_.isEmpty() && translationNote_.isEmpty())
        return;
    translating_ = false;
    translation_.clear();
    translationNote_.clear();
    translationNeeds_.clear();
    emit translationChanged();
}

void CaptureOcr::translationFinished(int ticket, int kind, const QString& text)
{
    // The request was replaced or closed, or has had its answer already.
    if (ticket != translationTicket_ || !translating_)
        return;
    translating_ = false;
    QString trimmed = text.trimmed();
    // Measured after trimming. A translation of 30001 characters turns into a failure without
    // details; an overlong note of another kind keeps its kind and falls back to the built-in
    // wording.
    if (trimmed.size() > (kind == 0 ? answerLimit : noteLimit)) {
        trimmed.clear();
        kind = kind == 0 ? 1 : kind;
    }
    switch (kind) {
    case 0:
        translation_ = trimmed;
        break;
    case 1:
        translationNote_ = trimmed.isEmpty() ? tr("翻译失败。") : tr("翻译失败：%1").arg(trimmed);
        break;
    case 2:
        translationNote_ = trimmed.isEmpty() ? tr("还没有设置翻译服务，设置好后再点“翻译”。")
                                             : tr("%1。设置好后再点“翻译”。").arg(trimmed);
        // A fixed keyword beside the translated note, so the window can tell the cases apart
        // without reading the text.
        translationNeeds_ = QStringLiteral("service");
        break;
    // This kind and the next ignore the host's text and use their own wording.
    case 3:
        translationNote_ = tr("需要插件库里的“翻译”插件，装好后再点“翻译”。");
        translationNeeds_ = QStringLiteral("plugin");
        break;
    case 4:
        translationNote_ = tr("翻译插件关着，打开后再点“翻译”。");
        translationNeeds_ = QStringLiteral("on");
        break;
    // An unknown kind just ends the waiting, with neither translation nor note.
    default:
        break;
    }
    emit translationChanged();
}

} // namespace qx::capture
