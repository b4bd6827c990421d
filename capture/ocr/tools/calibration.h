#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// The calibration of the reading model for its 8-bit form: the model with
// its convolutions' inputs and outputs made outputs too (quantize_model.py
// --expose) run over the calibration lines, each given as a read gives it.
namespace qx::capture::ocr::calibration {

// {tensor: {"least", "most", "values"}} as JSON: the least and greatest value
// each output held over all runs and how many values it gave a run, on
// average. Throws on runtime errors.
QByteArray calibrate(const QString& runtimeFolder, const QString& exposedModel);

} // namespace qx::capture::ocr::calibration
