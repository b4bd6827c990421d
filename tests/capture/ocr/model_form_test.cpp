#include "capture/ocr/model_form.h"

#include <gtest/gtest.h>

namespace qx::capture::ocr {
namespace {

TEST(ModelForm, TheProcessorPicksUnlessAskedAndEightBitOnlyWithVnni)
{
    const struct {
        const char* request;
        bool vnni;
        ModelForm form;
        bool noted;
    } cases[] = {
        {"", true, ModelForm::EightBit, false},
        {"", false, ModelForm::Float, false},
        {"float", true, ModelForm::Float, false},
        {"float", false, ModelForm::Float, false},
        {"8bit", true, ModelForm::EightBit, false},
        {"8bit", false, ModelForm::Float, true}, // refused: the products would saturate
        {"int8", true, ModelForm::EightBit, true}, // not understood: the processor's pick
        {"Float", false, ModelForm::Float, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << '"' << c.request << "\" vnni " << c.vnni);
        const ModelFormChoice choice = chooseModelForm(QString::fromLatin1(c.request), c.vnni);
        EXPECT_EQ(choice.form, c.form);
        EXPECT_EQ(!choice.note.isEmpty(), c.noted) << choice.note.toStdString();
        if (c.noted) {
            EXPECT_TRUE(choice.note.contains(QStringLiteral("QX_OCR_MODEL_FORM=") + QString::fromLatin1(c.request)))
                << choice.note.toStdString();
        }
    }
    EXPECT_EQ(modelFormName(ModelForm::Float), "float");
    EXPECT_EQ(modelFormName(ModelForm::EightBit), "8bit");
}

// The runtime takes its dot-product kernels only past AVX2 and FMA, and where
// it has the AVX-512 core only the AVX-512 ones; a processor whose VNNI bit it
// passes over (as a virtual machine's mask can leave one) saturates.
TEST(ModelForm, EightBitProductsAreExactOnlyWhereTheRuntimeTakesDotProducts)
{
    const struct {
        const char* processor;
        ProcessorFeatures features;
        bool exact;
    } cases[] = {
        {"x86-64 baseline", {}, false},
        {"AVX2 and FMA", {.avx2 = true, .fma = true}, false},
        {"AVX-VNNI", {.avx2 = true, .fma = true, .avxVnni = true}, true},
        {"AVX-512 core", {.avx2 = true, .fma = true, .avx512Core = true}, false},
        {"AVX-512 VNNI", {.avx2 = true, .fma = true, .avx512Core = true, .avx512Vnni = true}, true},
        {"both VNNI", {.avx2 = true, .fma = true, .avxVnni = true, .avx512Core = true, .avx512Vnni = true}, true},
        {"AVX-VNNI under the AVX-512 core", {.avx2 = true, .fma = true, .avxVnni = true, .avx512Core = true}, false},
        {"AVX-512 VNNI without the core", {.avx2 = true, .fma = true, .avx512Vnni = true}, false},
        {"AVX-VNNI without FMA", {.avx2 = true, .avxVnni = true}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(exactEightBitProducts(c.features), c.exact) << c.processor;
}

} // namespace
} // namespace qx::capture::ocr
