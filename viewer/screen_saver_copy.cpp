/*
 * Works out the two paths for copying the program into the system folder as a screen-saver file,
 * and reads the running program's own path.
 */
#include "viewer/screen_saver_copy.h"

#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

ScreenSaverCopy screen_saver_copy_paths(const std::string& system_folder,
                                        const std::string& program_file) {
    const std::size_t slash = program_file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : program_file.substr(0, slash);
    // Without a slash the folder is "." and the whole string is the name. For example,
    // "/opt/app/viewer.bin" gives "/opt/app/viewer.exe" and "<system>/viewer.scr".
    std::string name = slash == std::string::npos ? program_file : program_file.substr(slash + 1);
    const std::size_t dot = name.rfind('.');
    // A dot at position 0 is kept, so ".viewer" stays whole.
    if (dot != std::string::npos && dot > 0) {
        name.erase(dot);
    }
    return {folder + "/" + name + ".exe", system_folder + "/" + name + ".scr"};
}

std::string running_program_file() {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0) {
            throw std::system_error(errno, std::generic_category(), "/proc/self/exe");
        }
        // readlink does not add a terminator and cuts long paths silently. A result that fills the
        // buffer may be cut, so the buffer doubles (256, 512, …) and the read is tried again.
        if (static_cast<std::size_t>(n) < buffer.size()) {
            return std::string(buffer.data(), static_cast<std::size_t>(n));
        }
        buffer.resize(buffer.size() * 2);
    }
}
