/*
 * Works out per-user folders from the environment and the account database, and creates them.
 * Every variable is read through absolute_env. xdg_dir falls back on home(), and make_private_dirs
 * builds a path one prefix at a time.
 */
#include "platform/user_dirs.h"

#include <cerrno>
#include <cstdlib>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk::user_dirs {

std::string absolute_env(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/') {
        return {};
    }
    std::string path = value;
    // A lone "/" is kept, and "/home/a//" becomes "/home/a".
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string home() {
    std::string dir = absolute_env("HOME");
    if (dir.empty()) {
        if (const passwd* pw = ::getpwuid(::getuid()); pw != nullptr && pw->pw_dir != nullptr) {
            dir = pw->pw_dir;
        }
    }
    return dir;
}

std::string xdg_dir(const char* xdg_variable, const char* under_home) {
    std::string dir = absolute_env(xdg_variable);
    if (!dir.empty()) {
        return dir;
    }
    dir = home();
    if (dir.empty()) {
        return {};
    }
    // A home of "/" gives "/.local/share" rather than a doubled slash.
    return (dir == "/" ? "" : dir) + "/" + under_home;
}

bool make_private_dirs(const std::string& path) {
    if (path.empty()) {
        return false;
    }
    // Searching from index 1 skips the leading slash, so "/a/b" makes "/a" and then "/a/b" on the
    // pass where at is npos.
    for (std::size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
        const std::string part = path.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (at == std::string::npos) {
            break;
        }
    }
    // mkdir also reports EEXIST for a file of that name, so only this stat shows whether path is a
    // folder.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

}  // namespace tk::user_dirs
