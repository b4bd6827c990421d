/*
 * Turns the growing point list of a stroke in progress into triangle nodes, refilling only chunks
 * that may have changed. update() starts afresh when the id, width, colour or scale differs from
 * what was built, puts its transform node last under root, then reopens, trims and fills chunks.
 * m_chunks and m_final run in step, one entry per chunk. drop() deletes the nodes, while forget()
 * only clears the members, for when the scene graph has already taken the nodes away.
 */
#include "capture/annotation/live_stroke_overlay.h"

#include "capture/annotation/stroke_mesh.h"

#include <QtQuick/QSGGeometryNode>
#include <QtQuick/QSGTransformNode>
#include <QtQuick/QSGVertexColorMaterial>

#include <algorithm>
#include <cstring>

namespace qx::capture {

namespace {

QSGGeometryNode* newChunkNode()
{
    auto* node = new QSGGeometryNode;
    auto* geometry
        = new QSGGeometry(QSGGeometry::defaultAttributes_ColoredPoint2D(), 0, 0, QSGGeometry::UnsignedIntType);
    geometry->setDrawingMode(QSGGeometry::DrawTriangles);
    node->setGeometry(geometry);
    // The two ownership flags make the node free its geometry and material when it is deleted, so
    // deleting a chunk needs no further cleanup.
    node->setFlag(QSGNode::OwnsGeometry);
    node->setMaterial(new QSGVertexColorMaterial);
    node->setFlag(QSGNode::OwnsMaterial);
    return node;
}

} // namespace

int LiveStrokeOverlay::update(QSGNode* root, const LiveStroke& stroke)
{
    if (stroke.id == 0 || stroke.points.isEmpty()) {
        drop();
        return 0;
    }
    // Width, colour and scale are baked into the vertices, so a change in one of them makes even
    // the final chunks stale.
    if (stroke.id != m_builtId || stroke.width != m_builtWidth || stroke.color != m_builtColor
        || stroke.scaleX != m_builtScaleX || stroke.scaleY != m_builtScaleY) {
        drop();
        m_builtId = stroke.id;
        m_builtWidth = stroke.width;
        m_builtColor = stroke.color;
        m_builtScaleX = stroke.scaleX;
        m_builtScaleY = stroke.scaleY;
    }
    if (!m_node)
        m_node = new QSGTransformNode;
    if (root->lastChild() != m_node) {
        if (m_node->parent())
            m_node->parent()->removeChildNode(m_node);
        root->appendChildNode(m_node);
    }

    const QList<QPointF>& points = stroke.points;
    const qsizetype n = points.size();
    const int chunks = stroke::chunkCount(n);
    // A chunk is final once its end lies at least four points before the stroke's end. With 300
    // points the limit is 296: chunks ending at 128 and 256 are final, the one ending at 384 is
    // filled again on each update.
    const qsizetype finalLimit = n > 4 ? n - 4 : 0;
    const qsizetype stable = stroke::stablePrefix(m_uploaded, points);
    for (size_t i = 0; i < m_final.size(); ++i) {
        // A final chunk is reopened when it reaches past the prefix shared with the last upload,
        // as its points may have moved.
        if (m_final[i] && qsizetype(i + 1) * stroke::chunkSegments > stable)
            m_final[i] = false;
    }
    while (int(m_chunks.size()) > chunks) {
        QSGGeometryNode* last = m_chunks.back();
        m_node->removeChildNode(last);
        delete last;
        m_chunks.pop_back();
        m_final.pop_back();
    }
    m_uploaded = points;

    const double width = std::max(1, stroke.width);
    int built = 0;
    for (int i = 0; i < chunks; ++i) {
        if (size_t(i) == m_chunks.size()) {
            m_chunks.push_back(newChunkNode());
            m_final.push_back(false);
            m_node->appendChildNode(m_chunks.back());
        } else if (m_final[size_t(i)]) {
            continue;
        }
        stroke::Mesh mesh;
        stroke::chunkGeometry(mesh, points, i, width, stroke::feather, stroke.color, stroke.scaleX, stroke.scaleY);
        QSGGeometryNode* node = m_chunks[size_t(i)];
        QSGGeometry* geometry = node->geometry();
        geometry->allocate(int(mesh.vertices.size()), int(mesh.indices.size()));
        if (!mesh.vertices.isEmpty())
            std::memcpy(geometry->vertexDataAsColoredPoint2D(), mesh.vertices.constData(),
                size_t(mesh.vertices.size()) * sizeof(QSGGeometry::ColoredPoint2D));
        if (!mesh.indices.isEmpty())
            std::memcpy(geometry->indexDataAsUInt(), mesh.indices.constData(),
                size_t(mesh.indices.size()) * sizeof(std::uint32_t));
        node->markDirty(QSGNode::DirtyGeometry);
        ++built;
        m_final[size_t(i)] = qsizetype(i + 1) * stroke::chunkSegments <= finalLimit;
    }
    return built;
}

void LiveStrokeOverlay::forget()
{
    m_node = nullptr;
    m_chunks.clear();
    m_final.clear();
    m_uploaded.clear();
    m_builtId = 0;
    m_builtWidth = 0;
    m_builtColor = 0;
    m_builtScaleX = 1;
    m_builtScaleY = 1;
}

void LiveStrokeOverlay::drop()
{
    if (m_node) {
        if (m_node->parent())
            m_node->parent()->removeChildNode(m_node);
        // Deleting the transform node deletes the chunk nodes under it, so forget() may then
        // simply clear the pointers.
        delete m_node;
    }
    forget();
}

} // namespace qx::capture
