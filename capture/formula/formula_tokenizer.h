#pragma once

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// The formula model's byte-level vocabulary: token texts written in the
// byte-to-character alphabet (printable bytes as themselves, the 68 others as
// U+0100 onwards), read from the tokenizer file's "model" / "vocab" object.
namespace qx::capture::formula {

// The byte a vocabulary character stands for; empty for a character outside
// the alphabet.
std::optional<char> byteOfCharacter(char32_t character);

// The bytes of every token, indexed by id; ids 0 to 4 stay empty. Throws
// std::runtime_error with a short English text when the file does not open,
// holds fewer than 100 entries, or has an id or a text outside the alphabet.
std::vector<QByteArray> loadTokenizer(const QString& path);

} // namespace qx::capture::formula
