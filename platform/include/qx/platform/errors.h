#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Error results speak the Win32 vocabulary: callers' texts ("... (error %1)")
// and their decisions depend on these numbers, whatever system runs below.
namespace qx::platform {

using ErrorCode = std::uint32_t;

namespace error {
inline constexpr ErrorCode success = 0;
inline constexpr ErrorCode invalidFunction = 1;
inline constexpr ErrorCode fileNotFound = 2;
inline constexpr ErrorCode pathNotFound = 3;
inline constexpr ErrorCode tooManyOpenFiles = 4;
inline constexpr ErrorCode accessDenied = 5;
inline constexpr ErrorCode invalidHandle = 6;
inline constexpr ErrorCode notEnoughMemory = 8;
inline constexpr ErrorCode invalidData = 13;
inline constexpr ErrorCode outOfMemory = 14;
inline constexpr ErrorCode notSameDevice = 17;
inline constexpr ErrorCode writeFault = 29;
inline constexpr ErrorCode readFault = 30;
inline constexpr ErrorCode genFailure = 31;
inline constexpr ErrorCode sharingViolation = 32;
inline constexpr ErrorCode lockViolation = 33;
inline constexpr ErrorCode handleEof = 38;
inline constexpr ErrorCode notSupported = 50;
inline constexpr ErrorCode fileExists = 80;
inline constexpr ErrorCode invalidParameter = 87;
inline constexpr ErrorCode brokenPipe = 109;
inline constexpr ErrorCode diskFull = 112;
inline constexpr ErrorCode insufficientBuffer = 122;
inline constexpr ErrorCode invalidName = 123;
inline constexpr ErrorCode modNotFound = 126;
inline constexpr ErrorCode procNotFound = 127;
inline constexpr ErrorCode dirNotEmpty = 145;
inline constexpr ErrorCode busy = 170;
inline constexpr ErrorCode alreadyExists = 183;
inline constexpr ErrorCode badExeFormat = 193;
inline constexpr ErrorCode envvarNotFound = 203;
inline constexpr ErrorCode filenameExcedRange = 206;
inline constexpr ErrorCode fileTooLarge = 223;
inline constexpr ErrorCode badPipe = 230;
inline constexpr ErrorCode pipeBusy = 231;
inline constexpr ErrorCode noData = 232;
inline constexpr ErrorCode pipeNotConnected = 233;
inline constexpr ErrorCode moreData = 234;
inline constexpr ErrorCode waitTimeout = 258;
inline constexpr ErrorCode noMoreItems = 259;
inline constexpr ErrorCode directoryInvalid = 267;
inline constexpr ErrorCode partialCopy = 299;
inline constexpr ErrorCode elevationRequired = 740;
inline constexpr ErrorCode operationAborted = 995;
inline constexpr ErrorCode ioPending = 997;
inline constexpr ErrorCode noToken = 1008;
inline constexpr ErrorCode notFound = 1168;
inline constexpr ErrorCode cancelled = 1223;
inline constexpr ErrorCode connectionRefused = 1225;
inline constexpr ErrorCode privilegeNotHeld = 1314;
inline constexpr ErrorCode invalidWindowHandle = 1400;
inline constexpr ErrorCode hotkeyAlreadyRegistered = 1409;
inline constexpr ErrorCode classAlreadyExists = 1410;
inline constexpr ErrorCode timeout = 1460;
inline constexpr ErrorCode cantResolveFilename = 1921;
} // namespace error

// The Win32 number for an errno value. An errno without one of its own keeps
// genFailure in the low word (what comparisons with the numbers above and
// HRESULT conversions see), carries the errno in bits 16 to 27 and sets bit
// 29, which Win32 leaves to applications, so its text is still the system's.
ErrorCode fromErrno(int errnoValue);

// fromErrno of the calling thread's errno.
ErrorCode lastError();

// The languages of our own error texts.
enum class TextLanguage { english, chinese, russian };

// The language a locale name or language tag asks for ("zh_CN.UTF-8", "ru-RU",
// "zh"): Chinese or Russian by its first two letters in any case, else English.
TextLanguage languageOfLocale(std::string_view locale);

// The person's locale, in whose language userErrorText speaks: a locale name
// or tag as above; empty for the environment's (LC_ALL, LC_MESSAGES, LANG).
// A program sets it at start and again when the person changes language;
// until then it is English. Safe to call from any thread.
void setUserLocale(std::string_view locale);

// The text for a code in a language, without a line break: our own words for
// the codes above, a sentence with its full stop; for an errno without a Win32
// number, the C library's text in a locale of that language (the person's
// locale when it speaks it; English when the machine has no such locale);
// empty for a code with neither. Log lines take the English default.
std::string errorText(ErrorCode code, TextLanguage language = TextLanguage::english);

// errorText in the person's language: for texts shown to the person.
std::string userErrorText(ErrorCode code);

} // namespace qx::platform
