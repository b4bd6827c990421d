/*
 * Picks between the float and 8-bit reading model from an optional request and the processor's
 * features. The decisions are plain functions of their arguments, so they can be tried for any
 * processor; requestedModelForm feeds them the real environment and CPU once and keeps the answer
 * for the process.
 */
#include "capture/ocr/model_form.h"

#include <QDebug>

#include <mutex>

namespace qx::capture::ocr {

namespace {

constexpr const char* formVariable = "QX_OCR_MODEL_FORM";

} // namespace

QString modelFormName(ModelForm form)
{
    return form == ModelForm::EightBit ? QStringLiteral("8bit") : QStringLiteral("float");
}

ModelFormChoice chooseModelForm(const QString& request, bool vnni)
{
    const ModelForm own = vnni ? ModelForm::EightBit : ModelForm::Float;
    if (request.isEmpty())
        return {own, {}};
    // The match is exact and case-sensitive: "Float" falls through to the last return and gets the
    // processor's own pick with a note.
    if (request == modelFormName(ModelForm::Float))
        return {ModelForm::Float, {}};
    if (request == modelFormName(ModelForm::EightBit)) {
        if (vnni)
            return {ModelForm::EightBit, {}};
        return {ModelForm::Float,
            QStringLiteral("Text recognition: %1=8bit refused: this processor has no 8-bit dot products (VNNI), "
                           "where the runtime's 8-bit products can saturate and gain little; the reading model "
                           "runs in float, as detection always does")
                .arg(QLatin1String(formVariable))};
    }
    return {own,
        QStringLiteral("Text recognition: %1=%2 is neither float nor 8bit; the reading model runs in %3 "
                       "(detection always runs in float)")
            .arg(QLatin1String(formVariable), request, modelFormName(own))};
}

bool exactEightBitProducts(const ProcessorFeatures& features)
{
    if (!features.avx2 || !features.fma)
        return false;
    // With the AVX-512 core present, avxVnni is ignored: avx512Core and avxVnni true but
    // avx512Vnni false gives false.
    return features.avx512Core ? features.avx512Vnni : features.avxVnni;
}

ProcessorFeatures processorFeatures()
{
    // On other architectures every flag stays false, so the pick is float.
    ProcessorFeatures features;
#if defined(__x86_64__)
    // Each reads false where the system does not save the registers' state.
    __builtin_cpu_init();
    features.avx2 = __builtin_cpu_supports("avx2");
    features.fma = __builtin_cpu_supports("fma");
    features.avxVnni = __builtin_cpu_supports("avxvnni");
    // All four parts must be there; with one missing, avxVnni decides instead.
    features.avx512Core = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw")
        && __builtin_cpu_supports("avx512dq") && __builtin_cpu_supports("avx512vl");
    features.avx512Vnni = __builtin_cpu_supports("avx512vnni");
#endif
    return features;
}

bool hasVnni()
{
    return exactEightBitProducts(processorFeatures());
}

ModelForm requestedModelForm()
{
    // Later changes to the variable have no effect; threads arriving during the first call wait
    // until choice is filled.
    static std::once_flag once;
    static ModelFormChoice choice;
    std::call_once(once, [] {
        choice = chooseModelForm(qEnvironmentVariable(formVariable), hasVnni());
        if (!choice.note.isEmpty())
            qWarning().noquote() << choice.note;
    });
    return choice.form;
}

} // namespace qx::capture::ocr
