#pragma once

#include <QByteArray>
#include <QString>

#include <string>

// The calibration of a recognition model for its 8-bit form: the model with
// its convolutions' inputs and outputs made outputs too (quantize_model.py
// --expose) run over the calibration pictures, detection's screens or
// reading's lines, each given as a read gives it.
namespace qx::capture::ocr::calibration {

enum class Kind { Detection, Reading };

// {tensor: {"least", "most", "values"}} as JSON: the least and greatest value
// each output held over all runs and how many values it gave a run, on
// average. Throws on runtime errors.
QByteArray calibrate(const QString& runtimeFolder, const QString& exposedModel, Kind kind);

} // namespace qx::capture::ocr::calibration
