/*
 * Holds the working data behind AnnotationModel, with hardly any logic of its own. SmartState
 * follows one scan at a time, from busy to scanned, and keeps its results until a reset. Published
 * remembers what was last reported, so that methods can compare with it and publish only on a
 * difference.
 */
#pragma once

// The private state of AnnotationModel shared by its source files: the
// running gesture, the typing and wheel fields, one-click redaction and the
// values last published to QML.

#include "capture/annotation/annotation_model.h"
#include "capture/annotation/hit_testing.h"

#include <QElapsedTimer>
#include <QTimer>

namespace qx::capture {

struct GestureState {
    annot::CommandPtr command;
    bool applied = false;
    bool dragged = false;
    QList<QPointF> path;
    annot::StrokeSampler sampler{QPointF(0, 0), 4, 4};
    QPoint press;
    QPoint current;
    int modifiers = 0;
    annot::Item startItem;
    int handle = -1;
    QPoint grab;
    // The command for a badge that is already in the document but not yet on the undo stack;
    // commitNote() hands it over.
    annot::CommandPtr pendingNumber;
    bool pressWasSole = false;
    std::uint32_t lastClickItem = 0;
    bool pressCommittedText = false;
    bool previousCommittedText = false;
    QList<std::uint32_t> moved;
    QPoint textStart;
    QRect cropStart;
    QList<std::uint32_t> marqueeBase;
    QRect marquee;
};

struct SmartState {
    SmartHooks hooks;
    QTimer timer;
    // Raised at each reset; an answer carrying an older number is ignored.
    int ticket = 0;
    bool scanBusy = false;
    bool scanned = false;
    bool applyAfter = false;
    QRect scannedRect;
    // In pixels from scannedRect's corner, whereas foundBoxes are canvas rectangles.
    QList<RedactLine> scanLines;
    QImage scanPicture;
    mutable std::optional<QList<QRect>> foundBoxes;
    // Unset means "work it out again", while an empty list means nothing is left to hide.
    mutable std::optional<QList<QRect>> leftBoxes;
    bool tailShown = false;
    bool hintShown = false;
};

struct Published {
    int tool = -1;
    bool canUndo = false, canRedo = false;
    QString undoLabel, redoLabel;
    int itemCount = 0;
    bool panelVisible = false;
    QVariantMap panel;
    QVariantList selection;
    QVariantMap editing;
    QVariantMap numberEdit;
    bool gestureActive = false;
    QRectF gestureBounds;
    bool editor = false;
    QRect crop;
    QRectF marquee;
    bool picking = false;
    int selectedCount = 0;
    int smartFound = -1;
    bool smartBusy = false;
    QRectF textTarget;
    bool textTargetHidden = false;
};

struct AnnotationModel::State {
    QElapsedTimer clock;
    GestureState gesture;
    int editCounter = 0;
    // A negative x means that there is no pointer, here and in hoverPoint.
    QPoint editPointer{-1, -1};
    QPoint hoverPoint{-1, -1};
    int wheelAngle = 0;
    qint64 lastWheelStep = 0;
    bool lastWheelValid = false;
    SmartState smart;
    Published published;
    annot::ShownNumbers numbers;

    qint64 now() const { return clock.elapsed(); }
};

// A fresh 64-bit seed for a redaction's noise.
std::uint64_t newRedactionSeed();

} // namespace qx::capture
