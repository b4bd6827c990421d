/*
 * Rebuilds the raw bytes of vocabulary tokens from the printable characters that the JSON file
 * spells them in. The inverse table is built once, on first use, and read through byteOfCharacter;
 * loadTokenizer applies that to the text of each token past the special ids and files the result
 * under the token's id. A token that fails to decode ends the whole load with an exception, so no
 * partial vocabulary is returned.
 */
#include "capture/formula/formula_tokenizer.h"

#include "capture/settings/outside_file.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <stdexcept>

namespace qx::capture::formula {

namespace {

// The 256 characters below U+0100 plus the 68 from there on: 0x100 + 68 = 0x144.
constexpr int alphabetSize = 0x144;
constexpr int lastSpecialId = 4;
constexpr qsizetype minimumEntries = 100;

bool printsAsItself(int byte)
{
    return (byte >= 0x21 && byte <= 0x7E) || (byte >= 0xA1 && byte <= 0xAC) || (byte >= 0xAE && byte <= 0xFF);
}

// Characters U+0000 to U+0143 to bytes; -1 where a character stands for none.
const std::array<int, alphabetSize>& characterBytes()
{
    static const std::array<int, alphabetSize> table = [] {
        std::array<int, alphabetSize> bytes;
        bytes.fill(-1);
        // Bytes that do not print take the next free character in byte order: 0x00 gives U+0100
        // and the space, 0x20, gives U+0120.
        int next = 0x100;
        for (int byte = 0; byte < 256; ++byte)
            bytes[printsAsItself(byte) ? byte : next++] = byte;
        return bytes;
    }();
    return table;
}

} // namespace

std::optional<char> byteOfCharacter(char32_t character)
{
    if (character >= alphabetSize)
        return std::nullopt;
    const int byte = characterBytes()[character];
    if (byte < 0)
        return std::nullopt;
    return static_cast<char>(byte);
}

std::vector<QByteArray> loadTokenizer(const QString& path)
{
    const std::optional<QByteArray> text = readOutsideFile(path, 256 << 20);
    if (!text)
        throw std::runtime_error("tokenizer.json did not open");
    const QJsonDocument document = QJsonDocument::fromJson(*text);
    const QJsonValue model = document.object().value(QLatin1String("model"));
    const QJsonValue vocab = model.toObject().value(QLatin1String("vocab"));
    if (!model.isObject() || !vocab.isObject() || vocab.toObject().size() < minimumEntries)
        throw std::runtime_error("tokenizer.json has no vocabulary");

    const QJsonObject entries = vocab.toObject();
    // Sized by the entry count, so ids have to lie in 0 to count - 1 for the index below to hold;
    // an id that no entry uses leaves an empty slot.
    std::vector<QByteArray> vocabulary(static_cast<std::size_t>(entries.size()));
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        const qint64 id = it.value().toInteger(-1);
        if (id < 0 || id >= entries.size())
            throw std::runtime_error("tokenizer.json has a token out of its range");
        if (id <= lastSpecialId)
            continue;
        QByteArray bytes;
        for (char32_t character : it.key().toUcs4()) {
            const std::optional<char> byte = byteOfCharacter(character);
            if (!byte)
                throw std::runtime_error("tokenizer.json has a token that is not bytes");
            bytes.append(*byte);
        }
        vocabulary[static_cast<std::size_t>(id)] = bytes;
    }
    return vocabulary;
}

} // namespace qx::capture::formula
