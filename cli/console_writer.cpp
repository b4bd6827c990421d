/*
 * Encodes UTF-8 text into a chosen code page, buffers the bytes and writes them to a file
 * descriptor. The encoding is settled first, from the command line, the environment or the parent
 * process, and a writer on a terminal then overrides it with the locale's. Text goes through
 * append, which encodes it into the buffer, and reaches the descriptor in flush once a threshold
 * is passed or the writer is destroyed. Two writers can be linked so that each empties the other
 * before adding its own text, which keeps their output in order. After a failed write a writer
 * drops what it is given.
 */
#include "cli/console_writer.h"

#include "cli/command_table.h"
#include "cli/environment.h"
#include "cli/utf8.h"

#include <cerrno>
#include <unistd.h>

namespace qx::cli {

namespace {

// Checked after a whole text has been appended, so the buffer may grow past the threshold before
// it is flushed.
constexpr std::size_t consoleFlushBytes = 0x8000;
constexpr std::size_t fileFlushBytes = 0x10000;
constexpr std::size_t writePiece = 0x100000;

// Little-endian, low byte first. A character beyond U+FFFF becomes a surrogate pair: U+1F600 less
// 0x10000 is 0xF600, which splits into D83D and DE00 and is stored as 3D D8 00 DE.
void appendUtf16(std::string& out, char32_t c)
{
    auto unit = [&](char16_t u) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(static_cast<char16_t>(0xD800 + (c >> 10)));
        unit(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    } else {
        unit(static_cast<char16_t>(c));
    }
}

void appendJsonEscape(std::string& out, char32_t c)
{
    static constexpr char hex[] = "0123456789abcdef";
    auto unit = [&](unsigned u) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(u >> shift) & 0xF];
    };
    if (c >= 0x10000) {
        c -= 0x10000;
        unit(0xD800 + (c >> 10));
        unit(0xDC00 + (c & 0x3FF));
    } else {
        unit(c);
    }
}

// Control characters from outside must not act on a terminal: CR LF stays a
// line break, a lone CR shows as "\n", other C0 and C1 controls and DEL as a blank.
bool needsTerminalEscape(std::string_view text)
{
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F)
            return true;
        // C1 controls U+0080 to U+009F are the byte pairs C2 80 to C2 9F in UTF-8; C2 A0, the
        // no-break space, passes.
        if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9F)
            return true;
    }
    return false;
}

// Its conditions must match needsTerminalEscape, which decides whether this runs at all. "a\r\nb"
// comes out as "a\nb", while the CR of "a\rb" turns into a visible backslash and n.
std::string terminalEscaped(std::string_view text)
{
    std::string result;
    result.reserve(text.size() + 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            // Only the CR is dropped here; the next pass copies the line feed.
            if (i + 1 < text.size() && text[i + 1] == '\n')
                continue;
            result += "\\n";
        } else if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            result += ' ';
        } else if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80
            && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            result += ' ';
            // Skips the second byte of the pair, which would otherwise be left behind as a stray
            // continuation byte.
            ++i;
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

} // namespace

// An unknown name gives valid = false with the kind still at Utf8, so callers must look at valid
// before using kind.
EncodingChoice parseEncoding(std::string_view text)
{
    static constexpr struct {
        std::string_view name;
        EncodingKind kind;
    } names[] = {
        {"utf8", EncodingKind::Utf8},
        {"utf-8", EncodingKind::Utf8},
        {"utf16", EncodingKind::Utf16},
        {"utf-16", EncodingKind::Utf16},
        {"utf16le", EncodingKind::Utf16},
        {"utf-16le", EncodingKind::Utf16},
        {"ansi", EncodingKind::Ansi},
        {"oem", EncodingKind::Oem},
        {"console", EncodingKind::Console},
    };
    for (const auto& row : names) {
        if (equalsFolded(row.name, text))
            return {row.kind, true};
    }
    return {};
}

// Scans the raw words, without the argument parser. A later --encoding replaces an earlier one
// even when its value is invalid, and an invalid one still wins over the variable.
std::optional<EncodingChoice> earlyEncoding(std::span<const std::string> args)
{
    std::optional<EncodingChoice> choice;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& word = args[i];
        if (word == "--")
            break;
        if (word == "--encoding") {
            // The next word is taken as the value whatever it is, so a "--" right after --encoding
            // does not end the scan.
            if (i + 1 < args.size())
                choice = parseEncoding(args[++i]);
            else
                choice = EncodingChoice{};
        } else if (word.starts_with("--encoding=")) {
            // 11 is the length of "--encoding=".
            choice = parseEncoding(std::string_view(word).substr(11));
        }
    }
    if (choice)
        return choice;
    std::string variable = envValue("QX_ENCODING");
    if (!variable.empty())
        return parseEncoding(variable);
    return std::nullopt;
}

std::string CodePage::name() const
{
    return number ? std::to_string(number) : charset;
}

CodePage utf8CodePage()
{
    return {};
}

CodePage consoleCodePage()
{
    std::string charset = platform::localeCharset();
    return {platform::codePageOfCharset(charset), charset};
}

CodePage codePageFor(EncodingKind kind)
{
    switch (kind) {
    case EncodingKind::Utf8:
        return utf8CodePage();
    case EncodingKind::Utf16:
        return {1200, "UTF-16LE"};
    case EncodingKind::Ansi:
    case EncodingKind::Oem:
    case EncodingKind::Console:
        break;
    }
    return consoleCodePage();
}

// An invalid choice counts as none here and falls through to the defaults.
CodePage outputCodePage(std::optional<EncodingChoice> choice, bool parentPowerShell)
{
    if (choice && choice->valid)
        return codePageFor(choice->kind);
    if (parentPowerShell)
        return consoleCodePage();
    return utf8CodePage();
}

bool parentIsPowerShell()
{
    std::string name = platform::parentProcessName();
    return equalsFolded(name, "pwsh") || equalsFolded(name, "powershell") || equalsFolded(name, "pwsh.exe")
        || equalsFolded(name, "powershell.exe");
}

// lossless_ must read the member codePage_, since the parameter has been moved from by then; this
// relies on codePage_ being declared first.
CodePageEncoder::CodePageEncoder(CodePage codePage)
    : codePage_(std::move(codePage))
    , lossless_(codePage_.number == 65001 || codePage_.number == 1200 || codePage_.number == 54936)
{
    // iconv_ stays null for UTF-8 and UTF-16, which encode handles itself, so encodeEach may only
    // be reached with other code pages.
    if (codePage_.number != 65001 && codePage_.number != 1200)
        iconv_ = std::make_unique<platform::CharsetEncoder>(codePage_.charset);
}

bool CodePageEncoder::encode(std::string_view text, std::string& out)
{
    if (text.empty())
        return false;
    if (codePage_.number == 65001) {
        out += text;
        return false;
    }
    if (codePage_.number == 1200) {
        for (std::size_t pos = 0; pos < text.size();)
            appendUtf16(out, utf8::next(text, pos));
        return false;
    }
    // Tries the whole text in one conversion and goes character by character only when that fails.
    // The second pass starts again at the beginning, so a failed convert must leave nothing in
    // out.
    if (iconv_->convert(text, out))
        return false;
    return encodeEach(text, out) > 0;
}

std::size_t CodePageEncoder::encodeEach(std::string_view text, std::string& out)
{
    std::size_t replaced = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t run = pos;
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80)
            ++run;
        if (run > pos) {
            if (!iconv_->convert(text.substr(pos, run - pos), out))
                out.append(run - pos, '?');
            pos = run;
            continue;
        }
        std::size_t start = pos;
        char32_t c = utf8::next(text, pos);
        if (iconv_->convert(text.substr(start, pos - start), out))
            continue;
        if (jsonEscape) {
            appendJsonEscape(out, c);
        } else {
            out += '?';
            ++replaced;
        }
    }
    return replaced;
}

// A terminal ignores the given code page and uses the locale's. isConsole_ is declared before
// encoder_, so it is already set when the encoder is chosen.
ConsoleWriter::ConsoleWriter(int fd, CodePage codePage)
    : fd_(fd)
    , isConsole_(fd >= 0 && platform::isTerminal(fd))
    , encoder_(isConsole_ ? consoleCodePage() : std::move(codePage))
{
}

// Another writer linked to this one through setOther must not append after this point, as it would
// reach a dead object.
ConsoleWriter::~ConsoleWriter()
{
    flush();
}

// Calls flush, which never calls back here, so two writers that point at each other do not
// recurse.
void ConsoleWriter::flushOther()
{
    if (other_ && !other_->buffer_.empty())
        other_->flush();
}

// The other writer is flushed even when this one has failed or has no stream. Lines are counted
// when this text lost a character, or when an earlier piece of the same line did and its end is
// still to come.
void ConsoleWriter::append(std::string_view text)
{
    flushOther();
    if (failed_ || fd_ < 0)
        return;
    bool replaced = encoder_.encode(text, buffer_);
    if (!isConsole_ && (replaced || lineMarked_))
        countLines(text, replaced);
    if (buffer_.size() >= (isConsole_ ? consoleFlushBytes : fileFlushBytes))
        flush();
}

// Encodes line by line again to find which lines lost characters. For "é\nab\n" without é in the
// code page, the first line is marked and counted, the second is not, and lossyLines_ grows by 1.
void ConsoleWriter::countLines(std::string_view text, bool replaced)
{
    std::string scratch;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t feed = text.find('\n', start);
        std::size_t end = feed == std::string_view::npos ? text.size() : feed + 1;
        if (replaced && !lineMarked_) {
            scratch.clear();
            if (encoder_.encode(text.substr(start, end - start), scratch))
                lineMarked_ = true;
        }
        // A tail without a line feed keeps its mark, so the append that ends the line counts it
        // once.
        if (feed == std::string_view::npos)
            break;
        if (lineMarked_)
            ++lossyLines_;
        lineMarked_ = false;
        start = end;
    }
}

void ConsoleWriter::write(std::string_view text)
{
    if (isConsole_ && needsTerminalEscape(text))
        append(terminalEscaped(text));
    else
        append(text);
}

void ConsoleWriter::writeExact(std::string_view text)
{
    append(text);
}

void ConsoleWriter::writeControl(std::string_view sequence)
{
    append(sequence);
}

void ConsoleWriter::writeStyled(std::string_view text, std::uint8_t style)
{
    if (!colour_ || style == 0 || text.empty()) {
        write(text);
        return;
    }
    std::string_view sequence;
    switch (style) {
    case 2:
        sequence = "\x1b[2m";
        break;
    case 4:
        sequence = "\x1b[1;34m";
        break;
    case 5:
    case 8:
        sequence = "\x1b[1;31m";
        break;
    case 6:
        sequence = "\x1b[35m";
        break;
    case 7:
        sequence = "\x1b[32m";
        break;
    default:
        sequence = "\x1b[1m";
        break;
    }
    // The sequences bypass write, which would turn their ESC into a blank on a terminal; the text
    // itself still goes through it.
    writeControl(sequence);
    write(text);
    writeControl("\x1b[0m");
}

void ConsoleWriter::newline()
{
    append("\n");
}

void ConsoleWriter::writeNul()
{
    // A NUL ends a record as a line feed ends a line, but countLines looks for line feeds only, so
    // the mark is settled here before appending.
    if (lineMarked_)
        ++lossyLines_;
    lineMarked_ = false;
    append(std::string_view("\0", 1));
}

void ConsoleWriter::flush()
{
    if (failed_ || fd_ < 0) {
        buffer_.clear();
        return;
    }
    std::size_t done = 0;
    while (done < buffer_.size()) {
        std::size_t piece = std::min(buffer_.size() - done, writePiece);
        ssize_t written = ::write(fd_, buffer_.data() + done, piece);
        // Interrupted before anything was written: the same piece is tried again. A short write
        // merely advances done.
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            recordError(written < 0 ? errno : 0);
            break;
        }
        done += static_cast<std::size_t>(written);
    }
    // What could not be written is dropped too, so a failed writer holds no old output.
    buffer_.clear();
}

// A reader that has closed the pipe stops the output without counting as an error: failed() is
// then true while error() stays 0. A write that returned 0 has no errno and is recorded as
// writeFault.
void ConsoleWriter::recordError(int errnoValue)
{
    failed_ = true;
    platform::ErrorCode code = errnoValue ? platform::fromErrno(errnoValue) : platform::error::writeFault;
    if (code == platform::error::noData || code == platform::error::pipeNotConnected
        || code == platform::error::brokenPipe)
        return;
    if (error_ == 0)
        error_ = code;
}

} // namespace qx::cli
