// Per-user folders after the XDG base-directory rules. Not for viewer/ or host/.
#pragma once

#include <string>

namespace tk::user_dirs {

// The value of an environment variable when it holds an absolute path, else empty (the XDG rules
// say a relative value is to be ignored).
std::string absolute_env(const char* name);

// $HOME, else the home folder of the user's account; empty when neither is known.
std::string home();

// $<xdg_variable>, else $HOME/<under_home>; empty when neither is known. No trailing slash.
std::string xdg_dir(const char* xdg_variable, const char* under_home);

// Makes every missing folder of path with mode 0700; true when path is a folder afterwards.
bool make_private_dirs(const std::string& path);

}  // namespace tk::user_dirs
