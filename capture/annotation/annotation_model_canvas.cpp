/*
 * Reports the id of the item the canvas has in progress, be it one being drawn, a brush redaction
 * being drawn, or an item whose text or note is open for editing, reading gesture and text-edit
 * state and giving nullopt when none fits.
 */
#include "capture/annotation/annotation_model.h"
#include "capture/annotation/annotation_model_state.h"

namespace qx::capture {

std::optional<std::uint32_t> AnnotationModel::drawnItemId() const
{
    const GestureState& g = m_state->gesture;
    // Until its command is applied, a drawn item is not in the document, so there is no id to
    // report.
    if (m_gesture != Draw || !g.applied)
        return std::nullopt;
    const auto* add = dynamic_cast<const annot::AddItems*>(g.command.get());
    if (!add || add->items.isEmpty())
        return std::nullopt;
    return add->items.first().id;
}

std::optional<std::uint32_t> AnnotationModel::brushPreviewId() const
{
    const std::optional<std::uint32_t> id = drawnItemId();
    if (!id)
        return std::nullopt;
    const annot::Item* item = m_document.findItem(*id);
    if (!item || !item->isBrushRedaction())
        return std::nullopt;
    return id;
}

std::optional<std::uint32_t> AnnotationModel::editedTextId() const
{
    if (!m_textEdit || m_textEdit->note || m_textEdit->id == 0)
        return std::nullopt;
    return m_textEdit->id;
}

std::optional<std::uint32_t> AnnotationModel::editedNumberId() const
{
    if (!m_textEdit || !m_textEdit->note)
        return std::nullopt;
    return m_textEdit->id;
}

} // namespace qx::capture
