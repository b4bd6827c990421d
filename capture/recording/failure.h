#pragma once

#include <QString>

#include <cstdint>
#include <exception>

namespace qx::capture::recording {

// What the recording engine and everything it calls throw: a short English
// step text ("open MP4") and the HRESULT of the call that failed.
class Failure : public std::exception {
public:
    Failure(QString step, std::uint32_t hr)
        : step_(std::move(step))
        , hr_(hr)
    {
    }
    const QString& step() const { return step_; }
    std::uint32_t hr() const { return hr_; }
    const char* what() const noexcept override { return "recording failure"; }

private:
    QString step_;
    std::uint32_t hr_;
};

// Throws a Failure for a failing (negative) HRESULT; does nothing otherwise.
inline void checkHr(const char* step, std::uint32_t hr)
{
    if (hr & 0x80000000u)
        throw Failure(QString::fromLatin1(step), hr);
}

// The HRESULT as 8 hexadecimal digits, upper case, with leading zeros.
inline QString hrText(std::uint32_t hr)
{
    return QStringLiteral("%1").arg(hr, 8, 16, QLatin1Char('0')).toUpper();
}

} // namespace qx::capture::recording
