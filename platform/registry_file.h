// Reading a registry-export text file ("REGEDIT4" or "Windows Registry Editor Version 5.00")
// into keys and values. Pure: text in, hive out. Not for viewer/ or host/.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32.h"

namespace tk::registry {

struct Value {
    DWORD type = 0;
    std::vector<std::uint8_t> data;  // REG_SZ with its terminating zero byte
};

// A key is named by its root (0 for HKEY_CLASSES_ROOT ... 6 for HKEY_DYN_DATA) and its path
// below the root in canonical form: lower case (ASCII letters), components joined by one '\',
// no leading or trailing '\'. The root itself has the empty path.
struct KeyName {
    int root = 0;
    std::string path;
    auto operator<=>(const KeyName&) const = default;
};

class Hive {
  public:
    bool has_key(const KeyName& key) const;
    // name as given (case does not matter); empty names the default value "@".
    const Value* find(const KeyName& key, std::string_view name) const;

  private:
    friend std::optional<Hive> parse(std::string_view text);
    std::set<KeyName> keys_;
    std::map<KeyName, std::map<std::string, Value>> values_;
};

// The hive of a file's text, or nothing when the text is not a registry file throughout: a file
// that is understood only in part gives no answers at all rather than half of them.
std::optional<Hive> parse(std::string_view text);

// The predefined root a handle names (0 ... 6), or -1.
int root_index(HKEY key);

// Joins a key path below base with a sub-key path, in canonical form.
std::string join_path(const std::string& base, std::string_view sub_key);

}  // namespace tk::registry
