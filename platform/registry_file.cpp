/*
 * Turns registry-export text into a Hive: a set of key paths and, for each key, its values by
 * name. root_index and join_path turn a root handle and a sub-key text into the KeyName form the
 * Hive is keyed by, lower-case parts joined by single backslashes. parse first merges continued
 * lines, then checks the header, then reads section lines and value lines in turn; any malformed
 * line makes the whole parse fail. has_key and find answer the lookups made once the file is
 * parsed.
 */
#include "platform/registry_file.h"

#include <cctype>

namespace tk::registry {
namespace {

// The row index is the root's number, the same one root_index gives; empty short names never match
// because section rejects an empty root.
constexpr std::string_view kRootNames[7][2] = {
    {"hkey_classes_root", "hkcr"}, {"hkey_current_user", "hkcu"}, {"hkey_local_machine", "hklm"},
    {"hkey_users", "hku"},         {"hkey_performance_data", ""}, {"hkey_current_config", "hkcc"},
    {"hkey_dyn_data", ""},
};

// Registry names compare without regard to the case of ASCII letters; other bytes are kept as
// they are, whatever the file's encoding.
std::string lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// A trailing '\r' is dropped too, so lines ending in CR LF read the same as LF ones.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
        s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) {
        s.remove_suffix(1);
    }
    return s;
}

// Reads a quoted text with \\ and \" escapes from the start of s; leaves s after the closing quote.
std::optional<std::string> quoted(std::string_view& s) {
    if (s.empty() || s.front() != '"') {
        return std::nullopt;
    }
    std::string out;
    // "a\\\"b\"" gives a"b; a backslash before any other character is kept as it stands. With no
    // closing quote the result is empty and s is unchanged.
    for (std::size_t i = 1; i < s.size(); ++i) {
        if (s[i] == '"') {
            s.remove_prefix(i + 1);
            return out;
        }
        if (s[i] == '\\' && i + 1 < s.size() && (s[i + 1] == '\\' || s[i + 1] == '"')) {
            ++i;
        }
        out.push_back(s[i]);
    }
    return std::nullopt;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

std::optional<std::uint32_t> hex_number(std::string_view s, std::size_t max_digits) {
    // The digit limit keeps the result within 32 bits and rejects a byte such as "001" when
    // max_digits is 2.
    if (s.empty() || s.size() > max_digits) {
        return std::nullopt;
    }
    std::uint32_t v = 0;
    for (char c : s) {
        const int d = hex_digit(c);
        if (d < 0) {
            return std::nullopt;
        }
        v = v << 4 | static_cast<std::uint32_t>(d);
    }
    return v;
}

// "hex:" and "hex(N):" data: two-digit bytes separated by commas, possibly none.
std::optional<std::vector<std::uint8_t>> hex_bytes(std::string_view s) {
    // "" gives no bytes and "01, 0a" gives {1, 10}; a trailing comma, as in "01,", fails.
    std::vector<std::uint8_t> out;
    s = trim(s);
    while (!s.empty()) {
        const std::size_t comma = s.find(',');
        const auto byte = hex_number(trim(s.substr(0, comma)), 2);
        if (!byte) {
            return std::nullopt;
        }
        out.push_back(static_cast<std::uint8_t>(*byte));
        if (comma == std::string_view::npos) {
            break;
        }
        s = trim(s.substr(comma + 1));
        if (s.empty()) {
            return std::nullopt;
        }
    }
    return out;
}

// The data after the "=": an empty value for "-", which deletes the value.
std::optional<std::optional<Value>> value_of(std::string_view s) {
    // The outer optional is empty for malformed data, the inner one for "-".
    s = trim(s);
    if (s == "-") {
        return std::optional<Value>{};
    }
    if (!s.empty() && s.front() == '"') {
        auto text = quoted(s);
        if (!text || !trim(s).empty()) {
            return std::nullopt;
        }
        // Text is stored with its terminating zero: "ab" gives three bytes.
        Value v{REG_SZ, std::vector<std::uint8_t>(text->begin(), text->end())};
        v.data.push_back(0);
        return std::optional<Value>(std::move(v));
    }
    const std::string low = lower(s.substr(0, 6));
    if (low == "dword:") {
        const auto n = hex_number(trim(s.substr(6)), 8);
        if (!n) {
            return std::nullopt;
        }
        Value v{REG_DWORD, {}};
        // Least significant byte first: dword:00000102 gives 02 01 00 00.
        for (int i = 0; i < 4; ++i) {
            v.data.push_back(static_cast<std::uint8_t>(*n >> (8 * i)));
        }
        return std::optional<Value>(std::move(v));
    }
    if (lower(s.substr(0, 4)) == "hex:" || lower(s.substr(0, 4)) == "hex(") {
        // Plain "hex:" is type 3; "hex(7):" takes 7 as the type and moves the colon past the ')'.
        DWORD type = 3;  // REG_BINARY
        std::size_t colon = 3;
        // s has at least four characters here, since one of the four-character prefixes matched.
        if (s[3] == '(') {
            const std::size_t close = s.find(')');
            if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':') {
                return std::nullopt;
            }
            const auto t = hex_number(s.substr(4, close - 4), 8);
            if (!t) {
                return std::nullopt;
            }
            type = *t;
            colon = close + 1;
        }
        auto bytes = hex_bytes(s.substr(colon + 1));
        if (!bytes) {
            return std::nullopt;
        }
        return std::optional<Value>(Value{type, std::move(*bytes)});
    }
    return std::nullopt;
}

// "[ROOT\path]" → the key; "[-ROOT\path]" names a key to delete, whose values are skipped.
std::optional<KeyName> section(std::string_view s, bool& deleted) {
    // parse has checked the brackets and a length of at least 3, so this leaves at least one
    // character.
    s = s.substr(1, s.size() - 2);
    deleted = !s.empty() && s.front() == '-';
    if (deleted) {
        s.remove_prefix(1);
    }
    const std::size_t slash = s.find('\\');
    // The root is the text before the first backslash: "HKCU\Software" gives "hkcu", row 1.
    const std::string root = lower(s.substr(0, slash));
    for (int i = 0; i < 7; ++i) {
        if (!root.empty() && (root == kRootNames[i][0] || root == kRootNames[i][1])) {
            const std::string_view rest =
                slash == std::string_view::npos ? std::string_view{} : s.substr(slash + 1);
            // join_path lower-cases the rest and drops empty parts, so "a\\b\" becomes "a\b".
            return KeyName{i, join_path({}, rest)};
        }
    }
    return std::nullopt;
}

// A long "hex:" value goes on over several lines, each but the last ending in '\'.
std::vector<std::string> logical_lines(std::string_view text) {
    std::vector<std::string> lines;
    std::string pending;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        const std::string_view line = trim(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
        // Only a line holding "=hex", or one already being continued, joins the next; a trailing
        // backslash anywhere else stays in the line.
        const bool hex_value = !pending.empty() || lower(line).find("=hex") != std::string::npos;
        if (hex_value && !line.empty() && line.back() == '\\') {
            pending.append(line.substr(0, line.size() - 1));
            continue;
        }
        pending.append(line);
        lines.push_back(std::move(pending));
        pending.clear();
    }
    // A file that ends in the middle of a continued value still gives its last line.
    if (!pending.empty()) {
        lines.push_back(std::move(pending));
    }
    return lines;
}

}  // namespace

int root_index(HKEY key) {
    // A root handle's offset from HKEY_CLASSES_ROOT is its index; any other value gives -1.
    return key >= HKEY_CLASSES_ROOT && key <= HKEY_DYN_DATA
               ? static_cast<int>(key - HKEY_CLASSES_ROOT)
               : -1;
}

// Each non-empty part is lower-cased and added after a backslash: base "software" with "Foo\\Bar\"
// gives "software\foo\bar".
std::string join_path(const std::string& base, std::string_view sub_key) {
    std::string out = base;
    while (!sub_key.empty()) {
        const std::size_t slash = sub_key.find('\\');
        const std::string_view part = sub_key.substr(0, slash);
        if (!part.empty()) {
            if (!out.empty()) {
                out.push_back('\\');
            }
            out += lower(part);
        }
        sub_key.remove_prefix(slash == std::string_view::npos ? sub_key.size() : slash + 1);
    }
    return out;
}

bool Hive::has_key(const KeyName& key) const {
    // An empty path is a root and exists even in an empty hive.
    return key.path.empty() || keys_.contains(key);
}

const Value* Hive::find(const KeyName& key, std::string_view name) const {
    const auto k = values_.find(key);
    if (k == values_.end()) {
        return nullptr;
    }
    // Names are stored lower-cased, so the lookup lowers the name too; the default value has the
    // name "".
    const auto v = k->second.find(lower(name));
    return v == k->second.end() ? nullptr : &v->second;
}

std::optional<Hive> parse(std::string_view text) {
    // That three-byte prefix is dropped when present so that the header line still matches.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const auto lines = logical_lines(text);
    std::size_t i = 0;
    // Blank lines may come before the header, which must then match one of the two texts exactly.
    while (i < lines.size() && lines[i].empty()) {
        ++i;
    }
    if (i == lines.size() ||
        (lines[i] != "REGEDIT4" && lines[i] != "Windows Registry Editor Version 5.00")) {
        return std::nullopt;
    }
    Hive hive;
    std::optional<KeyName> current;
    bool deleted = false;
    for (++i; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        if (line.empty() || line.front() == ';') {
            continue;
        }
        if (line.front() == '[') {
            // "[]" and a line without a closing ']' make the whole file fail.
            if (line.back() != ']' || line.size() < 3) {
                return std::nullopt;
            }
            current = section(line, deleted);
            if (!current) {
                return std::nullopt;
            }
            if (!deleted) {
                // A key implies every key above it.
                std::string path = current->path;
                // "a\b\c" adds a\b\c, then a\b, then a.
                while (!path.empty()) {
                    hive.keys_.insert({current->root, path});
                    const std::size_t slash = path.rfind('\\');
                    path.resize(slash == std::string::npos ? 0 : slash);
                }
            }
            continue;
        }
        std::string name;
        // "@" names the key's default value, stored under the empty name.
        if (line.front() == '@') {
            line.remove_prefix(1);
        } else {
            auto quoted_name = quoted(line);
            if (!quoted_name) {
                return std::nullopt;
            }
            name = lower(*quoted_name);
        }
        line = trim(line);
        // A value line that comes before any section fails the parse.
        if (line.empty() || line.front() != '=' || !current) {
            return std::nullopt;
        }
        auto value = value_of(line.substr(1));
        if (!value) {
            return std::nullopt;
        }
        // A value in a deleted section must still parse, but it is not stored.
        if (deleted) {
            continue;
        }
        // This makes an entry for the key even when the value is deleted, so find then looks in an
        // empty map.
        auto& values = hive.values_[*current];
        if (*value) {
            // A later line for the same name replaces the earlier one.
            values[name] = std::move(**value);
        } else {
            values.erase(name);
        }
    }
    return hive;
}

}  // namespace tk::registry
