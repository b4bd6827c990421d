/*
 * Turns errno values into ErrorCode values, and those into text in English, Chinese or Russian.
 * fromErrno maps the errnos it knows to named codes and packs other valid ones into a flagged
 * code; errorText unpacks such a code and asks the C library for its words, and looks the rest up
 * in the catalogue. The locales for the C library and the user's language sit in one
 * MessageLocales behind a mutex. Until setUserLocale is called, userErrorText answers in English.
 */
#include "qx/platform/errors.h"

#include "qx/platform/console.h"

#include <cerrno>
#include <cstring>
#include <locale.h>
#include <map>
#include <mutex>
#include <string>

namespace qx::platform {

namespace {

// A packed code has bit 29 as its flag, the errno in bits 16 to 27 and genFailure in the low bits.
// Errno 71 (0x47) becomes 0x20470000 | genFailure.
constexpr ErrorCode errnoFlag = 0x20000000;
constexpr int errnoShift = 16;
constexpr int errnoMask = 0xFFF;

// The errno an unmapped error carries; 0 for any other code.
int carriedErrno(ErrorCode code)
{
    // The code is rebuilt from the extracted errno and compared whole, so a stray bit anywhere
    // else makes it an ordinary code. Plain genFailure lacks the flag and gives 0.
    const ErrorCode carried = (code >> errnoShift) & errnoMask;
    return code == (errnoFlag | (carried << errnoShift) | error::genFailure) ? static_cast<int>(carried) : 0;
}

// One row of the catalogue. None of the texts may be null, because errorText builds a std::string
// from the one it picks.
struct Words {
    ErrorCode code;
    const char* english;
    const char* chinese;
    const char* russian;
};

// clang-format off
constexpr Words catalogue[] = {
    {error::success, "The operation completed successfully.", "操作成功完成。", "Операция успешно завершена."},
    {error::invalidFunction, "Incorrect function.", "函数不正确。", "Неверная функция."},
    {error::fileNotFound, "The system cannot find the file specified.", "系统找不到指定的文件。",
        "Не удаётся найти указанный файл."},
    {error::pathNotFound, "The system cannot find the path specified.", "系统找不到指定的路径。",
        "Не удаётся найти указанный путь."},
    {error::tooManyOpenFiles, "The system cannot open the file: too many files are open.",
        "系统无法打开文件：打开的文件太多。", "Не удаётся открыть файл: открыто слишком много файлов."},
    {error::accessDenied, "Access is denied.", "拒绝访问。", "Отказано в доступе."},
    {error::invalidHandle, "The handle is invalid.", "句柄无效。", "Неверный дескриптор."},
    {error::notEnoughMemory, "Not enough memory resources are available to process this command.",
        "内存不足，无法处理此命令。", "Недостаточно памяти для обработки команды."},
    {error::invalidData, "The data is invalid.", "数据无效。", "Недопустимые данные."},
    {error::outOfMemory, "Not enough memory resources are available to complete this operation.",
        "内存不足，无法完成此操作。", "Недостаточно памяти для завершения операции."},
    {error::notSameDevice, "The file cannot be moved to a different file system.", "无法把文件移到另一个文件系统。",
        "Невозможно переместить файл в другую файловую систему."},
    {error::writeFault, "The system cannot write to the specified device.", "系统无法写入指定的设备。",
        "Не удаётся записать на указанное устройство."},
    {error::readFault, "The system cannot read from the specified device.", "系统无法从指定的设备读取。",
        "Не удаётся прочитать с указанного устройства."},
    {error::genFailure, "A device attached to the system is not functioning.", "连接到系统的设备没有正常工作。",
        "Устройство, подключённое к системе, не работает."},
    {error::sharingViolation, "The process cannot access the file because it is being used by another process.",
        "另一个进程正在使用此文件，无法访问。",
        "Процесс не может получить доступ к файлу, так как он занят другим процессом."},
    {error::lockViolation,
        "The process cannot access the file because another process has locked a portion of the file.",
        "另一个进程锁定了文件的一部分，无法访问。",
        "Процесс не может получить доступ к файлу, так как часть файла заблокирована другим процессом."},
    {error::handleEof, "Reached the end of the file.", "已到文件结尾。", "Достигнут конец файла."},
    {error::notSupported, "The request is not supported.", "不支持该请求。", "Запрос не поддерживается."},
    {error::fileExists, "The file exists.", "文件已存在。", "Файл существует."},
    {error::invalidParameter, "The parameter is incorrect.", "参数错误。", "Неверный параметр."},
    {error::brokenPipe, "The pipe has been ended.", "管道已结束。", "Канал был закрыт."},
    {error::diskFull, "There is not enough space on the disk.", "磁盘空间不足。", "Недостаточно места на диске."},
    {error::insufficientBuffer, "The data area passed to a system call is too small.", "传给系统调用的数据区太小。",
        "Область данных, переданная системному вызову, слишком мала."},
    {error::invalidName, "The file name or folder name is incorrect.", "文件名或文件夹名不正确。",
        "Неверное имя файла или папки."},
    {error::modNotFound, "The specified module could not be found.", "找不到指定的模块。", "Не найден указанный модуль."},
    {error::procNotFound, "The specified procedure could not be found.", "找不到指定的函数。",
        "Не найдена указанная процедура."},
    {error::dirNotEmpty, "The directory is not empty.", "目录不是空的。", "Папка не пуста."},
    {error::busy, "The requested resource is in use.", "请求的资源正在使用中。", "Запрошенный ресурс занят."},
    {error::alreadyExists, "Cannot create a file when that file already exists.", "文件已存在，无法创建。",
        "Невозможно создать файл, так как он уже существует."},
    {error::badExeFormat, "The file is not a program this system can run.", "该文件不是本系统能运行的程序。",
        "Файл не является программой, которую может запустить эта система."},
    {error::envvarNotFound, "The system could not find the environment option that was entered.",
        "系统找不到输入的环境变量。", "Система не может найти указанную переменную среды."},
    {error::filenameExcedRange, "The filename or extension is too long.", "文件名或扩展名太长。",
        "Слишком длинное имя файла или расширение."},
    {error::fileTooLarge, "The file size exceeds the limit allowed and cannot be saved.",
        "文件大小超出允许的限制，无法保存。", "Размер файла превышает допустимый предел, сохранение невозможно."},
    {error::badPipe, "The pipe state is invalid.", "管道状态无效。", "Недопустимое состояние канала."},
    {error::pipeBusy, "All pipe instances are busy.", "所有管道实例都在使用中。", "Все копии канала заняты."},
    {error::noData, "The pipe is being closed.", "管道正在关闭。", "Канал закрывается."},
    {error::pipeNotConnected, "No process is on the other end of the pipe.", "管道的另一端没有进程。",
        "На другом конце канала нет процесса."},
    {error::moreData, "More data is available.", "还有更多数据。", "Имеются дополнительные данные."},
    {error::waitTimeout, "The wait operation timed out.", "等待的操作超时。", "Время ожидания операции истекло."},
    {error::noMoreItems, "No more data is available.", "没有更多数据。", "Больше нет данных."},
    {error::directoryInvalid, "The directory name is invalid.", "目录名称无效。", "Неверное имя папки."},
    {error::partialCopy, "Only part of a request to read or write another process's memory was completed.",
        "读写另一进程内存的请求只完成了一部分。",
        "Запрос на чтение или запись памяти другого процесса выполнен лишь частично."},
    {error::elevationRequired, "The requested operation needs root rights.", "请求的操作需要 root 权限。",
        "Для запрошенной операции нужны права root."},
    {error::operationAborted,
        "The I/O operation has been aborted because of either a thread exit or an application request.",
        "由于线程退出或应用程序的请求，I/O 操作已中止。",
        "Операция ввода-вывода прервана из-за завершения потока или по запросу приложения."},
    {error::ioPending, "An asynchronous I/O operation is in progress.", "异步 I/O 操作正在进行。",
        "Выполняется асинхронная операция ввода-вывода."},
    {error::noToken, "An attempt was made to reference a token that does not exist.", "试图引用不存在的令牌。",
        "Попытка обращения к несуществующему маркеру доступа."},
    {error::notFound, "Element not found.", "找不到元素。", "Элемент не найден."},
    {error::cancelled, "The operation was canceled by the user.", "操作已被用户取消。", "Операция отменена пользователем."},
    {error::connectionRefused, "The connection was refused.", "连接被拒绝。", "В подключении отказано."},
    {error::privilegeNotHeld, "A required privilege is not held by the client.", "客户端没有所需的特权。",
        "Клиент не обладает требуемыми правами."},
    {error::invalidWindowHandle, "Invalid window handle.", "窗口句柄无效。", "Недопустимый дескриптор окна."},
    {error::hotkeyAlreadyRegistered, "Hot key is already registered.", "热键已被注册。",
        "Сочетание клавиш уже зарегистрировано."},
    {error::classAlreadyExists, "Class already exists.", "类已存在。", "Класс уже существует."},
    {error::timeout, "This operation returned because the timeout period expired.", "操作因超时而返回。",
        "Операция возвращена, так как истёк срок ожидания."},
    {error::cantResolveFilename, "The name of the file cannot be resolved by the system.", "系统无法解析文件名。",
        "Система не может разрешить имя файла."},
};
// clang-format on

const Words* wordsFor(ErrorCode code)
{
    // The search is linear and takes the first match, so the order of rows does not matter as long
    // as a code has a single row.
    for (const Words& words : catalogue)
        if (words.code == code)
            return &words;
    // A code without a row ends up as an empty text in errorText.
    return nullptr;
}

// Locales for the C library's texts: each looks texts up with the messages of
// a locale and writes them in UTF-8. Made on first use and never freed, as
// another thread may still be reading with one.
class MessageLocales {
public:
    // An empty name stands for what userInterfaceLanguage() reports. Name and language change
    // under one lock, so localeFor() cannot pair a new name with the old language.
    void setUser(std::string_view name)
    {
        std::lock_guard lock(mutex_);
        userName_ = name.empty() ? userInterfaceLanguage() : std::string(name);
        userLanguage_ = languageOfLocale(userName_);
    }

    TextLanguage userLanguage()
    {
        std::lock_guard lock(mutex_);
        return userLanguage_;
    }

    // The lock covers the lookup, which may add locales, and lasts until the C library's text has
    // been copied into the returned string. strerror, which follows the process's own locale, is
    // used only when not even the "C" locale could be made.
    std::string text(int errnoValue, TextLanguage language)
    {
        std::lock_guard lock(mutex_);
        const locale_t locale = localeFor(language);
        return locale ? ::strerror_l(errnoValue, locale) : std::strerror(errnoValue);
    }

private:
    // Picks the locale for a language, from the closest match to the most general; the caller
    // holds mutex_. With the user's locale "zh_TW.Big5", Chinese tries "zh_TW.Big5",
    // "zh_TW.UTF-8", "zh_CN.UTF-8" and then "C". Russian for the same user tries "ru_RU.UTF-8" and
    // then "C".
    locale_t localeFor(TextLanguage language)
    {
        if (language == TextLanguage::chinese || language == TextLanguage::russian) {
            // The user's own locale is tried only for its own language; otherwise a Russian
            // request could be answered with Chinese messages.
            if (language == userLanguage_) {
                for (const std::string& name : {userName_, utf8Form(userName_)})
                    if (const locale_t locale = messages(name))
                        return locale;
            }
            if (const locale_t locale = messages(language == TextLanguage::chinese ? "zh_CN.UTF-8" : "ru_RU.UTF-8"))
                return locale;
        }
        // The C library's own texts are English; "C" also keeps LANGUAGE from choosing another.
        if (!english_)
            english_ = ::newlocale(LC_ALL_MASK, "C", nullptr);
        // Null when newlocale failed; the next call then tries again.
        return english_;
    }

    // "zh_CN.GB18030@x" or "zh_CN" -> "zh_CN.UTF-8".
    static std::string utf8Form(const std::string& name) { return name.substr(0, name.find_first_of(".@")) + ".UTF-8"; }

    // The messages of the locale `name` with UTF-8 text; null when this machine lacks it.
    locale_t messages(const std::string& name)
    {
        // newlocale reads an empty name as "take it from the environment", which could bring in
        // any language.
        if (name.empty())
            return nullptr;
        // A null found here is an earlier failure, so a locale this machine lacks is tried once
        // and one installed later is not noticed.
        if (const auto found = made_.find(name); found != made_.end())
            return found->second;
        locale_t made = nullptr;
        // The base supplies UTF-8 as the character set, and only the messages category is then
        // replaced. That way a name such as "zh_CN.GB18030" still yields UTF-8 text.
        if (const locale_t base = ::newlocale(LC_ALL_MASK, "C.UTF-8", nullptr)) {
            // On success newlocale takes over the base, which must not be used or freed
            // afterwards. On failure the base is untouched and still has to be freed.
            made = ::newlocale(LC_MESSAGES_MASK, name.c_str(), base);
            if (!made)
                ::freelocale(base);
        }
        made_.emplace(name, made);
        return made;
    }

    // Guards all the members below. It is not recursive, so the private methods rely on the lock
    // their public caller took.
    std::mutex mutex_;
    std::string userName_;
    TextLanguage userLanguage_ = TextLanguage::english;
    locale_t english_ = nullptr;
    // Entries are never removed, which keeps the locales handed out valid.
    std::map<std::string, locale_t> made_;
};

MessageLocales& messageLocales()
{
    static MessageLocales* locales = new MessageLocales; // used by threads that outlive main
    return *locales;
}

} // namespace

// Several errnos share a code, so the mapping cannot be undone: after EROFS a caller sees the same
// accessDenied as after EACCES. Code that needs the difference must look at errno itself.
ErrorCode fromErrno(int e)
{
    switch (e) {
    case 0:
        return error::success;
    case ENOENT:
        return error::fileNotFound;
    case ENOTDIR:
        return error::pathNotFound;
    case EMFILE:
    case ENFILE:
        return error::tooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
        return error::accessDenied;
    case EBADF:
        return error::invalidHandle;
    // Gives notEnoughMemory, not the catalogue's separate outOfMemory.
    case ENOMEM:
        return error::notEnoughMemory;
    case EXDEV:
        return error::notSameDevice;
    // Becomes plain genFailure with no errno inside, so its text comes from the catalogue and not
    // from the C library.
    case EIO:
        return error::genFailure;
    case ETXTBSY:
        return error::sharingViolation;
    // EWOULDBLOCK is the same number on Linux. A lock held by another process ends here, but so
    // does a non-blocking read that finds nothing.
    case EAGAIN:
        return error::lockViolation;
    case ENOSYS:
    // ENOTSUP has the same value on Linux; a case of its own would not compile.
    case EOPNOTSUPP:
        return error::notSupported;
    // The result is alreadyExists, not fileExists, so callers have to compare with the former.
    case EEXIST:
        return error::alreadyExists;
    case EINVAL:
    // A process that no longer exists is thus reported as a wrong parameter.
    case ESRCH:
        return error::invalidParameter;
    case EPIPE:
    case ECONNRESET:
        return error::brokenPipe;
    case ENOSPC:
    case EDQUOT:
        return error::diskFull;
    case ERANGE:
        return error::insufficientBuffer;
    case ENOTEMPTY:
        return error::dirNotEmpty;
    case EBUSY:
        return error::busy;
    case ENOEXEC:
        return error::badExeFormat;
    case ENAMETOOLONG:
        return error::filenameExcedRange;
    case EFBIG:
        return error::fileTooLarge;
    case ENOTCONN:
        return error::pipeNotConnected;
    case ETIMEDOUT:
        return error::waitTimeout;
    case EISDIR:
        return error::directoryInvalid;
    case ECANCELED:
    // An interrupted call looks the same as a cancelled one, so a retry on EINTR has to be decided
    // before the conversion.
    case EINTR:
        return error::operationAborted;
    case ECONNREFUSED:
        return error::connectionRefused;
    case ELOOP:
        return error::cantResolveFilename;
    default:
        // Only 1 to 4095 fit the twelve bits: 4096 would spill into bit 28 and no longer be
        // recognised by carriedErrno. Negative and larger values become plain genFailure, and
        // their number is lost.
        return e > 0 && e <= errnoMask ? errnoFlag | (static_cast<ErrorCode>(e) << errnoShift) | error::genFailure
                                       : error::genFailure;
    }
}

ErrorCode lastError()
{
    // Must come right after the failed call, as a later library call may overwrite errno.
    return fromErrno(errno);
}

// Judges by the first two letters, in either case: "zh_TW.Big5" and "ZH" are Chinese, "ru_RU" is
// Russian, and "de_DE" is English like everything else.
TextLanguage languageOfLocale(std::string_view locale)
{
    // Guards the two index reads below; an empty name and "C" end here as English.
    if (locale.size() < 2)
        return TextLanguage::english;
    // Folds ASCII letters by arithmetic, which, unlike tolower, does not depend on the process's
    // locale.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    const std::string prefix{lower(locale[0]), lower(locale[1])};
    return prefix == "zh" ? TextLanguage::chinese : prefix == "ru" ? TextLanguage::russian : TextLanguage::english;
}

void setUserLocale(std::string_view locale)
{
    messageLocales().setUser(locale);
}

std::string errorText(ErrorCode code, TextLanguage language)
{
    // Zero can mean "none" because fromErrno turns errno 0 into success and never packs it. A
    // carried 71 gets the C library's text in the requested language if this machine has such a
    // locale, else in English.
    if (const int carried = carriedErrno(code))
        return messageLocales().text(carried, language);
    const Words* words = wordsFor(code);
    // Callers must be ready for an empty string, for instance by showing the number.
    if (!words)
        return {};
    return language == TextLanguage::chinese ? words->chinese
        : language == TextLanguage::russian  ? words->russian
                                             : words->english;
}

std::string userErrorText(ErrorCode code)
{
    // userLanguage() has released the mutex before errorText may take it again. A setUserLocale
    // from another thread in between leaves this one text in the previous language.
    return errorText(code, messageLocales().userLanguage());
}

} // namespace qx::platform
