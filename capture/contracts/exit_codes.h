#pragma once

// The exit codes the capture library's runs share with their launcher.
namespace qx::captureplugin {

// A run that cannot start because no X display answers.
inline constexpr int noDisplayExitCode = 3;

} // namespace qx::captureplugin
