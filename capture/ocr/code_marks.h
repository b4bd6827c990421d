#pragma once

#include "capture/ocr/code_reader.h"

#include <QImage>
#include <QList>
#include <QObject>
#include <QRect>
#include <QTimer>

#include <stop_token>

namespace qx::capture {

// The QR codes in a resting selection, found in the background 300 ms after
// the selection last changed: in the scan worker when the program has one
// (joining the selection's text scan when one reads it), else here. GUI
// thread only; each scan runs on a short detached thread of its own, stopped
// when the selection changes.
class CodeMarks : public QObject {
    Q_OBJECT
public:
    explicit CodeMarks(QObject* parent = nullptr);
    ~CodeMarks() override;

    // `rect` is the selection in the picture's pixels.
    void setPicture(const QImage& picture, const QRect& rect);
    void clear();
    // At most five, in the picture's pixels.
    const QList<CodeMark>& marks() const { return marks_; }
    // A scan waits for the selection to rest.
    bool scanPending() const { return timer_.isActive(); }

signals:
    void changed();

private:
    void scan();
    void publish(int generation, const QList<CodeMark>& found);
    void forget();

    QTimer timer_;
    QImage picture_;
    QRect rect_;
    int generation_ = 0;
    std::stop_source stop_;
    QList<CodeMark> marks_;
};

} // namespace qx::capture
