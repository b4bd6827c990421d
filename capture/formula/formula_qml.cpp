// CaptureFormula, FormulaView and PictureView in the QML module Quillet.
#include "capture/formula/capture_formula.h"
#include "capture/formula/formula_view.h"
#include "capture/uikit/quillet_module.h"

#include <QtQml/qqml.h>

namespace qx::capture {

namespace {

// Initialising this constant hands the three registration callbacks to uikit during static
// initialisation. The comma operator runs the calls from left to right and the closing true
// supplies the value, so the constant matters for its side effects and nothing needs to read it.
const bool addedToModule = (uikit::addQuilletType(uikit::QuilletType::CaptureFormula,
                                [] {
                                    qmlRegisterUncreatableType<CaptureFormula>("Quillet", 1, 0, "CaptureFormula",
                                        QStringLiteral("Provided by the application"));
                                }),
    uikit::addQuilletType(
        uikit::QuilletType::FormulaView, [] { qmlRegisterType<FormulaView>("Quillet", 1, 0, "FormulaView"); }),
    uikit::addQuilletType(
        uikit::QuilletType::PictureView, [] { qmlRegisterType<PictureView>("Quillet", 1, 0, "PictureView"); }),
    true);

} // namespace

} // namespace qx::capture
