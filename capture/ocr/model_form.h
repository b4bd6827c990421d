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

// What the runtime picks its 8-bit product kernels by.
struct ProcessorFeatures {
    bool avx2 = false;
    bool fma = false;
    bool avxVnni = false;
    // AVX-512 F, BW, DQ and VL, their state saved by the system.
    bool avx512Core = false;
    bool avx512Vnni = false;
};

// Whether the runtime's 8-bit products are exact (dot-product kernels) on a
// processor with `features`. It takes them only past AVX2 and FMA, and where
// it has the AVX-512 core its AVX-512 kernels replace the AVX ones, so there
// only AVX-512 VNNI counts.
bool exactEightBitProducts(const ProcessorFeatures& features);

// This processor's features.
ProcessorFeatures processorFeatures();

// Whether this processor has 8-bit dot products (VNNI) that the runtime uses:
// exactEightBitProducts over processorFeatures().
bool hasVnni();

// The form this process asks for: chooseModelForm over QX_OCR_MODEL_FORM and
// this processor, its note logged the first time. Any thread.
ModelForm requestedModelForm();

// "float" or "8bit".
QString modelFormName(ModelForm form);

} // namespace qx::capture::ocr
