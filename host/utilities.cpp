// The password check and the registry reader. The program carries them; nothing calls them.
#include <cstdint>
#include <cstdio>
#include <string>

#include "host/EkranKoruYordam.h"
#include "platform/win32.h"
#include "viewer/Form1.h"

namespace EkranKoruYordam {

bool verify_password() {
    return VerifyScreenSavePwd(Form1::instance().hWnd()) != 0;
}

bool password_protected() {
    const std::int32_t root = static_cast<std::int32_t>(HKEY_CURRENT_USER);
    const std::string text =
        read_registry_string(root, "Control Panel\\Desktop", "ScreenSaveUsePassword");
    return read_leading_number(text) != 0;
}

namespace {

// The "000" format: the whole number with at least three digits.
std::string format_000(float number) {
    char text[48];
    std::snprintf(text, sizeof text, "%03.0f", static_cast<double>(number));
    return text;
}

}  // namespace

std::string read_registry_string(const std::int32_t& root_key, const std::string& sub_key,
                                 const std::string& value_name) {
    const auto root = static_cast<std::uint32_t>(root_key);
    if (root < 0x80000000u || root > 0x80000006u) {
        return {};
    }
    HKEY key = 0;
    if (RegOpenKeyExA(root, sub_key.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return {};
    }

    std::string buffer(255, ' ');
    DWORD data_length = 255;
    DWORD type = 0;
    std::string result;
    if (RegQueryValueExA(key, value_name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(buffer.data()), &data_length) == ERROR_SUCCESS) {
        if (type == REG_DWORD) {
            const auto byte = [&buffer](int i) {
                return static_cast<std::int32_t>(static_cast<unsigned char>(buffer[i]));
            };
            const std::int32_t low = byte(0) + 256 * byte(1) + 65536 * byte(2);
            const double wide = static_cast<double>(low) + 16777216.0 * byte(3);
            const auto n = static_cast<float>(wide);  // may lose the lowest digits above 2^24
            buffer = format_000(n);
        }
        // No data at all has no terminating byte to drop: that is the empty text too.
        if (data_length > 0) {
            result = buffer.substr(0, data_length - 1);
        }
    }
    RegCloseKey(key);
    return result;
}

}  // namespace EkranKoruYordam
