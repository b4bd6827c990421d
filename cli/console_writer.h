#pragma once

#include "qx/platform/console.h"
#include "qx/platform/errors.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

// The buffered writers of standard output and standard error, and the code
// page that redirected output is encoded in.
namespace qx::cli {

enum class EncodingKind { Utf8, Utf16, Ansi, Oem, Console };

struct EncodingChoice {
    EncodingKind kind = EncodingKind::Utf8;
    bool valid = false;
};

// "utf8", "utf-16le", "ansi", ... in any case.
EncodingChoice parseEncoding(std::string_view text);
// The last --encoding of the command line (before "--"), else QX_ENCODING; none when neither is given.
std::optional<EncodingChoice> earlyEncoding(std::span<const std::string> args);

// A code page: its Windows number (0 when the character set has none) and
// the character set iconv knows it by.
struct CodePage {
    std::uint32_t number = 65001;
    std::string charset = "UTF-8";
    // The number, or the character set's name when it has none.
    std::string name() const;
};

CodePage utf8CodePage();
// The terminal's (and the locale's) code page.
CodePage consoleCodePage();
CodePage codePageFor(EncodingKind kind);
CodePage outputCodePage(std::optional<EncodingChoice> choice, bool parentIsPowerShell);
bool parentIsPowerShell();

class CodePageEncoder {
public:
    explicit CodePageEncoder(CodePage codePage);

    const CodePage& codePage() const { return codePage_; }
    bool lossless() const { return lossless_; }
    // While on, a character the code page cannot hold is written as \uXXXX
    // escapes (one a UTF-16 unit) instead of "?" and is not counted.
    bool jsonEscape = false;

    // Appends `text` encoded; returns whether some character was replaced.
    bool encode(std::string_view text, std::string& out);
    // Encodes character by character; returns how many were replaced.
    std::size_t encodeEach(std::string_view text, std::string& out);

private:
    CodePage codePage_;
    bool lossless_;
    std::unique_ptr<platform::CharsetEncoder> iconv_;
};

class ConsoleWriter {
public:
    // `fd` below 0: no such stream, all output is dropped.
    ConsoleWriter(int fd, CodePage codePage);
    ~ConsoleWriter();
    ConsoleWriter(const ConsoleWriter&) = delete;
    ConsoleWriter& operator=(const ConsoleWriter&) = delete;

    void setOther(ConsoleWriter* other) { other_ = other; }
    void setColour(bool on) { colour_ = on; }
    void setJsonEscape(bool on) { encoder_.jsonEscape = on; }

    bool isConsole() const { return isConsole_; }
    bool colour() const { return colour_; }
    const CodePage& codePage() const { return encoder_.codePage(); }
    std::uint64_t lossyLines() const { return lossyLines_; }
    bool lineLostCharacters() const { return lineMarked_; }
    bool failed() const { return failed_; }
    platform::ErrorCode error() const { return error_; }

    // Text; on a terminal its control characters are shown escaped (line feeds stay).
    void write(std::string_view text);
    // Text written exactly as given, also on a terminal.
    void writeExact(std::string_view text);
    // An escape sequence or carriage return of qx's own.
    void writeControl(std::string_view sequence);
    // `text` in one of the styles: 0 plain, 1 and 3 bold, 2 dim, 4 bold blue,
    // 5 and 8 bold red, 6 magenta, 7 green; plain while colour is off.
    void writeStyled(std::string_view text, std::uint8_t style);
    void newline();
    void writeNul();
    void flush();

private:
    void flushOther();
    void append(std::string_view text);
    void countLines(std::string_view text, bool replaced);
    void recordError(int errnoValue);

    int fd_;
    bool isConsole_;
    bool colour_ = false;
    CodePageEncoder encoder_;
    ConsoleWriter* other_ = nullptr;
    std::string buffer_;
    bool lineMarked_ = false;
    std::uint64_t lossyLines_ = 0;
    bool failed_ = false;
    platform::ErrorCode error_ = 0;
};

} // namespace qx::cli
