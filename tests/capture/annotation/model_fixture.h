/*
 * Lets a test work an AnnotationModel without a window. capture() or editor() comes first and
 * gives the fixture's one model its picture; the tool, pointer and item helpers then act on that
 * model, and doc() and last() read the outcome. Counters of signals are attached before the action
 * they are to observe.
 */
#pragma once

// A model started on a plain picture, with helpers that drive the pointer the
// way the owners do.

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/item_shapes.h"

#include <gtest/gtest.h>

namespace qx::capture::testing {

inline QImage plainPicture(QSize size = QSize(400, 300))
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(qRgb(250, 250, 250));
    return image;
}

// Counts the emissions of one signal.
struct SignalCount {
    // The connection keeps the address of this counter, so it must stay where it was built for as
    // long as the model emits.
    template <typename Signal> SignalCount(const AnnotationModel* model, Signal signal)
    {
        QObject::connect(model, signal, [this] { ++count; });
    }
    int count = 0;
};

// Tools are chosen by their position in the table, not by kind; a kind without a row gives -1.
inline int toolIndex(annot::Kind kind)
{
    const QList<annot::ToolInfo>& table = annot::tools();
    for (int i = 0; i < table.size(); ++i) {
        if (table[i].kind == kind)
            return i;
    }
    return -1;
}

struct ModelFixture {
    AnnotationModel model;

    // A capture session on the whole picture, view ratio 1, zoom 1.
    void capture(QSize size = QSize(400, 300), double dpr = 1.0)
    {
        // The crop comes after the start because a started model has none yet, and flatten()
        // yields a null image until one is set.
        model.start(plainPicture(size), dpr, annot::defaultToolStyles());
        model.setCrop(QRect(QPoint(0, 0), size));
    }

    void editor(QSize size = QSize(400, 300))
    {
        annot::Package package;
        package.picture = plainPicture(size);
        package.document.canvas = size;
        model.openDocument(package, 1.0, annot::defaultToolStyles());
    }

    void tool(annot::Kind kind) { model.setTool(toolIndex(kind)); }

    bool press(QPoint p, int modifiers = 0) { return model.press(p, modifiers); }

    // One move goes straight to the end point, with the modifiers held throughout.
    void drag(QPoint from, QPoint to, int modifiers = 0)
    {
        press(from, modifiers);
        model.pointerDrag(to, modifiers);
        model.released(to);
    }

    void click(QPoint p, int modifiers = 0)
    {
        press(p, modifiers);
        model.released(p);
    }

    annot::Document doc() const { return model.document(); }
    annot::Item last() const { return model.document().items.last(); }

    // The item carries no id of its own. Adding it takes the next free one and moves the counter
    // on, so nextId - 1 is its id.
    std::uint32_t addRect(QRect rect, annot::Kind kind = annot::Kind::Rect)
    {
        annot::Item item;
        item.kind = kind;
        item.points = annot::rectPoints(rect);
        item.style.fill = annot::Fill::Solid;
        model.runCommand(std::make_unique<annot::AddItems>(QList<annot::Item>{item}));
        return model.document().nextId - 1;
    }
};

} // namespace qx::capture::testing
