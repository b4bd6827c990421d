#pragma once

#include <QString>

// The recognition components the tests' build step lays out, for the
// benchmarks built with QX_OCR_FIXTURE naming that folder.
namespace qx::bench::ocr {

inline QString fixtureComponents()
{
    return QStringLiteral(QX_OCR_FIXTURE "/components");
}

} // namespace qx::bench::ocr
