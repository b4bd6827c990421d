/*
 * Loads the math font embedded in the program and answers questions about its glyphs in design
 * units. load runs once, through instance, and sets up two views of the same bytes: a QRawFont for
 * outlines and glyph lookup, and a HarfBuzz font for italic corrections, kerning and ink.
 * Constants, larger variants and assemblies are read directly from the MATH table through Reader,
 * with offsets counted from the start of that table. The query methods change nothing afterwards.
 */
#include "capture/formula/math_font.h"

#include <QFile>

#include <hb-ot.h>

#include <cmath>

namespace qx::capture::formula {

namespace {

// Reads big-endian 16-bit values. It holds a reference, so the byte array must outlive it; the
// methods below pass the member m_math.
class Reader {
public:
    explicit Reader(const QByteArray& data)
        : m_data(data)
    {
    }
    int u16(int at) const
    {
        // An offset outside the data reads as 0, which callers take for a missing table or an
        // empty count, so a truncated table is not read past its end.
        if (at < 0 || at + 2 > m_data.size())
            return 0;
        return (quint8(m_data[at]) << 8) | quint8(m_data[at + 1]);
    }
    // Reinterprets the same 16 bits as signed: 0xFF38 is 65336 through u16 and -200 here.
    int s16(int at) const { return qint16(quint16(u16(at))); }

private:
    const QByteArray& m_data;
};

// The coverage index of a glyph in an OpenType coverage table, -1 when not covered.
int coverageIndex(const Reader& r, int table, quint32 glyph)
{
    const int format = r.u16(table);
    const int count = r.u16(table + 2);
    if (format == 1) {
        for (int i = 0; i < count; ++i) {
            if (quint32(r.u16(table + 4 + 2 * i)) == glyph)
                return i;
        }
    } else if (format == 2) {
        // Each range record is 6 bytes: first glyph, last glyph, and the index of the first. With
        // a range 40 to 49 starting at index 10, glyph 43 gives 10 + 3 = 13.
        for (int i = 0; i < count; ++i) {
            const int at = table + 4 + 6 * i;
            const quint32 start = quint32(r.u16(at));
            const quint32 end = quint32(r.u16(at + 2));
            if (glyph >= start && glyph <= end)
                return r.u16(at + 4) + int(glyph - start);
        }
    }
    return -1;
}

} // namespace

const MathFont* MathFont::instance()
{
    // The static is initialised once, so a failed load is remembered as null and not tried again.
    // A loaded font is never deleted.
    static const MathFont* font = [] {
        auto* f = new MathFont;
        if (!f->load()) {
            delete f;
            return static_cast<MathFont*>(nullptr);
        }
        return f;
    }();
    return font;
}

bool MathFont::load()
{
    QFile file(QStringLiteral(":/formula/latinmodern-math.otf"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_bytes = file.readAll();
    // This size is used only to learn the units per em; the font is then reopened at that pixel
    // size, which makes one pixel equal one design unit.
    QRawFont probe(m_bytes, 12);
    if (!probe.isValid())
        return false;
    m_unitsPerEm = int(probe.unitsPerEm());
    m_raw = QRawFont(m_bytes, m_unitsPerEm);
    m_math = m_raw.fontTable("MATH");
    if (m_math.isEmpty())
        return false;
    // The bytes outlive the font: both are kept for the life of the process.
    hb_blob_t* blob
        = hb_blob_create(m_bytes.constData(), unsigned(m_bytes.size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    // The blob points into m_bytes without copying, so m_bytes must not be changed or reassigned
    // after this. Each destroy call drops only the local reference: the font keeps the face, and
    // the face keeps the blob.
    hb_face_t* face = hb_face_create(blob, 0);
    hb_blob_destroy(blob);
    m_hb.reset(hb_font_create(face));
    hb_face_destroy(face);
    // With the scale equal to the units per em, HarfBuzz answers in the same design units as the
    // values read by hand.
    hb_font_set_scale(m_hb.get(), m_unitsPerEm, m_unitsPerEm);
    if (!hb_ot_math_has_data(hb_font_get_face(m_hb.get())))
        return false;
    const Reader r(m_math);
    const int c = r.u16(4);
    MathConstants& k = m_constants;
    k.scriptPercentScaleDown = r.s16(c + 0);
    k.scriptScriptPercentScaleDown = r.s16(c + 2);
    k.displayOperatorMinHeight = r.u16(c + 6);
    // Each later constant is a value record of 4 bytes starting at offset 8.
    auto value = [&](int index) { return r.s16(c + 8 + 4 * index); };
    // The index is the record's position in the table, not a running count, so gaps such as 2 to 4
    // are constants left unread. Index 1 reads at offset 12 of the constants table.
    k.axisHeight = value(1);
    k.accentBaseHeight = value(2);
    k.subscriptShiftDown = value(4);
    k.subscriptTopMax = value(5);
    k.subscriptBaselineDropMin = value(6);
    k.superscriptShiftUp = value(7);
    k.superscriptBottomMin = value(9);
    k.superscriptBaselineDropMax = value(10);
    k.subSuperscriptGapMin = value(11);
    k.spaceAfterScript = value(13);
    k.upperLimitGapMin = value(14);
    k.upperLimitBaselineRiseMin = value(15);
    k.lowerLimitGapMin = value(16);
    k.lowerLimitBaselineDropMin = value(17);
    k.fractionNumeratorShiftUp = value(28);
    k.fractionNumeratorDisplayStyleShiftUp = value(29);
    k.fractionDenominatorShiftDown = value(30);
    k.fractionDenominatorDisplayStyleShiftDown = value(31);
    k.fractionNumeratorGapMin = value(32);
    k.fractionNumDisplayStyleGapMin = value(33);
    k.fractionRuleThickness = value(34);
    k.fractionDenominatorGapMin = value(35);
    k.fractionDenomDisplayStyleGapMin = value(36);
    k.overbarVerticalGap = value(39);
    k.overbarRuleThickness = value(40);
    k.underbarVerticalGap = value(42);
    k.underbarRuleThickness = value(43);
    k.radicalVerticalGap = value(45);
    k.radicalDisplayStyleVerticalGap = value(46);
    k.radicalRuleThickness = value(47);
    k.radicalExtraAscender = value(48);
    k.radicalKernBeforeDegree = value(49);
    k.radicalKernAfterDegree = value(50);
    // This one is a plain number after the 51 value records, at offset 8 + 204 = 212.
    k.radicalDegreeBottomRaisePercent = r.s16(c + 8 + 4 * 51);
    return true;
}

// Returns 0 for a character the font lacks; 0 is the missing-glyph slot, so callers test for it
// before drawing.
quint32 MathFont::glyph(char32_t codePoint) const
{
    const QString text = QString::fromUcs4(&codePoint, 1);
    const QList<quint32> glyphs = m_raw.glyphIndexesForString(text);
    return glyphs.isEmpty() ? 0 : glyphs.front();
}

int MathFont::construction(quint32 glyph, bool vertical) const
{
    const Reader r(m_math);
    const int v = r.u16(8);
    if (v == 0)
        return 0;
    const int vertCoverage = r.u16(v + 2);
    const int horizCoverage = r.u16(v + 4);
    const int vertCount = r.u16(v + 6);
    const int index = coverageIndex(r, v + (vertical ? vertCoverage : horizCoverage), glyph);
    if (index < 0)
        return 0;
    // Both directions share one offset array, vertical entries first. With 60 vertical entries,
    // horizontal index 2 is slot 62.
    const int slot = vertical ? index : vertCount + index;
    return v + r.u16(v + 10 + 2 * slot);
}

std::vector<GlyphVariant> MathFont::variants(quint32 glyph, bool vertical) const
{
    std::vector<GlyphVariant> out;
    const int c = construction(glyph, vertical);
    if (c == 0)
        return out;
    const Reader r(m_math);
    // Each variant record is 4 bytes, glyph then advance, starting right after the count.
    const int count = r.u16(c + 2);
    for (int i = 0; i < count; ++i) {
        const int at = c + 4 + 4 * i;
        out.push_back({quint32(r.u16(at)), r.u16(at + 2)});
    }
    return out;
}

GlyphAssembly MathFont::verticalAssembly(quint32 glyph) const
{
    GlyphAssembly out;
    const int c = construction(glyph, true);
    const Reader r(m_math);
    // The first word of a construction is the offset of its assembly, and 0 there means the glyph
    // has variants at most.
    if (c == 0 || r.u16(c) == 0)
        return out;
    const int a = c + r.u16(c);
    out.minOverlap = r.u16(r.u16(8)); // minConnectorOverlap opens the variants table
    const int count = r.u16(a + 4);
    for (int i = 0; i < count; ++i) {
        // Part records are 10 bytes: the glyph at 0, the full advance at 6, and flags at 8 whose
        // lowest bit marks a part that may repeat.
        const int at = a + 6 + 10 * i;
        out.parts.push_back({quint32(r.u16(at)), r.u16(at + 6), (r.u16(at + 8) & 1) != 0});
    }
    return out;
}

// Defined here because the header only forward-declares hb_font_t. Releasing the font also
// releases its hold on the face.
void MathFont::HbFontRelease::operator()(hb_font_t* font) const
{
    hb_font_destroy(font);
}

int MathFont::italicCorrection(quint32 glyph) const
{
    return hb_ot_math_get_glyph_italics_correction(m_hb.get(), glyph);
}

int MathFont::kerning(quint32 glyph, KernCorner corner, double height) const
{
    hb_ot_math_kern_t kern = HB_OT_MATH_KERN_TOP_RIGHT;
    switch (corner) {
    case KernCorner::TopRight:
        break;
    case KernCorner::TopLeft:
        kern = HB_OT_MATH_KERN_TOP_LEFT;
        break;
    case KernCorner::BottomRight:
        kern = HB_OT_MATH_KERN_BOTTOM_RIGHT;
        break;
    case KernCorner::BottomLeft:
        kern = HB_OT_MATH_KERN_BOTTOM_LEFT;
        break;
    }
    // The height must already be in this glyph's own unscaled units; callers divide out their
    // scale first.
    return hb_ot_math_get_glyph_kerning(m_hb.get(), glyph, kern, hb_position_t(std::lround(height)));
}

InkExtent MathFont::ink(quint32 glyph) const
{
    hb_glyph_extents_t extents{};
    if (!hb_font_get_glyph_extents(m_hb.get(), glyph, &extents))
        return {};
    // HarfBuzz gives the height as negative when the ink runs down from its top: a bearing of 700
    // and a height of -710 give top 700 and bottom -10. Without extents both are 0.
    return {double(extents.y_bearing), double(extents.y_bearing + extents.height)};
}

} // namespace qx::capture::formula
