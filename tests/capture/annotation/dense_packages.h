#pragma once

// Documents whose items lie over their picture and cost far more to draw
// than its pixels: a dense pen and marker line, items by the hundred
// thousand, the longest texts. Shared by the run test that hands them to the
// editor and the benchmark that times them.

#include "capture/annotation/annotation_records.h"
#include "capture/annotation/item_shapes.h"
#include "tests/capture/annotation/huge_items.h"

#include <QImage>
#include <QList>
#include <QString>

#include <functional>
#include <vector>

namespace qx::capture::test {

// The picture they are drawn over.
constexpr QSize densePicture(1280, 800);

struct DenseCase {
    const char* name;
    std::function<QList<capture::annot::Item>()> items;
};

// A picture that mosaic, blur and smooth redactions each draw differently.
inline QImage gradientPicture(QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            line[x] = qRgb(x % 256, y % 256, 200);
    }
    return picture;
}

// A line of CJK text of the most characters an item holds, without a break.
inline QString longChineseLine()
{
    QString text;
    while (text.size() < capture::annot::maxItemText)
        text += QStringLiteral("一行很长的中文注释，从头到尾没有换行。");
    text.truncate(capture::annot::maxItemText);
    return text;
}

// An item of that kind in the cases' red.
inline capture::annot::Item redItem(capture::annot::Kind kind)
{
    capture::annot::Item made;
    made.kind = kind;
    made.style.color = qRgb(220, 30, 30);
    return made;
}

inline const std::vector<DenseCase>& denseCases()
{
    namespace annot = capture::annot;
    const auto item = redItem;
    static const std::vector<DenseCase> all = {
        {"pen of 200,000 points zigzagging across the picture",
            [=] {
                annot::Item pen = item(annot::Kind::Pen);
                pen.points = zigzag(200000, 20, 1260, 100, 600);
                return QList{pen};
            }},
        {"marker line of the most points across the picture",
            [=] {
                annot::Item marker = item(annot::Kind::Marker);
                marker.style.markerMode = annot::MarkerMode::Line;
                marker.style.width = 30;
                marker.points = zigzag(annot::maxItemPoints, 40, 1240, 60, 680);
                return QList{marker};
            }},
        {"100,000 box redactions",
            [=] {
                QList<annot::Item> boxes;
                for (int i = 0; i < 100000; ++i) {
                    annot::Item box = item(annot::Kind::Redact);
                    box.style.redact = annot::RedactMode(i % 4);
                    box.seed = std::uint64_t(i + 1);
                    box.points
                        = annot::rectPoints(QRect((i * 37) % 1270, (i * 53 + i / 1270) % 790, 4 + i % 9, 4 + i % 7));
                    boxes.append(box);
                }
                return boxes;
            }},
        {"100,000 number badges",
            [=] {
                QList<annot::Item> badges;
                for (int i = 0; i < 100000; ++i) {
                    annot::Item badge = item(annot::Kind::Number);
                    badge.points = {QPointF((i * 37) % 1280, (i * 53 + i / 1280) % 800)};
                    badges.append(badge);
                }
                return badges;
            }},
        {"one line of the most CJK characters",
            [=] {
                annot::Item text = item(annot::Kind::Text);
                text.points = {QPointF(20, 300)};
                text.text = longChineseLine();
                text.style.textStroke = 3;
                return QList{text};
            }},
        {"badge with a note of the most characters",
            [=] {
                annot::Item badge = item(annot::Kind::Number);
                badge.points = {QPointF(60, 60), QPointF(900, 700)};
                badge.text = manyLines(annot::maxItemText);
                badge.style.fontPx = 200;
                return QList{badge};
            }},
        {"badge with a one-line note of the most CJK characters",
            [=] {
                annot::Item badge = item(annot::Kind::Number);
                badge.points = {QPointF(60, 400)};
                badge.text = longChineseLine();
                return QList{badge};
            }},
    };
    return all;
}

} // namespace qx::capture::test
