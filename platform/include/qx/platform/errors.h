#pragma once

#include <cstdint>
#include <string>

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
}  // namespace error

// The Win32 number for an errno value; unknown values give genFailure.
ErrorCode fromErrno(int errnoValue);

// fromErrno of the calling thread's errno.
ErrorCode lastError();

// The system's English text for a code, as the system message table has it
// ("The system cannot find the file specified."), without the line break at
// its end; empty for a code without a text.
std::string errorText(ErrorCode code);

}  // namespace qx::platform
