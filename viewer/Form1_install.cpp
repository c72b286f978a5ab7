// Copies the program into the system folder as a screen-saver file. Nothing in the program
// calls it; a failure goes to whoever does.
#include <cerrno>
#include <string>
#include <system_error>

#include "platform/files.h"
#include "platform/win32.h"
#include "viewer/Form1.h"
#include "viewer/screen_saver_copy.h"

void Form1::ekran_koruyucu_yap() {
    char buffer[145] = {};
    const UINT n = GetSystemDirectoryA(buffer, sizeof buffer);
    // A folder that is missing or does not fit would make a path outside the system folder.
    if (n == 0) {
        throw std::system_error(ENOENT, std::generic_category(), "system folder");
    }
    if (n >= sizeof buffer) {
        throw std::system_error(ENAMETOOLONG, std::generic_category(), "system folder");
    }
    const std::string folder(buffer, n);
    const ScreenSaverCopy paths = screen_saver_copy_paths(folder, running_program_file());
    if (const std::error_code error = tk::files::FileCopy(paths.source, paths.target)) {
        throw std::system_error(error, paths.source);
    }
}
