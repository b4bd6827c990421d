#pragma once

#include <QString>

// Which form of the reading model runs; the detection model always runs in
// float, so that its boxes are the same whichever form reads. The float form
// runs on every processor. The 8-bit form runs faster only where the
// processor has 8-bit dot products (VNNI): elsewhere the runtime's 8-bit
// products can saturate. QX_OCR_MODEL_FORM=float or =8bit asks for one.
namespace qx::capture::ocr {

enum class ModelForm { Float, EightBit };

struct ModelFormChoice {
    ModelForm form = ModelForm::Float;
    // A line for the log when the request was refused or not understood.
    QString note;
};

// The form for `request` ("float", "8bit", or empty for the processor's own
// pick) on a processor with or without VNNI.
ModelFormChoice chooseModelForm(const QString& request, bool vnni);

// Whether this processor has 8-bit dot products (AVX-512 VNNI or AVX-VNNI).
bool hasVnni();

// The form this process asks for: chooseModelForm over QX_OCR_MODEL_FORM and
// this processor, its note logged the first time. Any thread.
ModelForm requestedModelForm();

// "float" or "8bit".
QString modelFormName(ModelForm form);

} // namespace qx::capture::ocr
