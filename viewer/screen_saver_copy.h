// Where the program copies itself to become a screen-saver file of the system.
#pragma once

#include <string>

struct ScreenSaverCopy {
    std::string source;  // the ".exe" of the program's name, beside the running program
    std::string target;  // the ".scr" of that name in the system folder
};

// program_file is the running program's full path; its own ending does not matter.
ScreenSaverCopy screen_saver_copy_paths(const std::string& system_folder,
                                        const std::string& program_file);

// The running program's full path (/proc/self/exe); std::system_error when it cannot be read.
std::string running_program_file();
