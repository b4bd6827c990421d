#pragma once

#include <QString>

#include <cstdint>

// What the capture needs to know of other programs' processes.
namespace qx::winfo {

// The file name of the process's executable; empty for id 0 or when nothing is found.
QString processImageName(std::uint32_t processId);

// The Start menu and search hosts of the shell, compared ignoring case.
bool isStartMenuHostProcess(const QString& imageName);
// Those and the other shell experience hosts.
bool isShellHostProcess(const QString& imageName);

// Whether this process runs with raised rights; read once.
bool ownIntegrity();
// This process's integrity level: high when elevated, else medium.
int ownIntegrityLevel();

} // namespace qx::winfo
