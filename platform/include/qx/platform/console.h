#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// The console a program runs in: whether a stream is a terminal, the
// terminal's character set, the user's language, and console control events
// (Ctrl+C, the terminal going away, shut-down) delivered to a thread of their own.
namespace qx::platform {

// The standard descriptor `fd` is a terminal.
bool isTerminal(int fd);

// `fd` is a terminal that acts on escape sequences (colour, erase to end of
// line): every terminal except one whose TERM is "dumb".
bool terminalProcessesEscapes(int fd);

// The character set of the user's locale (LC_ALL, LC_CTYPE, LANG), as iconv
// names it: "UTF-8", "ANSI_X3.4-1968" for the C locale.
std::string localeCharset();

// The Windows code page number of a character set name (any case, with or
// without dashes): 65001 for UTF-8, 1200 for UTF-16LE, 20127 for ASCII;
// 0 when it has none.
std::uint32_t codePageOfCharset(std::string_view charset);

// The language of the user's messages: the first non-empty of LC_ALL,
// LC_MESSAGES and LANG ("zh_CN.UTF-8"); empty when none is set.
std::string userInterfaceLanguage();

// The file name of the parent process's executable ("bash", "pwsh"); empty
// when it cannot be read or the parent is younger than this process.
std::string parentProcessName();

// UTF-8 to one character set through iconv.
class CharsetEncoder {
public:
    explicit CharsetEncoder(const std::string& charset);
    ~CharsetEncoder();
    CharsetEncoder(const CharsetEncoder&) = delete;
    CharsetEncoder& operator=(const CharsetEncoder&) = delete;

    bool isOpen() const;
    // Appends the encoding of `utf8` to `out` and returns true when every
    // character could be held; otherwise appends nothing and returns false.
    bool convert(std::string_view utf8, std::string& out);

private:
    void* handle_;
};

// SIGINT, SIGTERM and SIGHUP (Ctrl+C, a kill, the terminal closing) no longer
// end the process: each goes to `handler` on a thread of its own, which the
// handler may keep as long as it needs. Blocks the signals in the calling
// thread, so call it before any other thread starts; threads started later
// inherit the mask.
void installControlHandler(std::function<void(int signal)> handler);

} // namespace qx::platform
