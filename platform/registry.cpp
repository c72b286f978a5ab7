// The registry calls over a read-only per-user file in the registry-export text format:
// $ORVANTA_REGISTRY_FILE, else $XDG_CONFIG_HOME/orvanta/registry.reg, else
// ~/.config/orvanta/registry.reg. A missing, unreadable or malformed file reads as empty.
#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

#include "platform/registry_file.h"
#include "platform/user_dirs.h"
#include "platform/win32.h"

namespace {

using tk::registry::Hive;
using tk::registry::KeyName;

constexpr LONG ERROR_NOT_ENOUGH_MEMORY = 8;  // the handle table is full
constexpr LONG ERROR_INVALID_PARAMETER = 87;

// Anything beyond this is not a settings file of ours.
constexpr std::size_t kMaxFileSize = std::size_t{4} << 20;

// Access rights that would change the registry.
constexpr REGSAM kWriteRights = 0x0002 | 0x0004 | 0x0020 | 0x00010000 | 0x00040000 | 0x00080000;

// An empty ORVANTA_REGISTRY_FILE is ignored; with no config folder the path is empty, read_text
// gives no text and the registry reads as empty.
std::string registry_path() {
    if (const char* path = std::getenv("ORVANTA_REGISTRY_FILE"); path != nullptr && *path != '\0') {
        return path;
    }
    const std::string config = tk::user_dirs::xdg_dir("XDG_CONFIG_HOME", ".config");
    return config.empty() ? std::string{} : config + "/orvanta/registry.reg";
}

std::string read_text(const std::string& path) {
    std::string text;
    // O_NONBLOCK keeps the open from waiting when the path names a pipe with no writer.
    const int fd = path.empty() ? -1 : ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return text;
    }
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        // A read error or text past kMaxFileSize throws away all that was read, so the file reads
        // as empty rather than cut short; n == 0 is the normal end and keeps it.
        if (n <= 0 || text.size() + static_cast<std::size_t>(n) > kMaxFileSize) {
            if (n != 0) {
                text.clear();
            }
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

std::shared_ptr<const Hive> load_hive() {
    auto hive = tk::registry::parse(read_text(registry_path()));
    // A file that does not parse becomes an empty hive, so the calls below always have one.
    return std::make_shared<const Hive>(hive ? std::move(*hive) : Hive{});
}

// An opened key keeps the file's contents as they were when it was opened.
struct OpenKey {
    std::shared_ptr<const Hive> hive;
    KeyName name;
};

// Handles go 0x1000, 0x1004, 0x1008 and so on: slot i has handle kFirstHandle + i * kHandleStep.
constexpr HKEY kFirstHandle = 0x1000;
constexpr HKEY kHandleStep = 4;
// Shared by every call; closing a handle frees its slot for the next open.
std::array<std::optional<OpenKey>, 64> g_open_keys;

std::optional<OpenKey>* slot_of(HKEY key) {
    // A value off the grid, such as 0x1006, or one whose slot is free, is not a handle.
    if (key < kFirstHandle || (key - kFirstHandle) % kHandleStep != 0) {
        return nullptr;
    }
    const HKEY index = (key - kFirstHandle) / kHandleStep;
    if (index >= g_open_keys.size() || !g_open_keys[index]) {
        return nullptr;
    }
    return &g_open_keys[index];
}

// The key a handle names: a predefined root (read afresh) or an opened key.
std::optional<OpenKey> resolve(HKEY key) {
    if (const int root = tk::registry::root_index(key); root >= 0) {
        // A root reloads the file on each use, while an opened key keeps the hive it was opened
        // with.
        return OpenKey{load_hive(), KeyName{root, {}}};
    }
    if (auto* slot = slot_of(key)) {
        return **slot;
    }
    return std::nullopt;
}

}  // namespace

// *result is set to 0 first, so a caller holds no handle after any failure.
LONG RegOpenKeyExA(HKEY root, const char* sub_key, DWORD /*options*/, REGSAM access, HKEY* result) {
    if (result == nullptr) {
        return ERROR_INVALID_PARAMETER;
    }
    *result = 0;
    auto base = resolve(root);
    if (!base) {
        return ERROR_INVALID_HANDLE;
    }
    // Any right that would change the registry is refused, even for a key that exists.
    if ((access & kWriteRights) != 0) {
        return ERROR_ACCESS_DENIED;
    }
    KeyName name{base->name.root,
                 tk::registry::join_path(base->name.path, sub_key != nullptr ? sub_key : "")};
    // The root itself always exists, since has_key accepts an empty path.
    if (!base->hive->has_key(name)) {
        return ERROR_FILE_NOT_FOUND;
    }
    for (std::size_t i = 0; i < g_open_keys.size(); ++i) {
        if (!g_open_keys[i]) {
            // The hive is shared with the base key, not read again.
            g_open_keys[i] = OpenKey{base->hive, std::move(name)};
            *result = kFirstHandle + i * kHandleStep;
            return ERROR_SUCCESS;
        }
    }
    return ERROR_NOT_ENOUGH_MEMORY;
}

LONG RegQueryValueExA(HKEY key, const char* value_name, DWORD* reserved, DWORD* type, BYTE* data,
                      DWORD* data_length) {
    // reserved must be null, and a buffer is useless without a length to check it against.
    if (reserved != nullptr || (data != nullptr && data_length == nullptr)) {
        return ERROR_INVALID_PARAMETER;
    }
    const auto open = resolve(key);
    if (!open) {
        return ERROR_INVALID_HANDLE;
    }
    const auto* value = open->hive->find(open->name, value_name != nullptr ? value_name : "");
    if (value == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = value->type;
    }
    const auto needed = static_cast<DWORD>(value->data.size());
    // With no length pointer the caller asked only for the type.
    if (data_length == nullptr) {
        return ERROR_SUCCESS;
    }
    // A null buffer with a length is a size query: only *data_length is set. A 5-byte value and a
    // 3-byte buffer give ERROR_MORE_DATA with the length set to 5.
    if (data != nullptr) {
        if (*data_length < needed) {
            *data_length = needed;
            return ERROR_MORE_DATA;
        }
        if (needed > 0) {
            std::memcpy(data, value->data.data(), needed);
        }
    }
    *data_length = needed;
    return ERROR_SUCCESS;
}

LONG RegCloseKey(HKEY key) {
    // Root handles were never given a slot, so closing one frees nothing.
    if (tk::registry::root_index(key) >= 0) {
        return ERROR_SUCCESS;
    }
    auto* slot = slot_of(key);
    if (slot == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    slot->reset();
    return ERROR_SUCCESS;
}
