#pragma once

#include <string>

// Where the code behind media.h, audio.h's sound capture and gif_writer.h
// lives: built into the program, or, in the capture plug-in, a module of the
// plug-in's own folder that the first call loads, so
// that the codec libraries stay out of a plug-in that records nothing.
namespace qx::platform::media {

// The module's name, in the callers' Windows form.
inline constexpr char moduleName[] = "QuilletCaptureMedia.dll";

// Whether the back end can be used: true at once when it is built in; else
// loads the module when no call has yet (the first caller loads it, others
// wait for it) and tells whether it loaded. Without it every call fails with
// moduleMissingResult (gif::Writer with the Win32 number) and `problem` gets
// the file tried and the loader's reason.
bool loadBackend(std::string* problem = nullptr);

// HRESULT_FROM_WIN32(ERROR_MOD_NOT_FOUND): what calls give while the module is missing or damaged.
inline constexpr unsigned moduleMissingResult = 0x8007007E;

} // namespace qx::platform::media
