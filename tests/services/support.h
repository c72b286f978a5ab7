// What the service tests share: a fresh folder per test, file helpers, environment changes,
// another user to give files to.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/harness/temp.h"

namespace services_test {

// A fresh folder, removed with everything in it afterwards.
using xh::TempDir;

inline std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// What a folder holds, by name in order; a folder that cannot be read says why.
inline std::vector<std::string> entries(const std::string& path) {
    std::error_code err;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path, err)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    if (err) {
        // Appended, not "(" + text: GCC 12 at -O3 takes that for an overlapping copy (-Wrestrict).
        std::string note = "(";
        note += err.message();
        note += ")";
        names.push_back(note);
    }
    return names;
}

// Another user's id for ownership (nobody); only root can give a file away.
inline constexpr uid_t kOtherUser = 65534;

inline bool give_away(const std::string& path) {
    return ::lchown(path.c_str(), kOtherUser, kOtherUser) == 0;
}

// Sets or clears environment variables for one test and puts them back afterwards.
class EnvGuard {
  public:
    void set(const char* name, const char* value) {
        const char* old = std::getenv(name);
        saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
        if (value != nullptr) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~EnvGuard() {
        for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
            if (it->second) {
                ::setenv(it->first.c_str(), it->second->c_str(), 1);
            } else {
                ::unsetenv(it->first.c_str());
            }
        }
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

}  // namespace services_test
