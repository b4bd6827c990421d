#pragma once

#include "qx/platform/errors.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Registry keys and typed values, kept in one file a hive under
// "$QX_PLATFORM_ROOT/registry/" (by default the user's config folder,
// "$XDG_CONFIG_HOME/quillet/registry/"). Key and value names compare without
// ASCII case, as the callers expect; a key exists while it holds a value or a subkey.
namespace qx::platform {

enum class RegistryHive { CurrentUser, LocalMachine };

enum class RegistryKind : std::uint32_t {
    String = 1, // REG_SZ: UTF-8 text
    ExpandString = 2, // REG_EXPAND_SZ
    Binary = 3, // REG_BINARY: bytes
    Dword = 4, // REG_DWORD: `number`
    MultiString = 7, // REG_MULTI_SZ: texts, each followed by one NUL
    Qword = 11, // REG_QWORD: `number`
};

struct RegistryValue {
    RegistryKind kind = RegistryKind::String;
    std::string data;
    std::uint64_t number = 0;

    static RegistryValue text(std::string value) { return {RegistryKind::String, std::move(value), 0}; }
    static RegistryValue dword(std::uint32_t value) { return {RegistryKind::Dword, {}, value}; }
    bool operator==(const RegistryValue&) const = default;
};

// The file of a hive.
std::string registryHivePath(RegistryHive hive);

// The value `name` ("" is the key's default value) of `key` ("Software\\...").
// Errors: fileNotFound when the key or the value does not exist; invalidData for a damaged hive file.
std::optional<RegistryValue> readRegistryValue(
    RegistryHive hive, std::string_view key, std::string_view name, ErrorCode* errorOut = nullptr);

// Sets a value, creating its key; the hive file is replaced atomically.
ErrorCode writeRegistryValue(
    RegistryHive hive, std::string_view key, std::string_view name, const RegistryValue& value);

// Removes a value. fileNotFound when there was none.
ErrorCode deleteRegistryValue(RegistryHive hive, std::string_view key, std::string_view name);

struct RegistryNamedValue {
    std::string name;
    RegistryValue value;
    bool operator==(const RegistryNamedValue&) const = default;
};

// The values directly under `key`, in the order they were created; none when
// the key does not exist (fileNotFound) or the hive is damaged (invalidData).
std::optional<std::vector<RegistryNamedValue>> registryValues(
    RegistryHive hive, std::string_view key, ErrorCode* errorOut = nullptr);

// The names of the direct subkeys of `key`, in the order they were created.
std::vector<std::string> registrySubkeys(RegistryHive hive, std::string_view key);

} // namespace qx::platform
