#pragma once

#include "capture/contracts/redact_line.h"

#include <QImage>
#include <QList>
#include <QString>

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

// Reading straightened line pictures with the reading model, and the picture
// helpers detection and the table model share.
namespace qx::capture::ocr {

struct Engine;

struct LineReading {
    QString text;
    float score = 0.0f; // mean probability of the line's characters; 0 without any
};

// A piece of a wide line picture: its columns and whether a word gap lies before it.
struct LineCut {
    int x = 0;
    int width = 0;
    bool spaceBefore = false;
};

// A piece of a line picture as it is read.
struct LinePiece {
    int line = 0;
    QImage picture;
    int x = 0;
    int width = 0;
    bool spaceBefore = false;
    double aspect = 0.0; // width ÷ height
    int columns = 0; // of the model's input: its reading's work grows with them
};

struct PieceText {
    QString text;
    double sum = 0.0;
    int count = 0;
    QList<CharPosition> positions;
};

// Reads line pictures on the engine's threads: lines added while the caller
// goes on with other work (detecting more lines) are read on a helper thread
// meanwhile, the rest on all threads when the caller finishes.
class LineReader {
public:
    LineReader(Engine& engine, bool wantPositions);
    // Lets the helpers go once they are done with the pieces they hold.
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // Queues a line picture; returns its number, counted from 0.
    int add(const QImage& picture);
    // Gives up a line the caller no longer wants: its pieces no thread has
    // taken are not read, and its reading comes back empty. Throws
    // std::out_of_range for a number add did not return.
    void drop(int line);
    // Reads what is left, here and on the helpers: exactly one reading (and,
    // when asked, one position list) per line, in the order added. Throws
    // the first failure: runtime errors and a model output that does not fit.
    void finish(QList<LineReading>& readings, QList<QList<CharPosition>>* positions);

private:
    // Up to `wanted` helpers: the engine's early readers while the caller
    // detects, every thread but the caller's once it finishes. The caller
    // gives back the blocks detection freed before the helpers at the end
    // start, so they read in that memory and the peak does not grow.
    void startHelpers(int wanted);
    // Reads queued pieces; a helper waits for more until the reader finishes.
    void work(bool helper);

    Engine& engine_;
    const bool wantPositions_;
    std::vector<int> widths_; // of the line pictures
    std::vector<bool> dropped_; // by line
    std::mutex mutex_;
    std::condition_variable wake_;
    // Elements stay in place as more are added; the queue holds the places
    // of the pieces no thread has taken.
    std::deque<LinePiece> pieces_;
    std::deque<PieceText> texts_;
    std::deque<size_t> queue_;
    bool closing_ = false;
    std::exception_ptr failure_;
    std::vector<std::jthread> helpers_; // last: joined first
};

// Reads every line picture: exactly one reading (and, when asked, one
// position list) per picture, in their order. Throws on runtime errors and on
// a model output that does not fit.
void readLines(Engine& engine, const QList<QImage>& pictures, QList<LineReading>& readings,
    QList<QList<CharPosition>>* positions = nullptr);

// What the reading model is given for a piece of a line picture `aspect`
// times as wide as it is tall: the piece scaled to the model's height, in a
// tensor as wide as the model reads it.
struct ReaderInput {
    static constexpr int height = 48;
    std::vector<float> tensor; // 3 × height × width
    int width = 0;
    int scaledWidth = 0; // of the piece in it; the rest is padding
};
ReaderInput readerInput(const QImage& piece, double aspect);

// Cuts a line picture wider than `widest` at low-ink columns, preferring blank gaps.
std::vector<LineCut> splitWideLine(const QImage& picture, int widest);

// The picture as 24-bit RGB of exactly width × height (smooth scaling, aspect ignored).
QImage fitPicture(const QImage& picture, int width, int height);
// The picture as 24-bit RGB; any other format is drawn over white first, so
// transparent parts read as white.
QImage onWhite(const QImage& picture);
// Writes a 24-bit RGB picture into the three planes of a tensor slot (blue,
// green, red; byte / 127.5 − 1); columns right of the picture are untouched.
void fillLineTensor(const QImage& picture, float* slot, int rowLength);

// The place of the first largest of `count` values, as std::max_element finds it.
int64_t firstLargest(const float* values, int64_t count);

// Latin words written half-width: the full-width letters, digits and marks
// of a word that holds a half-width letter or digit, or that stands apart
// from Chinese (a lone Ｅ in a table cell); the reading model gives
// full-width forms now and then (wａｎｇ@exａmｐｌe．com).
void halfWidthInLatin(QString& text);

// Characters between which no space is put (CJK ranges, full-width forms, surrogates).
bool isWideChar(char16_t c);

} // namespace qx::capture::ocr
