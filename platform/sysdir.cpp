// The system folder, where an installed copy of the program goes: $ORVANTA_SYSTEM_DIR, else
// $XDG_DATA_HOME/orvanta/system, else ~/.local/share/orvanta/system. It is named, not made.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/user_dirs.h"
#include "platform/win32.h"

UINT GetSystemDirectoryA(char* buffer, UINT size) {
    std::string folder;
    if (const char* dir = std::getenv("ORVANTA_SYSTEM_DIR"); dir != nullptr && *dir != '\0') {
        folder = dir;
        while (folder.size() > 1 && folder.back() == '/') {
            folder.pop_back();
        }
    } else {
        const std::string data = tk::user_dirs::xdg_dir("XDG_DATA_HOME", ".local/share");
        if (data.empty()) {
            return 0;
        }
        folder = data + "/orvanta/system";
    }
    // The length without the terminating zero when it fits, else the size it needs with it.
    if (buffer == nullptr || folder.size() >= size) {
        return static_cast<UINT>(folder.size() + 1);
    }
    std::memcpy(buffer, folder.c_str(), folder.size() + 1);
    return static_cast<UINT>(folder.size());
}
