// The host module: the start procedure, the switch handling, the preview panel's window procedure
// and the password and registry utilities, with the module-wide variables they share.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/win32.h"

namespace EkranKoruYordam {

// The caption of all three windows, and the key of the single-instance test.
inline constexpr const char* kCaption = "Orvanta Ekran Koruyucusu";
// The product title, the application's title; it differs from the caption on purpose.
inline constexpr const char* kProductTitle = "Orvanta Panorama";

// Module variables; all zero at start. The viewer reads none of them.
extern std::int16_t twips_per_pixel_x;
extern std::int16_t twips_per_pixel_y;
extern std::int32_t preview_parent;  // a window handle as the command line gave it
extern std::int16_t preview_active;  // -1 while the panel sits in the host window, else 0
extern RECT preview_client_rect;     // the host window's client area, pixels
extern LONG_PTR saved_preview_proc;  // the panel's previous window procedure, 0 when none

// The start procedure, run once before any window exists.
void Main();

// True when no top-level window of any program, shown or hidden, bears exactly the caption.
bool no_instance_running(const std::string& caption);

// Hands the password change to the password provider, owned by the window the switch names.
void change_password();

// The number at the head of a text, 0 when there is none. Blanks, tabs and line feeds are
// skipped anywhere. "&H" and "&O" read hexadecimal and octal digits; a value that fits 32 bits
// reads like a 32-bit literal (with the 32nd bit set it is negative), a larger one as its own
// positive size, which no 32-bit handle holds.
double read_leading_number(std::string_view text);

// --- Pure steps of Main, kept apart so they can be checked without a window ---

enum class Mode { Settings, Saver, Preview, Password, Other };

// The first two characters of the argument text in upper case; "/S" when that is empty.
std::string mode_text(std::string_view argument_text);
// The mode the argument text chooses: "/C", "/S", "/P", "/A" compared in that order.
Mode choose_mode(std::string_view argument_text);
// A screen's twips per pixel as the whole number the module keeps (halves to even).
std::int16_t whole_twips_per_pixel(float twips_per_pixel);
// The window handle behind the switch (the argument text less its first two characters),
// rounded half to even; nothing when it does not fit a signed 32-bit integer.
std::optional<std::int32_t> handle_from_argument(std::string_view argument_text);
// The same for a number already read.
std::optional<std::int32_t> handle_from_number(double number);
// The panel's size in twips for a client size in pixels (32-bit products).
std::int32_t panel_twips(std::int32_t client_pixels, std::int16_t twips_per_pixel);

// The handle reading of preview and password-change modes; on an overflow it shows the error
// box and ends the program with a non-zero status.
std::int32_t read_handle();

// A window handle of the module's 32-bit kind as the platform's handle.
inline HWND as_hwnd(std::int32_t handle) {
    return static_cast<HWND>(static_cast<std::uint32_t>(handle));
}

// --- The preview panel's subclassing ---

void hook_preview_picture(HWND window);
void unhook_preview_picture(HWND window);
LRESULT preview_window_proc(HWND window, UINT message, WPARAM word_param, LPARAM long_param);

// --- Utilities the program carries but never calls ---

// Asks for the screen-saver password; true when it was right (or none is set).
bool verify_password();
// True when the per-user setting says the screen saver asks for a password.
bool password_protected();
// One registry value as text; the empty text on any failure.
std::string read_registry_string(const std::int32_t& root_key, const std::string& sub_key,
                                 const std::string& value_name);

}  // namespace EkranKoruYordam
