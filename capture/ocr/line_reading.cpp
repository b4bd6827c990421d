#include "capture/ocr/line_reading.h"

#include "capture/ocr/engine.h"
#include "capture/ocr/ink.h"
#include "capture/ocr/right_to_left.h"

#include "qx/platform/thread_priority.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <thread>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace qx::capture::ocr {

namespace {

constexpr int inputHeight = ReaderInput::height;
// The model's usual input width. Pieces shorter than twice their height (one
// to three characters) are read padded to it: without that room the model
// loses or changes lone characters. Longer pieces are read at their own width
// (padding is work the model does for nothing, and looking across it can cost
// a word gap), rounded up to a whole output step.
constexpr int leastWidth = 320;
constexpr double leastOwnWidthAspect = 2.0;
constexpr int columnsPerStep = 8;
constexpr int widestPieceFactor = 250;
// The value the space needs at a blank step to make a word gap: inside words
// it stays under 0.02 where it comes next to the blank at all, at gaps the
// model misses it mostly lies between 0.05 and 0.5.
constexpr float leastSpace = 0.05f;

bool closingMark(QChar c)
{
    return std::u16string_view(u"、。，：；！？").find(c.unicode()) != std::u16string_view::npos;
}

// Whether a space is drawn between a full-width closing mark (。，、：；！？)
// and the Latin character after it. The mark's box holds a blank of its own,
// after which the model's space is no guide (in either form it misses drawn
// spaces and reads spaces where none is drawn, and its value there differs
// between the forms); a drawn space leaves a blank run between the two
// characters' middles of at least 0.7 of the line's ink height. The picture
// is measured when a piece first asks.
class MarkGaps {
public:
    MarkGaps(const QImage& picture, double pixelsPerStep)
        : picture_(picture)
        , pixelsPerStep_(pixelsPerStep)
    {
    }

    // The characters' middles in output steps.
    bool spaced(double fromStep, double toStep)
    {
        if (blank_.empty())
            measure();
        const int from = std::max(0, int((fromStep + 0.5) * pixelsPerStep_));
        const int to = std::min(int(blank_.size()) - 1, int((toStep + 0.5) * pixelsPerStep_));
        int run = 0, longest = 0;
        for (int x = from; x <= to; ++x) {
            run = blank_[x] ? run + 1 : 0;
            longest = std::max(longest, run);
        }
        return inkHeight_ > 0 && longest * 10 >= inkHeight_ * 7;
    }

private:
    void measure()
    {
        const QImage rgb = picture_.convertToFormat(QImage::Format_RGB888);
        const Ink ink(rgb, rgb.rect());
        int top = -1, bottom = -1;
        for (int y = 0; y < rgb.height(); ++y) {
            if (ink.inRow(y, 0, rgb.width()) > 1) {
                top = top < 0 ? y : top;
                bottom = y;
            }
        }
        inkHeight_ = top < 0 ? 0 : bottom - top + 1;
        blank_.resize(size_t(std::max(1, rgb.width())));
        for (int x = 0; x < rgb.width(); ++x)
            blank_[x] = ink.inColumn(x, 0, rgb.height()) == 0;
    }

    const QImage& picture_;
    const double pixelsPerStep_;
    std::vector<bool> blank_; // by column
    int inkHeight_ = 0;
};

// How near an 8-bit reading of a piece came to another text: the smallest
// margin between the best and the second class at a step where the second
// would have changed the characters, and how near the space came to its
// threshold at a word gap. The 8-bit form only approximates the float one, so
// where its decision is that close the float form reads the piece again.
// The margin's limit caught every piece the forms read differently on the
// screens it was measured on, where about three pieces in ten come out
// close. The space's covers how far apart the forms put the space at blank
// steps near its threshold there: e^0.3 at the median, e^0.8 at one step in
// ten, e^1.5 at the most; such a gap mostly comes with a close margin too.
//
// A piece shorter than 2.5 times its height (one to three characters: padded
// to the model's usual width below twice its height, 15 output steps at most
// above) is read in float alone: there the model sees little of a line, and
// the forms' scores lie far apart more often than the limits allow. On the
// even half of fresh screens every piece the forms read apart despite the
// limits was one (2KB against 2 KB, 时区 against 区, Ifthe against If the:
// margins of 0.76 to 0.90 in 8 bits where the float form's were 0.17 to
// 0.71); such pieces are 28 % of all and 14 % of the model's columns.
constexpr double leastEightBitAspect = 2.5;

struct Closeness {
    static constexpr float closeMargin = 0.72f;
    static constexpr float closeSpace = 1.5f;
    float margin = 1.0f;
    float space = closeSpace; // |log(value / leastSpace)| at the nearest gap decision
    void noteSpace(float value) { space = std::min(space, std::abs(std::log(value / leastSpace))); }
    bool close() const { return margin < closeMargin || space < closeSpace; }
};

// The labels steps t − 1, t, t + 1 collapse to (repeats merged, blanks
// dropped), with class `at` at step t; the neighbours' runs outside the
// window are the same either way.
std::array<int64_t, 3> collapsed(int64_t before, int64_t at, int64_t after)
{
    std::array<int64_t, 3> out{-1, -1, -1};
    int n = 0;
    int64_t previous = -1;
    for (const int64_t label : {before, at, after}) {
        if (label != previous && label > 0)
            out[n++] = label;
        previous = label;
    }
    return out;
}

// The smallest margin between a step's best and second class where taking the
// second would change the labels the steps collapse to; a character (the
// space among them) that wins a run of steps goes only when every step of
// the run flips, so the run is as close as its widest margin.
float closestFlip(const float* steps, int64_t stepCount, int64_t classCount)
{
    const auto count = static_cast<size_t>(stepCount);
    std::vector<int64_t> best(count), second(count);
    std::vector<float> margin(count);
    for (int64_t t = 0; t < stepCount; ++t) {
        const float* row = steps + t * classCount;
        int64_t a = 0, b = -1;
        for (int64_t c = 1; c < classCount; ++c) {
            if (row[c] > row[a]) {
                b = a;
                a = c;
            } else if (b < 0 || row[c] > row[b]) {
                b = c;
            }
        }
        best[t] = a;
        second[t] = b;
        margin[t] = b < 0 ? 1.0f : row[a] - row[b];
    }
    float closest = 1.0f;
    for (int64_t t = 0; t < stepCount; ++t) {
        if (margin[t] >= closest)
            continue;
        const int64_t before = t > 0 ? best[t - 1] : 0;
        const int64_t after = t + 1 < stepCount ? best[t + 1] : 0;
        if (collapsed(before, best[t], after) != collapsed(before, second[t], after))
            closest = margin[t];
    }
    for (int64_t from = 0; from < stepCount;) {
        int64_t to = from + 1;
        float widest = margin[from];
        for (; to < stepCount && best[to] == best[from]; ++to)
            widest = std::max(widest, margin[to]);
        if (best[from] != 0 && to - from > 1)
            closest = std::min(closest, widest);
        from = to;
    }
    return closest;
}

// Whether the space is the second class of a step that `best` wins.
bool spaceComesNext(const float* row, int64_t space, int64_t best)
{
    for (int64_t c = 0; c < space; ++c) {
        if (c != best && row[c] >= row[space])
            return false;
    }
    return true;
}

// Greedy CTC decoding of one piece's T steps of C class values, the last
// class the space. Between two characters not both CJK a word gap is also
// read where at a blank step between them, or at a step more of the first
// one's, the space comes next, with at least `leastSpace`: at a word gap the
// space seldom wins its step by much (a gap one step wide gives the space and
// the letter before it the same step), so a
// small difference in the model's scores (between its float and 8-bit forms,
// or a line picture a row taller) would decide the gap; inside a word the
// space stays near 0. After a closing mark that Latin follows the picture
// decides (MarkGaps).
PieceText decodePiece(const float* steps, int64_t stepCount, int64_t classCount, const QStringList& characters,
    double columnsPerStep, int scaledWidth, bool wantPositions, MarkGaps& markGaps, Closeness* closeness = nullptr)
{
    PieceText out;
    // The most the space had over the characters at a gap step since the
    // last character, looked at from where it is near enough to count.
    float nearSpace = 0.0f;
    const float lowestSpace = closeness ? leastSpace * std::exp(-Closeness::closeSpace) : leastSpace;
    int64_t previous = 0;
    int64_t firstStep = 0;
    const int64_t space = classCount - 1;
    float gapSpace = 0.0f; // the most the space had at a gap step since the last character
    int64_t gapFrom = 0, gapTo = 0;
    int64_t lastFrom = 0, lastTo = 0; // the steps of the last character
    bool heldSpace = false; // a space won steps after a closing mark; what follows decides
    int64_t heldFrom = 0, heldTo = 0;
    const auto centreOf = [&](double from, double to) {
        return float(std::clamp(((from + to) / 2.0 + 0.5) * columnsPerStep / scaledWidth, 0.0, 1.0));
    };
    auto closeCharacter = [&](int64_t lastStep) {
        if (!wantPositions || out.positions.isEmpty() || out.positions.last().x >= 0)
            return;
        out.positions.last().x = centreOf(firstStep, lastStep);
    };
    auto addSpace = [&](int64_t from, int64_t to) {
        if (wantPositions)
            out.positions.append({int(out.text.size()), centreOf(from, to)});
        out.text += u' ';
    };
    for (int64_t t = 0; t < stepCount; ++t) {
        const float* row = steps + t * classCount;
        const int64_t best = firstLargest(row, classCount);
        // A narrow gap may hold no blank step: there the space comes next to
        // the last character, which goes on for a step more.
        const bool gapStep = best == 0 || (best == previous && best != space);
        if (gapStep && space > 0 && row[space] >= lowestSpace && row[space] >= gapSpace
            && spaceComesNext(row, space, best)) {
            nearSpace = std::max(nearSpace, row[space]);
            if (row[space] >= leastSpace) {
                if (row[space] > gapSpace)
                    gapFrom = t;
                gapSpace = row[space];
                gapTo = t;
            }
        }
        if (best == space && heldSpace)
            heldTo = t;
        if (best != previous) {
            if (previous != 0 && previous != space)
                lastTo = t - 1;
            if (previous != 0)
                closeCharacter(t - 1);
            if (best == space && !out.text.isEmpty() && closingMark(out.text.back())) {
                if (!heldSpace)
                    heldFrom = t;
                heldSpace = true;
                heldTo = t;
            } else if (best != 0) {
                const QString& character = characters[best];
                const bool afterMark = best != space && !out.text.isEmpty() && !character.isEmpty()
                    && closingMark(out.text.back()) && !isWideChar(character.front().unicode());
                if (afterMark) {
                    int64_t end = t;
                    while (end + 1 < stepCount && firstLargest(steps + (end + 1) * classCount, classCount) == best)
                        ++end;
                    if (markGaps.spaced((lastFrom + lastTo) / 2.0, (t + end) / 2.0))
                        addSpace(lastTo + 1, t - 1);
                } else {
                    if (heldSpace)
                        addSpace(heldFrom, heldTo);
                    if (best != space && nearSpace > 0 && !out.text.isEmpty() && !character.isEmpty()) {
                        const QChar last = out.text.back();
                        const QChar next = character.front();
                        if (!last.isSpace() && !(isWideChar(last.unicode()) && isWideChar(next.unicode()))) {
                            if (gapSpace > 0)
                                addSpace(gapFrom, gapTo);
                            if (closeness)
                                closeness->noteSpace(nearSpace);
                        }
                    }
                }
                heldSpace = false;
                if (wantPositions)
                    out.positions.append({int(out.text.size()), -1.0f});
                out.text += character;
                out.sum += row[best];
                ++out.count;
                firstStep = t;
                if (best != space)
                    lastFrom = t;
                gapSpace = 0.0f;
                nearSpace = 0.0f;
            }
        }
        previous = best;
    }
    if (previous != 0)
        closeCharacter(stepCount - 1);
    if (heldSpace)
        addSpace(heldFrom, heldTo);
    return out;
}

int inputWidth(int scaledWidth, double aspect)
{
    if (aspect < leastOwnWidthAspect)
        return std::max(leastWidth, scaledWidth);
    return (scaledWidth + columnsPerStep - 1) / columnsPerStep * columnsPerStep;
}

PieceText readPiece(Engine& engine, const LinePiece& piece, bool wantPositions)
{
    engine.awaitReader();
    ReaderInput given = readerInput(piece.picture, piece.aspect);
    const int width = given.width;
    const int scaled = given.scaledWidth;
    OrtPtr<OrtValue> input
        = floatTensor(engine.memoryInfo.get(), given.tensor, {1, 3, ReaderInput::height, int64_t(width)});
    const bool shortLeftToFloat = engine.readerForm != ModelForm::Float && piece.aspect < leastEightBitAspect;
    const bool floatOnly = engine.readerForm == ModelForm::Float || shortLeftToFloat;
    std::vector<OrtPtr<OrtValue>> outputs = runSession(floatOnly ? engine.floatReading() : engine.reader.get(),
        engine.readerInput, input.get(), {engine.readerOutput});
    const std::vector<int64_t> shape = tensorShape(outputs[0].get());
    if (shape.size() != 3 || shape[0] != 1)
        throw std::runtime_error("unexpected recognition output");
    const int64_t steps = shape[1];
    const int64_t classes = shape[2];
    if (classes != engine.characters.size())
        throw std::runtime_error("the reading model's characters do not match its classes");
    const double columns = steps > 0 ? double(width) / double(steps) : 0.0;
    MarkGaps markGaps(piece.picture, columns * piece.picture.width() / scaled);
    ++engine.piecesRead;
    if (shortLeftToFloat)
        ++engine.piecesReadInFloat;
    if (floatOnly)
        return decodePiece(
            tensorData(outputs[0].get()), steps, classes, engine.characters, columns, scaled, wantPositions, markGaps);
    Closeness closeness;
    PieceText text = decodePiece(tensorData(outputs[0].get()), steps, classes, engine.characters, columns, scaled,
        wantPositions, markGaps, &closeness);
    closeness.margin = closestFlip(tensorData(outputs[0].get()), steps, classes);
    if (!closeness.close())
        return text;
    ++engine.piecesReadAgain;
    outputs = runSession(engine.floatReading(), engine.readerInput, input.get(), {engine.readerOutput});
    if (tensorShape(outputs[0].get()) != shape)
        throw std::runtime_error("the reading model's float form gives another output");
    // The same picture's gaps, measured once for both readings.
    return decodePiece(
        tensorData(outputs[0].get()), steps, classes, engine.characters, columns, scaled, wantPositions, markGaps);
}

int scaledWidthOf(double aspect)
{
    return std::max(1, int(std::ceil(aspect * inputHeight)));
}

} // namespace

ReaderInput readerInput(const QImage& piece, double aspect)
{
    ReaderInput input;
    input.scaledWidth = scaledWidthOf(aspect);
    input.width = inputWidth(input.scaledWidth, aspect);
    input.tensor.assign(size_t(3) * inputHeight * input.width, 0.0f);
    fillLineTensor(fitPicture(piece, input.scaledWidth, inputHeight), input.tensor.data(), input.width);
    return input;
}

int64_t firstLargest(const float* values, int64_t count)
{
    if (count <= 0)
        return 0;
#if defined(__SSE2__)
    // The largest value four lanes at a time, then its first place. Every
    // comparison with NaN is false, so a NaN neither wins (unless first, as
    // std::max_element has it) nor hides a larger value after it.
    if (std::isnan(values[0]))
        return 0;
    __m128 a = _mm_set1_ps(values[0]);
    __m128 b = a, c = a, d = a;
    int64_t i = 0;
    // _mm_max_ps gives its second operand when either is NaN.
    for (; i + 16 <= count; i += 16) {
        a = _mm_max_ps(_mm_loadu_ps(values + i), a);
        b = _mm_max_ps(_mm_loadu_ps(values + i + 4), b);
        c = _mm_max_ps(_mm_loadu_ps(values + i + 8), c);
        d = _mm_max_ps(_mm_loadu_ps(values + i + 12), d);
    }
    __m128 m = _mm_max_ps(_mm_max_ps(a, b), _mm_max_ps(c, d));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(1, 0, 3, 2)));
    m = _mm_max_ps(m, _mm_shuffle_ps(m, m, _MM_SHUFFLE(2, 3, 0, 1)));
    float largest = _mm_cvtss_f32(m);
    for (; i < count; ++i) {
        if (values[i] > largest)
            largest = values[i];
    }
    return std::find(values, values + count, largest) - values;
#else
    return std::max_element(values, values + count) - values;
#endif
}

namespace {

char16_t narrowed(char16_t c)
{
    return c >= 0xFF01 && c <= 0xFF5E ? char16_t(c - 0xFEE0) : c;
}

bool latinAlnum(char16_t c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}

// Marks that stand inside words and addresses: wang@example.com, C++, a_b.
bool wordMark(char16_t c)
{
    return c != 0 && std::u16string_view(u".@_-+:/'&#%").find(c) != std::u16string_view::npos;
}

} // namespace

void halfWidthInLatin(QString& text)
{
    const qsizetype n = text.size();
    for (qsizetype start = 0; start < n;) {
        // A word: letters, digits and the marks between them, in either width.
        qsizetype end = start;
        bool ascii = false;
        while (end < n) {
            const char16_t c = text[end].unicode();
            const char16_t half = narrowed(c);
            if (latinAlnum(half)) {
                ascii = ascii || c == half;
                ++end;
            } else if (wordMark(half) && end > start && end + 1 < n && latinAlnum(narrowed(text[end + 1].unicode()))) {
                ++end;
            } else {
                break;
            }
        }
        // A full-width word right beside Chinese may be meant so (第３页);
        // one standing among Latin text or alone is Latin.
        const auto chinese = [&](qsizetype k) {
            if (k < 0 || k >= n)
                return false;
            const char16_t c = text[k].unicode();
            return isWideChar(c) && narrowed(c) == c;
        };
        if (end > start && (ascii || (!chinese(start - 1) && !chinese(end)))) {
            for (qsizetype k = start; k < end; ++k)
                text[k] = QChar(narrowed(text[k].unicode()));
        }
        start = std::max(end, start + 1);
    }
}

bool isWideChar(char16_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF)
        || (c >= 0xD800 && c <= 0xDFFF);
}

QImage fitPicture(const QImage& picture, int width, int height)
{
    if (picture.width() == width && picture.height() == height)
        return picture.convertToFormat(QImage::Format_RGB888);
    return picture.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

QImage onWhite(const QImage& picture)
{
    if (picture.format() == QImage::Format_RGB888)
        return picture;
    QImage rgb(picture.size(), QImage::Format_RGB888);
    rgb.fill(Qt::white);
    QPainter painter(&rgb);
    painter.drawImage(0, 0, picture);
    return rgb;
}

void fillLineTensor(const QImage& picture, float* slot, int rowLength)
{
    const int w = picture.width();
    const int h = picture.height();
    const size_t plane = size_t(h) * rowLength;
    for (int y = 0; y < h; ++y) {
        const uchar* line = picture.constScanLine(y);
        float* blue = slot + size_t(y) * rowLength;
        float* green = blue + plane;
        float* red = green + plane;
        for (int x = 0; x < w; ++x) {
            red[x] = line[3 * x] / 127.5f - 1.0f;
            green[x] = line[3 * x + 1] / 127.5f - 1.0f;
            blue[x] = line[3 * x + 2] / 127.5f - 1.0f;
        }
    }
}

std::vector<LineCut> splitWideLine(const QImage& source, int widest)
{
    const QImage picture = source.convertToFormat(QImage::Format_RGB888);
    const int w = picture.width();
    const int h = picture.height();
    const Ink inkTest(picture, picture.rect());
    std::vector<int> ink(w, 0);
    for (int x = 0; x < w; ++x)
        ink[x] = inkTest.inColumn(x, 0, h);

    const int window = std::min(3 * h, widest / 2);
    std::vector<LineCut> cuts;
    int left = 0;
    bool spaceBefore = false;
    while (w - left > widest) {
        const int target = left + widest;
        int candidate = target;
        for (int x = target; x >= std::max(0, target - window + 1); --x) {
            if (ink[x] < ink[candidate])
                candidate = x;
        }
        int runLeft = candidate;
        int runRight = candidate + 1;
        if (ink[candidate] == 0) {
            while (runLeft - 1 >= left + 1 && ink[runLeft - 1] == 0)
                --runLeft;
            runRight = candidate + 1;
            while (runRight < w && ink[runRight] == 0)
                ++runRight;
        }
        const int cut = std::clamp((runLeft + runRight) / 2, left + 1, target);
        cuts.push_back({left, cut - left, spaceBefore});
        spaceBefore = ink[candidate] == 0 && runRight - runLeft >= h / 4;
        left = cut;
    }
    cuts.push_back({left, w - left, spaceBefore});
    return cuts;
}

LineReader::LineReader(Engine& engine, bool wantPositions)
    : engine_(engine)
    , wantPositions_(wantPositions)
{
}

LineReader::~LineReader()
{
    {
        const std::lock_guard lock(mutex_);
        queue_.clear();
        closing_ = true;
    }
    wake_.notify_all();
}

int LineReader::add(const QImage& picture)
{
    const int line = int(widths_.size());
    widths_.push_back(picture.width());
    dropped_.push_back(false);
    const int w = picture.width();
    const int h = picture.height();
    std::vector<LineCut> cuts;
    if (w > widestPieceFactor * h)
        cuts = splitWideLine(picture, widestPieceFactor * h);
    else
        cuts.push_back({0, w, false});
    {
        const std::lock_guard lock(mutex_);
        for (const LineCut& cut : cuts) {
            LinePiece piece{line, picture.copy(cut.x, 0, cut.width, h), cut.x, cut.width, cut.spaceBefore, 0.0, 0};
            piece.aspect = double(cut.width) / h;
            piece.columns = inputWidth(scaledWidthOf(piece.aspect), piece.aspect);
            queue_.push_back(pieces_.size());
            pieces_.push_back(std::move(piece));
            texts_.emplace_back();
        }
    }
    startHelpers(engine_.earlyReaders());
    wake_.notify_all();
    return line;
}

void LineReader::drop(int line)
{
    const std::lock_guard lock(mutex_);
    dropped_.at(line) = true;
    std::erase_if(queue_, [&](size_t piece) {
        if (pieces_[piece].line != line)
            return false;
        pieces_[piece].picture = QImage();
        return true;
    });
}

void LineReader::startHelpers(int wanted)
{
    wanted = std::min<int>(wanted, int(pieces_.size()));
    while (int(helpers_.size()) < wanted) {
        try {
            helpers_.emplace_back([this] {
                platform::setCurrentThreadPriority(platform::ThreadPriority::BelowNormal);
                work(true);
            });
        } catch (const std::system_error&) {
            return; // fewer helpers; the caller reads what is left
        }
    }
}

void LineReader::work(bool helper)
{
    for (;;) {
        const LinePiece* piece = nullptr;
        PieceText* text = nullptr;
        {
            std::unique_lock lock(mutex_);
            if (helper)
                wake_.wait(lock, [&] { return !queue_.empty() || closing_; });
            if (queue_.empty() || failure_)
                return;
            piece = &pieces_[queue_.front()];
            text = &texts_[queue_.front()];
            queue_.pop_front();
        }
        try {
            *text = readPiece(engine_, *piece, wantPositions_);
        } catch (...) {
            const std::lock_guard lock(mutex_);
            queue_.clear();
            if (!failure_)
                failure_ = std::current_exception();
            return;
        }
    }
}

void LineReader::finish(QList<LineReading>& readings, QList<QList<CharPosition>>* positions)
{
    int wanted = 0;
    {
        const std::lock_guard lock(mutex_);
        // The most work first, so that no thread is left with a long piece at
        // the end. While the caller detects, the pieces are read as they come:
        // read the largest first, the readers' pieces beside a detection run
        // were the larger ones, and the menu's peak 7 MB higher.
        std::stable_sort(
            queue_.begin(), queue_.end(), [&](size_t a, size_t b) { return pieces_[a].columns > pieces_[b].columns; });
        closing_ = true;
        wanted = std::min<int>(engine_.threads - 1, int(queue_.size()));
    }
    if (wanted > int(helpers_.size())) {
        engine_.tensors.releaseOwnFree();
        startHelpers(wanted);
    }
    wake_.notify_all();
    work(false);
    helpers_.clear(); // joins them once they have read the last pieces
    if (failure_)
        std::rethrow_exception(failure_);

    readings.clear();
    if (positions)
        positions->clear();
    std::vector<PieceText> lines(widths_.size());
    for (size_t i = 0; i < pieces_.size(); ++i) {
        const LinePiece& piece = pieces_[i];
        if (dropped_[piece.line])
            continue;
        PieceText& line = lines[piece.line];
        PieceText& text = texts_[i];
        if (piece.spaceBefore && !line.text.isEmpty() && !text.text.isEmpty()) {
            const QChar last = line.text.back();
            const QChar first = text.text.front();
            if (!last.isSpace() && !first.isSpace() && !isWideChar(last.unicode()) && !isWideChar(first.unicode()))
                line.text += u' ';
        }
        if (wantPositions_) {
            const int lineWidth = widths_[piece.line];
            for (CharPosition position : text.positions) {
                position.index += int(line.text.size());
                if (position.x >= 0)
                    position.x = float((double(piece.width) * position.x + piece.x) / lineWidth);
                line.positions.append(position);
            }
        }
        line.text += text.text;
        line.sum += text.sum;
        line.count += text.count;
    }

    for (PieceText& line : lines) {
        LineReading reading{line.text, line.count > 0 ? float(line.sum / line.count) : 0.0f};
        halfWidthInLatin(reading.text);
        fixRightToLeft(reading.text, wantPositions_ ? &line.positions : nullptr);
        readings.append(reading);
        if (positions)
            positions->append(line.positions);
    }
}

void readLines(
    Engine& engine, const QList<QImage>& pictures, QList<LineReading>& readings, QList<QList<CharPosition>>* positions)
{
    LineReader reader(engine, positions != nullptr);
    for (const QImage& picture : pictures)
        reader.add(picture);
    reader.finish(readings, positions);
}

} // namespace qx::capture::ocr
