#pragma once

// The scene-graph nodes that show a pen stroke in progress over the canvas's
// tiles: one geometry node for every 128 segments; chunks that can no longer
// change are kept as they are.

#include <QList>
#include <QPointF>
#include <QRgb>

#include <cstdint>
#include <vector>

class QSGGeometryNode;
class QSGNode;
class QSGTransformNode;

namespace qx::capture {

struct LiveStroke {
    std::uint32_t id = 0;
    QList<QPointF> points;
    int width = 1;
    QRgb color = 0;
    double scaleX = 1;
    double scaleY = 1;
};

class LiveStrokeOverlay {
public:
    LiveStrokeOverlay() = default;
    LiveStrokeOverlay(const LiveStrokeOverlay&) = delete;
    LiveStrokeOverlay& operator=(const LiveStrokeOverlay&) = delete;

    // Brings the overlay under root up to date with the stroke, as root's last
    // child; a stroke without id or points removes it. Returns how many chunks
    // were built again.
    int update(QSGNode* root, const LiveStroke& stroke);
    // Forgets the nodes without deleting them: the scene graph owns them.
    void forget();

    bool shown() const { return m_node != nullptr; }
    int chunkCount() const { return int(m_chunks.size()); }
    bool chunkFinal(int index) const { return m_final.at(size_t(index)); }

private:
    void drop();

    QSGTransformNode* m_node = nullptr;
    std::vector<QSGGeometryNode*> m_chunks;
    std::vector<bool> m_final;
    QList<QPointF> m_uploaded;
    std::uint32_t m_builtId = 0;
    int m_builtWidth = 0;
    QRgb m_builtColor = 0;
    double m_builtScaleX = 1;
    double m_builtScaleY = 1;
};

} // namespace qx::capture
