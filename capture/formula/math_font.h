#pragma once

#include <QRawFont>

#include <memory>
#include <vector>

struct hb_font_t;

namespace qx::capture::formula {

// The OpenType MATH table values the layout uses, in font design units.
struct MathConstants {
    int scriptPercentScaleDown = 70;
    int scriptScriptPercentScaleDown = 50;
    int displayOperatorMinHeight = 0;
    int axisHeight = 0;
    int accentBaseHeight = 0;
    int subscriptShiftDown = 0;
    int subscriptTopMax = 0;
    int subscriptBaselineDropMin = 0;
    int superscriptShiftUp = 0;
    int superscriptBottomMin = 0;
    int superscriptBaselineDropMax = 0;
    int subSuperscriptGapMin = 0;
    int spaceAfterScript = 0;
    int upperLimitGapMin = 0;
    int upperLimitBaselineRiseMin = 0;
    int lowerLimitGapMin = 0;
    int lowerLimitBaselineDropMin = 0;
    int fractionNumeratorShiftUp = 0;
    int fractionNumeratorDisplayStyleShiftUp = 0;
    int fractionDenominatorShiftDown = 0;
    int fractionDenominatorDisplayStyleShiftDown = 0;
    int fractionNumeratorGapMin = 0;
    int fractionNumDisplayStyleGapMin = 0;
    int fractionRuleThickness = 0;
    int fractionDenominatorGapMin = 0;
    int fractionDenomDisplayStyleGapMin = 0;
    int overbarVerticalGap = 0;
    int overbarRuleThickness = 0;
    int underbarVerticalGap = 0;
    int underbarRuleThickness = 0;
    int radicalVerticalGap = 0;
    int radicalDisplayStyleVerticalGap = 0;
    int radicalRuleThickness = 0;
    int radicalExtraAscender = 0;
    int radicalKernBeforeDegree = 0;
    int radicalKernAfterDegree = 0;
    int radicalDegreeBottomRaisePercent = 60;
};

struct GlyphVariant {
    quint32 glyph;
    int advance; // height for vertical, width for horizontal variants
};

// A glyph built from parts, for sizes beyond the largest variant; parts run bottom to top.
struct GlyphAssembly {
    struct Part {
        quint32 glyph;
        int fullAdvance;
        bool extender;
    };
    std::vector<Part> parts;
    int minOverlap = 0;
};

// Where a script meets its base: the corners of a glyph's math kerning.
enum class KernCorner { TopRight, TopLeft, BottomRight, BottomLeft };

// A glyph's ink in design units, heights above the baseline.
struct InkExtent {
    double top = 0;
    double bottom = 0;
};

// The math font held in the library's resources, read once.
class MathFont {
public:
    // The one font of the process, or null when the resource cannot be read.
    static const MathFont* instance();

    int unitsPerEm() const { return m_unitsPerEm; }
    const MathConstants& constants() const { return m_constants; }
    // A font whose pixel size is the design size: outlines and advances in design units.
    const QRawFont& raw() const { return m_raw; }
    quint32 glyph(char32_t codePoint) const;
    // Larger forms of a glyph, smallest first (the glyph itself included when the table lists it).
    std::vector<GlyphVariant> variants(quint32 glyph, bool vertical) const;
    // The parts of a vertical glyph, empty when the font has none.
    GlyphAssembly verticalAssembly(quint32 glyph) const;
    // The MATH table's italic correction of a glyph, 0 when it lists none.
    int italicCorrection(quint32 glyph) const;
    // The MATH table's kerning at a corner of a glyph for a height (design
    // units, rounded to the unit as the table is); 0 where it lists none.
    int kerning(quint32 glyph, KernCorner corner, double height) const;
    InkExtent ink(quint32 glyph) const;

private:
    struct HbFontRelease {
        void operator()(hb_font_t* font) const;
    };

    MathFont() = default;
    // The offset of a glyph's construction table in the MATH table, 0 when it has none.
    int construction(quint32 glyph, bool vertical) const;
    bool load();

    QByteArray m_bytes;
    QRawFont m_raw;
    int m_unitsPerEm = 1000;
    MathConstants m_constants;
    QByteArray m_math;
    // HarfBuzz's view of the same bytes, at the design size.
    std::unique_ptr<hb_font_t, HbFontRelease> m_hb;
};

} // namespace qx::capture::formula
