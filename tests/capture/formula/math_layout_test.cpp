// Scripts on slanted letters, placed by Latin Modern Math's own italic
// corrections and cut-ins, read here straight from the installed font file.
#include "capture/formula/latex_parser.h"
#include "capture/formula/math_layout.h"
#include "capture/formula/normalizer.h"

#include <hb-ot.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace qx::capture;
using formula::LayoutBox;
using formula::LayoutItem;

namespace {

// The font file the library holds, as HarfBuzz reads it at its design size.
class FontFile {
public:
    FontFile()
    {
        hb_blob_t* blob = hb_blob_create_from_file(QUILLET_MATH_FONT);
        hb_face_t* face = hb_face_create(blob, 0);
        hb_blob_destroy(blob);
        font_.reset(hb_font_create(face));
        hb_font_set_scale(font_.get(), int(hb_face_get_upem(face)), int(hb_face_get_upem(face)));
        hb_face_destroy(face);
    }

    hb_codepoint_t glyph(char32_t c) const
    {
        hb_codepoint_t g = 0;
        hb_font_get_nominal_glyph(font_.get(), c, &g);
        return g;
    }
    double advance(hb_codepoint_t g) const { return hb_font_get_glyph_h_advance(font_.get(), g); }
    double italic(hb_codepoint_t g) const { return hb_ot_math_get_glyph_italics_correction(font_.get(), g); }
    double kern(hb_codepoint_t g, hb_ot_math_kern_t corner, double height) const
    {
        return hb_ot_math_get_glyph_kerning(font_.get(), g, corner, hb_position_t(std::lround(height)));
    }
    // The ink's top (positive) and bottom (negative) above the baseline.
    std::pair<double, double> ink(hb_codepoint_t g) const
    {
        hb_glyph_extents_t e{};
        hb_font_get_glyph_extents(font_.get(), g, &e);
        return {e.y_bearing, e.y_bearing + e.height};
    }

private:
    struct Release {
        void operator()(hb_font_t* font) const { hb_font_destroy(font); }
    };
    std::unique_ptr<hb_font_t, Release> font_;
};

LayoutBox layout(const char16_t* latex)
{
    QString error;
    const LayoutBox box = formula::layoutFormula(latex::normalize(latex::parse(QStringView(latex), false)), &error);
    EXPECT_TRUE(error.isEmpty()) << error.toStdString();
    return box;
}

const LayoutItem* glyphItem(const LayoutBox& box, hb_codepoint_t glyph)
{
    const auto found = std::find_if(box.items.begin(), box.items.end(),
        [glyph](const LayoutItem& item) { return item.kind == LayoutItem::Glyph && item.glyph == glyph; });
    return found == box.items.end() ? nullptr : &*found;
}

constexpr char32_t italicF = 0x1D453, italicX = 0x1D465;

} // namespace

TEST(MathLayout, SlantedLettersCarryTheirItalicCorrection)
{
    const FontFile font;
    const hb_codepoint_t f = font.glyph(italicF), x = font.glyph(italicX);
    ASSERT_GT(font.italic(f), 0) << "a check that cannot fail";
    const LayoutBox fx = layout(u"fx");
    ASSERT_NE(glyphItem(fx, x), nullptr);
    EXPECT_DOUBLE_EQ(glyphItem(fx, x)->x, font.advance(f) + font.italic(f));
}

TEST(MathLayout, ScriptsStandWhereTheFontsItalicCorrectionAndCutInsPutThem)
{
    const FontFile font;
    // A letter's advance leaves its slant out, an operator's takes it in (its
    // display form here): the superscript stands after the slant, the subscript under it.
    struct Case {
        const char16_t* latex;
        char32_t sup; // 0: none
        char32_t sub; // 0: none
        bool slantInAdvance;
    };
    for (const Case& c : {Case{u"f^2", U'2', 0, false}, Case{u"P_1", 0, U'1', false}, Case{u"P_1^2", U'2', U'1', false},
             Case{u"f_1", 0, U'1', false}, Case{u"\\int_a^b", 0x1D44F, 0x1D44E, true}}) {
        SCOPED_TRACE(QString::fromUtf16(c.latex).toStdString());
        const LayoutBox box = layout(c.latex);
        ASSERT_FALSE(box.items.empty());
        ASSERT_EQ(box.items.front().x, 0);
        const hb_codepoint_t base = box.items.front().glyph;
        ASSERT_GT(font.italic(base), 0);
        const double slant = font.italic(base);
        const double upright = c.slantInAdvance ? font.advance(base) - slant : font.advance(base);
        const auto [baseTop, baseBottom] = font.ink(base);
        const double baseShift = -box.items.front().y; // an operator is centred on the axis
        // The cut-ins the font gives at the two heights where base and script meet; the smaller wins.
        // (Latin Modern Math lists no cut-ins, so these come to 0 with it: the slant carries the case.)
        const auto cutIn = [&](const LayoutItem& script, hb_codepoint_t g, hb_ot_math_kern_t baseCorner,
                               hb_ot_math_kern_t scriptCorner, double meet, double other) {
            const double shift = -script.y; // the script's baseline above the base's
            const auto at = [&](double h) {
                return font.kern(base, baseCorner, h - baseShift)
                    + font.kern(g, scriptCorner, (h - shift) / script.scaleY) * script.scaleX;
            };
            return std::max(at(meet), at(other));
        };
        if (c.sup) {
            const hb_codepoint_t g = font.glyph(c.sup);
            const LayoutItem* sup = glyphItem(box, g);
            ASSERT_NE(sup, nullptr);
            const double bottom = -sup->y + font.ink(g).second * sup->scaleY;
            EXPECT_NEAR(sup->x,
                upright + slant
                    + cutIn(
                        *sup, g, HB_OT_MATH_KERN_TOP_RIGHT, HB_OT_MATH_KERN_BOTTOM_LEFT, bottom, baseTop + baseShift),
                1e-6);
        }
        if (c.sub) {
            const hb_codepoint_t g = font.glyph(c.sub);
            const LayoutItem* sub = glyphItem(box, g);
            ASSERT_NE(sub, nullptr);
            const double top = -sub->y + font.ink(g).first * sub->scaleY;
            EXPECT_NEAR(sub->x,
                upright
                    + cutIn(
                        *sub, g, HB_OT_MATH_KERN_BOTTOM_RIGHT, HB_OT_MATH_KERN_TOP_LEFT, top, baseBottom + baseShift),
                1e-6);
        }
    }
}
