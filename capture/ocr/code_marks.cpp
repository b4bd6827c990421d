#include "capture/ocr/code_marks.h"

#include <QCoreApplication>
#include <QPointer>

#include <thread>

namespace qx::capture {

namespace {

constexpr int restMs = 300;
constexpr int mostMarks = 5;
constexpr int leastSide = 40;

} // namespace

CodeMarks::CodeMarks(QObject* parent)
    : QObject(parent)
{
    timer_.setSingleShot(true);
    timer_.setInterval(restMs);
    connect(&timer_, &QTimer::timeout, this, &CodeMarks::scan);
}

CodeMarks::~CodeMarks() = default;

void CodeMarks::forget()
{
    timer_.stop();
    ++generation_;
    picture_ = QImage();
    rect_ = QRect();
    if (!marks_.isEmpty()) {
        marks_.clear();
        emit changed();
    }
}

void CodeMarks::setPicture(const QImage& picture, const QRect& rect)
{
    if (rect == rect_ && picture.cacheKey() == picture_.cacheKey())
        return;
    forget();
    picture_ = picture;
    rect_ = rect;
    if (!picture_.isNull() && rect_.width() >= leastSide && rect_.height() >= leastSide)
        timer_.start();
}

void CodeMarks::clear()
{
    forget();
}

void CodeMarks::scan()
{
    const QRect area = rect_.intersected(picture_.rect());
    if (area.isEmpty())
        return;
    const QImage crop = picture_.copy(area);
    const int generation = generation_;
    const QPoint origin = area.topLeft();
    QPointer<CodeMarks> self(this);
    std::thread([crop, generation, origin, self] {
        QList<CodeMark> found = readCodes(crop, false).mid(0, mostMarks);
        for (CodeMark& mark : found)
            mark.rect.translate(origin);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, generation, found] {
                if (self)
                    self->publish(generation, found);
            },
            Qt::QueuedConnection);
    }).detach();
}

void CodeMarks::publish(int generation, const QList<CodeMark>& found)
{
    if (generation != generation_ || found == marks_)
        return;
    marks_ = found;
    emit changed();
}

} // namespace qx::capture
