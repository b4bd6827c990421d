/*
 * Builds PDF files in memory for tests, plain or protected with a user and an owner password.
 * Callers make page content with the text and box functions, put it into pages and get the
 * finished bytes back. Both kinds go through writePdf, which numbers the objects, records where
 * each begins and writes the cross-reference table from those offsets. For a protected file the
 * Security object derives all keys beforehand, and each page's content is encrypted under its own
 * object number. The output depends on the arguments alone, so equal calls give equal bytes.
 */
#include "tests/extract/pdf_documents.h"

#include "extract/md5.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace qx::extract::test {

namespace {

const unsigned char passwordPadding[32] = {0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF,
    0xFA, 0x01, 0x08, 0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};
// Used twice, hashed into the file key and printed as /P. A reader derives the key from the
// printed value, so the two must agree.
constexpr std::int32_t permissions = -4;
// In bytes; the encryption dictionary states the same length as 128 bits, and both must change
// together.
constexpr std::size_t keyLength = 16;

// Turns each pair of hex digits back into one byte, so 32 digits give the 16 raw bytes the key
// steps need.
std::string md5(const std::string& bytes)
{
    const std::string hex = md5Hex(bytes);
    std::string raw;
    for (std::size_t i = 0; i < hex.size(); i += 2)
        raw.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return raw;
}

// The same call encrypts and decrypts, and the output is as long as the input. The key must not be
// empty, because its size is a divisor.
std::string rc4(const std::string& key, const std::string& data)
{
    std::array<unsigned char, 256> s;
    for (int i = 0; i < 256; ++i)
        s[i] = static_cast<unsigned char>(i);
    for (int i = 0, j = 0; i < 256; ++i) {
        j = (j + s[i] + static_cast<unsigned char>(key[i % key.size()])) & 0xFF;
        std::swap(s[i], s[j]);
    }
    std::string out = data;
    for (std::size_t k = 0, i = 0, j = 0; k < out.size(); ++k) {
        i = (i + 1) & 0xFF;
        j = (j + s[i]) & 0xFF;
        std::swap(s[i], s[j]);
        out[k] = static_cast<char>(out[k] ^ s[(s[i] + s[j]) & 0xFF]);
    }
    return out;
}

// RC4 with the key, then 19 more passes with each key byte XOR the pass number.
std::string rc4Rounds(const std::string& key, std::string data)
{
    for (int round = 0; round < 20; ++round) {
        std::string k = key;
        for (char& c : k)
            c = static_cast<char>(c ^ round);
        data = rc4(k, data);
    }
    return data;
}

// Always gives 32 bytes: a longer password is cut, a shorter one filled from the start of the
// table. "abc" is followed by the first 29 table bytes, and an empty password becomes the whole
// table.
std::string padded(const std::string& password)
{
    std::string out = password.substr(0, 32);
    out.append(reinterpret_cast<const char*>(passwordPadding), 32 - out.size());
    return out;
}

// Expects a digest and hashes it 50 times more, each time over just the first keyLength bytes.
std::string md5Rehashed(std::string digest)
{
    for (int i = 0; i < 50; ++i)
        digest = md5(digest.substr(0, keyLength));
    return digest.substr(0, keyLength);
}

std::string hex(const std::string& bytes)
{
    std::string out;
    char two[3];
    // The unsigned loop variable matters: a negative char would print as more than two digits.
    for (unsigned char c : bytes) {
        std::snprintf(two, sizeof two, "%02X", c);
        out += two;
    }
    return out;
}

// The values build on each other: the owner entry comes first because the file key hashes it, and
// the user entry is made with the file key. Reordering these steps would give a file that no
// password opens.
struct Security {
    std::string fileKey, owner, user, id;

    Security(const PdfPasswords& passwords)
        : id("quillet-test-id!")
    {
        // Without an owner password the user password takes its place, as the format prescribes.
        const std::string ownerKey
            = md5Rehashed(md5(padded(passwords.owner.empty() ? passwords.user : passwords.owner)));
        owner = rc4Rounds(ownerKey, padded(passwords.user));
        std::string p(4, '\0');
        // The lowest byte goes first, so -4 becomes FC FF FF FF.
        for (int i = 0; i < 4; ++i)
            p[i] = static_cast<char>((static_cast<std::uint32_t>(permissions) >> (8 * i)) & 0xFF);
        fileKey = md5Rehashed(md5(padded(passwords.user) + owner + p + id));
        // The check value has 16 bytes; the zeros fill the entry up to the 32 that the format
        // requires.
        user = rc4Rounds(fileKey, md5(std::string(reinterpret_cast<const char*>(passwordPadding), 32) + id))
            + std::string(16, '\0');
    }

    // The key depends on the object number, low byte first, followed by two zero bytes for
    // generation 0. The number passed must be the one the object gets in the file, or its content
    // decrypts to noise.
    std::string encrypt(int object, const std::string& data) const
    {
        std::string salt = fileKey;
        salt += {static_cast<char>(object & 0xFF), static_cast<char>((object >> 8) & 0xFF),
            static_cast<char>((object >> 16) & 0xFF), 0, 0};
        return rc4(md5(salt).substr(0, std::min<std::size_t>(keyLength + 5, 16)), data);
    }
};

// Keeps six significant digits. Values of a million and more would switch to exponent form, which
// PDF does not allow, so sizes and positions must stay below that.
std::string number(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

std::string writePdf(const std::vector<PdfPage>& pages, const std::optional<Security>& security)
{
    std::vector<std::string> objects;
    std::string kids;
    // Objects 1 to 3 are the catalog, the page tree and the font. Page i then takes number 4 + 2i
    // and its content 5 + 2i, so the second page is 6 and 7. The order of the push_back calls
    // below must match this.
    for (std::size_t i = 0; i < pages.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    objects.push_back("<< /Type /Catalog /Pages 2 0 R >>");
    objects.push_back("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
    objects.push_back("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const PdfPage& page = pages[i];
        const int contentObject = static_cast<int>(5 + 2 * i);
        objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 " + number(page.width) + " "
            + number(page.height) + "] /Resources << /Font << /F1 3 0 R >> >> /Contents "
            + std::to_string(contentObject) + " 0 R >>");
        // Encryption comes before the length is written, so /Length describes the bytes actually
        // stored.
        const std::string stream = security ? security->encrypt(contentObject, page.content) : page.content;
        objects.push_back("<< /Length " + std::to_string(stream.size()) + " >>\nstream\n" + stream + "\nendstream");
    }
    // Added last, so that its number is simply the object count and the page numbering stays the
    // same with and without encryption.
    if (security)
        objects.push_back("<< /Filter /Standard /V 2 /R 3 /Length 128 /P " + std::to_string(permissions) + " /O <"
            + hex(security->owner) + "> /U <" + hex(security->user) + "> >>");

    std::string pdf = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so the offset points at its first byte.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    // The count includes object 0, the head of the free list. Each entry must be exactly 20 bytes
    // long, which is why a space stands before the newline.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t offset : offsets) {
        std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
        pdf += entry;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R";
    // The identifier is part of the file key's hash, so a reader needs it here to derive the same
    // key.
    if (security)
        pdf += " /Encrypt " + std::to_string(objects.size()) + " 0 R /ID [<" + hex(security->id) + "> <"
            + hex(security->id) + ">]";
    pdf += " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Parentheses and backslashes would end or alter the string, so each gets a backslash in front.
std::string literal(const std::string& text)
{
    std::string out = "(";
    for (char c : text) {
        if (c == '(' || c == ')' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + ")";
}

} // namespace

std::string makePdf(const std::vector<PdfPage>& pages)
{
    return writePdf(pages, std::nullopt);
}

std::string makeEncryptedPdf(const std::vector<PdfPage>& pages, const PdfPasswords& passwords)
{
    return writePdf(pages, Security(passwords));
}

// The first line starts at x, y, measured from the bottom left. T* then moves down by the 14 units
// set with TL, so after a line at 700 the next is at 686.
std::string pdfTextLines(const std::vector<std::string>& lines, double x, double y)
{
    std::string content = "BT /F1 12 Tf 14 TL " + number(x) + " " + number(y) + " Td";
    for (std::size_t i = 0; i < lines.size(); ++i)
        content += (i ? " T* " : " ") + literal(lines[i]) + " Tj";
    return content + " ET\n";
}

// The caller measures from the top of the page, PDF from the bottom, and the rectangle starts at
// its lower corner. On a page 792 high, a box 20 high at top 72 gets 792 - 72 - 20 = 700.
std::string pdfFilledBox(
    double pageHeight, double left, double top, double width, double height, double red, double green, double blue)
{
    return number(red) + " " + number(green) + " " + number(blue) + " rg " + number(left) + " "
        + number(pageHeight - top - height) + " " + number(width) + " " + number(height) + " re f\n";
}

} // namespace qx::extract::test
