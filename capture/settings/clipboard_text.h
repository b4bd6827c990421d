#pragma once

#include <QByteArray>
#include <QString>

// Clipboard text in the two Windows encodings, decoded from the raw bytes of
// a memory block. The X11 clipboard offers text as text/plain only; these
// decoders serve data that arrives in the Windows formats.
namespace qx::clipboardtext {

// UTF-16 (little-endian) text: an odd last byte ignored, cut at the first
// NUL character, each CR LF pair turned into LF.
QString fromUtf16(const QByteArray& bytes);

// 8-bit text: cut at the first NUL byte, every CR removed, decoded in the
// local 8-bit encoding.
QString fromAnsi(const QByteArray& bytes);

// The Unicode text when it is not empty, else the 8-bit text.
QString readText(const QByteArray& unicode, const QByteArray& ansi);

} // namespace qx::clipboardtext
