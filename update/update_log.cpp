/*
 * Stamps each message with local time and hands it to the platform layer as one string, using a
 * process-wide path that starts empty, so messages are dropped until one is set.
 */
#include "update/update_log.h"

#include "qx/platform/files.h"

#include <cstdio>
#include <ctime>

namespace qx::update {

namespace {

std::string& logPath()
{
    // Constructed on first use, so calls during another file's static initialization still find a
    // valid string.
    static std::string path;
    return path;
}

} // namespace

void setLogPath(std::string path)
{
    logPath() = std::move(path);
}

void log(const std::string& text)
{
    const std::string& path = logPath();
    if (path.empty())
        return;
    std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    // The usual prefix takes 20 characters plus the terminator.
    char prefix[32];
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 0 print as "2024-01".
    std::snprintf(prefix, sizeof prefix, "%04u-%02u-%02u %02u:%02u:%02u ", unsigned(local.tm_year + 1900),
        unsigned(local.tm_mon + 1), unsigned(local.tm_mday), unsigned(local.tm_hour), unsigned(local.tm_min),
        unsigned(local.tm_sec));
    platform::appendToRegularFile(path, prefix + text + "\r\n", 0600);
}

} // namespace qx::update
