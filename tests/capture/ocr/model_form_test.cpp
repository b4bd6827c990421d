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

} // namespace
} // namespace qx::capture::ocr
