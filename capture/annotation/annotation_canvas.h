#pragma once

// The Qt Quick item that shows an annotation model's picture with its
// annotations: the picture cut into tiles of 256 picture pixels, each tile
// that a change touched drawn again by the model's compositor and shown as a
// scene-graph image node, scaled into the item. In sparse mode only tiles
// that hold annotations are drawn; in limited mode only the tiles near the
// viewport, within a time budget per polish and an upload budget per sync; in
// live mode a pen stroke in progress is shown as vector geometry instead.

#include "capture/annotation/annotation_records.h"
#include "capture/annotation/canvas_statistics.h"
#include "capture/annotation/compositor.h"
#include "capture/annotation/live_stroke_overlay.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <QtQuick/QQuickItem>

#include <cstdint>
#include <vector>

class QSGImageNode;

namespace qx::capture {

class AnnotationModel;

class AnnotationCanvas : public QQuickItem {
    Q_OBJECT
    Q_MOC_INCLUDE("capture/annotation/annotation_model.h")
    Q_PROPERTY(qx::capture::AnnotationModel* model READ model WRITE setModel NOTIFY modelChanged FINAL)
    Q_PROPERTY(double scaleX READ scaleX WRITE setScaleX NOTIFY scaleChanged FINAL)
    Q_PROPERTY(double scaleY READ scaleY WRITE setScaleY NOTIFY scaleChanged FINAL)
    Q_PROPERTY(bool sparse READ sparse WRITE setSparse NOTIFY sparseChanged FINAL)
    Q_PROPERTY(bool limited READ limited WRITE setLimited NOTIFY limitedChanged FINAL)
    Q_PROPERTY(QRectF viewport READ viewport WRITE setViewport NOTIFY viewportChanged FINAL)
    Q_PROPERTY(bool linear READ linear WRITE setLinear NOTIFY linearChanged FINAL)
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged FINAL)

public:
    static constexpr int tileSize = 256;
    static constexpr int tileLimit = 480;
    static constexpr int viewRing = 1;
    static constexpr qint64 drawBudgetNs = 8'000'000;
    static constexpr qint64 handOverBudgetNs = 3'000'000;
    static constexpr int uploadBudget = 8;
    static constexpr int statisticsDelayMs = 400;

    // What a tile holds, for diagnostics and tests.
    struct TileState {
        bool hasImage = false;
        bool dirty = false;
        bool drawing = false; // begun and not finished
        bool node = false;
        QRectF nodeRect;
    };

    explicit AnnotationCanvas(QQuickItem* parent = nullptr);
    ~AnnotationCanvas() override;

    AnnotationModel* model() const { return m_model; }
    void setModel(AnnotationModel* model);
    double scaleX() const { return m_scaleX; }
    void setScaleX(double scale);
    double scaleY() const { return m_scaleY; }
    void setScaleY(double scale);
    bool sparse() const { return m_sparse; }
    void setSparse(bool on);
    bool limited() const { return m_limited; }
    void setLimited(bool on);
    QRectF viewport() const { return m_viewport; }
    void setViewport(const QRectF& rect);
    bool linear() const { return m_linear; }
    void setLinear(bool on);
    bool live() const { return m_live; }
    void setLive(bool on);

    void markDirty(const QRectF& rect);
    void markDirty(const QRect& rect);

    int columns() const { return m_columns; }
    int rows() const { return m_rows; }
    TileState tileState(int index) const;
    // Tiles drawn since the canvas was made.
    std::uint64_t tilesDrawn() const { return m_tilesDrawn; }
    // The stroke shown as geometry: the live one, else the one handed over.
    std::uint32_t liveStrokeId() const { return m_liveId ? m_liveId : m_pendingId; }
    const LiveStrokeOverlay& overlay() const { return m_overlay; }

signals:
    void modelChanged();
    void sparseChanged();
    void limitedChanged();
    void viewportChanged();
    void linearChanged();
    void liveChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void releaseResources() override;
    void updatePolish() override;

private:
    struct Tile {
        QImage image; // what the tile shows
        QImage work; // being drawn, over polishes when it takes long
        annot::ComposeProgress progress;
        bool drawing = false;
        bool hasImage = false;
        bool dirty = true;
        bool upload = false;
    };

    void markAllDirty();
    void markTiles(const QRect& rect);
    void releaseTiles();
    void onGestureChanged();
    void logStatistics();
    bool softwareRenderer() const;
    QRect tileRect(int index) const;
    QRectF nodeRect(int index) const;
    static QRect grownBounds(const annot::Document& document, std::uint32_t id);
    void dropImage(Tile& tile);
    void updateNode(QSGImageNode* node, int index) const;
    void forgetNodes();

    QPointer<AnnotationModel> m_model;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    bool m_sparse = false;
    bool m_limited = false;
    QRectF m_viewport;
    bool m_linear = false;
    bool m_live = false;

    QSize m_pictureSize;
    int m_columns = 0;
    int m_rows = 0;
    std::vector<Tile> m_tiles;
    std::vector<QSGImageNode*> m_nodes;
    QList<int> m_order;
    bool m_scaleDirty = false;
    bool m_filterDirty = false;
    bool m_resetNodes = false;
    bool m_transparent = false;
    int m_keptHigh = 0;
    int m_orderHigh = 0;
    std::uint64_t m_tilesDrawn = 0;
    // What the tiles still being drawn are drawn from: when the document
    // changes, or what is left out of it, they start again.
    std::uint64_t m_changes = 0;
    std::uint64_t m_drawnChanges = 0;
    annot::ComposeIds m_drawnIds;
    QRect m_drawnClip;

    std::uint32_t m_liveId = 0;
    std::uint32_t m_pendingId = 0;
    QRect m_pendingRect;
    QList<QPointF> m_livePoints;
    int m_liveWidth = 1;
    QRgb m_liveColor = 0;
    LiveStrokeOverlay m_overlay;

    CanvasStatistics m_stats;
    QTimer m_statsTimer;

    // A redraw of every tile, timed from the change that asked for it until
    // the view is drawn.
    QElapsedTimer m_redrawTimer;
    int m_redrawFrames = 0;
};

} // namespace qx::capture
