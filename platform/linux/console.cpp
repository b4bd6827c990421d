/*
 * Tells a console program about its terminal, locale and parent process, encodes UTF-8 text in
 * another charset and turns termination signals into calls of a handler. localeCharset yields a
 * charset name, the kind of value that codePageOfCharset and CharsetEncoder take.
 * installControlHandler should run before other threads are started, since a thread inherits the
 * blocked signals from its creator.
 */
#include "qx/platform/console.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>
#include <pthread.h>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace qx::platform {

bool isTerminal(int fd)
{
    return ::isatty(fd) == 1;
}

bool terminalProcessesEscapes(int fd)
{
    if (!isTerminal(fd))
        return false;
    const char* term = std::getenv("TERM");
    // A missing TERM counts as capable; just the exact value "dumb" refuses.
    return !(term && std::strcmp(term, "dumb") == 0);
}

std::string localeCharset()
{
    // A locale object of its own, built from the environment, leaves the process's global locale
    // untouched. If the environment names a locale that is not installed, the answer is the C
    // locale's name for ASCII.
    locale_t locale = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    if (!locale)
        return "ANSI_X3.4-1968";
    // Copied before the locale is freed, because the text may belong to it.
    std::string charset = ::nl_langinfo_l(CODESET, locale);
    ::freelocale(locale);
    return charset;
}

std::uint32_t codePageOfCharset(std::string_view charset)
{
    // Spellings are made equal by dropping '-' and '_' and raising ASCII letters: "iso_8859-15"
    // becomes ISO885915. Dots stay, hence ANSIX3.41968 in the table.
    std::string key;
    for (char c : charset) {
        if (c != '-' && c != '_')
            key += static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    }
    static constexpr struct {
        std::string_view name;
        std::uint32_t codePage;
    } table[] = {
        {"UTF8", 65001},
        {"UTF16LE", 1200},
        {"ANSIX3.41968", 20127},
        {"ASCII", 20127},
        {"USASCII", 20127},
        {"ISO88591", 28591},
        {"ISO88592", 28592},
        {"ISO88595", 28595},
        {"ISO88597", 28597},
        {"ISO885915", 28605},
        {"GB18030", 54936},
        {"GBK", 936},
        {"GB2312", 936},
        {"EUCCN", 936},
        {"BIG5", 950},
        {"BIG5HKSCS", 950},
        {"SHIFTJIS", 932},
        {"SJIS", 932},
        {"EUCJP", 20932},
        {"EUCKR", 51949},
        {"KOI8R", 20866},
        {"KOI8U", 21866},
        {"CP1251", 1251},
        {"CP1252", 1252},
        {"CP437", 437},
        {"CP850", 850},
        {"CP866", 866},
        {"TIS620", 874},
    };
    for (const auto& row : table) {
        if (row.name == key)
            return row.codePage;
    }
    // 0 stands for a charset that is not in the table.
    return 0;
}

std::string userInterfaceLanguage()
{
    // LC_ALL overrides LC_MESSAGES, which overrides LANG. The value is returned whole, such as
    // "de_DE.UTF-8".
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return value;
    }
    return {};
}

namespace {

// Field 22 of /proc/<pid>/stat: start time in clock ticks since boot; 0 when unreadable.
unsigned long long startTime(const std::string& pid)
{
    std::ifstream file("/proc/" + pid + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The command name in parentheses may hold blanks: fields are counted after its last ')'.
    auto close = stat.rfind(')');
    if (close == std::string::npos)
        return 0;
    // Skipping ") " lands on the third field, which is why the count starts at 3.
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    for (int index = 3; index <= 22 && fields >> field; ++index) {
        if (index == 22)
            return std::strtoull(field.c_str(), nullptr, 10);
    }
    return 0;
}

} // namespace

std::string parentProcessName()
{
    std::string parent = std::to_string(::getppid());
    unsigned long long parentStart = startTime(parent);
    unsigned long long ownStart = startTime("self");
    // A parent cannot have started after its child, so a later start means the id now belongs to
    // another process. Equal times pass, as clock ticks are coarse.
    if (parentStart == 0 || ownStart == 0 || parentStart > ownStart)
        return {};
    char target[4096];
    ssize_t length = ::readlink(("/proc/" + parent + "/exe").c_str(), target, sizeof target);
    std::string path;
    // readlink adds no terminator, so the length is needed. The link of another user's process may
    // be unreadable; comm then gives the name, which the kernel cuts to 15 characters.
    if (length > 0) {
        path.assign(target, static_cast<std::size_t>(length));
    } else {
        std::ifstream comm("/proc/" + parent + "/comm");
        std::getline(comm, path);
    }
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

CharsetEncoder::CharsetEncoder(const std::string& charset)
    : handle_(reinterpret_cast<void*>(::iconv_open(charset.c_str(), "UTF-8")))
{
}

CharsetEncoder::~CharsetEncoder()
{
    if (isOpen())
        ::iconv_close(reinterpret_cast<iconv_t>(handle_));
}

bool CharsetEncoder::isOpen() const
{
    // iconv_open reports failure as -1, not as null.
    return handle_ != reinterpret_cast<void*>(-1);
}

// Appends to out, all or nothing: if a character has no form in the target charset, out is cut
// back to the length it had on entry and earlier text stays.
bool CharsetEncoder::convert(std::string_view utf8, std::string& out)
{
    if (!isOpen())
        return false;
    auto cd = reinterpret_cast<iconv_t>(handle_);
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const std::size_t start = out.size();
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char chunk[4096];
    while (inLeft > 0) {
        char* dest = chunk;
        std::size_t destLeft = sizeof chunk;
        std::size_t result = ::iconv(cd, &in, &inLeft, &dest, &destLeft);
        out.append(chunk, static_cast<std::size_t>(dest - chunk));
        // E2BIG just means that chunk is full; it has been appended and the loop goes on.
        if (result == static_cast<std::size_t>(-1) && errno != E2BIG) {
            out.resize(start);
            return false;
        }
    }
    // Without input, iconv writes what returns a stateful charset such as ISO-2022-JP to its
    // initial state. Other charsets add nothing here.
    char* dest = chunk;
    std::size_t destLeft = sizeof chunk;
    ::iconv(cd, nullptr, nullptr, &dest, &destLeft);
    out.append(chunk, static_cast<std::size_t>(dest - chunk));
    return true;
}

void installControlHandler(std::function<void(int signal)> handler)
{
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGHUP);
    ::pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    // sigwait needs the signals blocked, and they are blocked before this thread starts so that it
    // inherits the mask. The handler runs as ordinary code on this thread, free of the limits of a
    // signal handler.
    std::thread([signals, handler = std::move(handler)] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&signals, &signal) == 0)
                handler(signal);
        }
    }).detach();
}

} // namespace qx::platform
