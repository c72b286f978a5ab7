// The start procedure and the switch handling.
#include "host/EkranKoruYordam.h"

#include <cmath>
#include <string>

#include "host/FrmAyarlar.h"
#include "host/FrmOnizleme.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "viewer/Form1.h"

namespace EkranKoruYordam {

std::int16_t twips_per_pixel_x = 0;
std::int16_t twips_per_pixel_y = 0;
std::int32_t preview_parent = 0;
std::int16_t preview_active = 0;
RECT preview_client_rect{};
LONG_PTR saved_preview_proc = 0;

// With the default rounding mode, 15.0 stays 15, 14.5 becomes 14 and 15.5 becomes 16.
std::int16_t whole_twips_per_pixel(float twips_per_pixel) {
    return static_cast<std::int16_t>(std::nearbyint(twips_per_pixel));
}

std::string mode_text(std::string_view argument_text) {
    // substr takes fewer characters from a short text, so "/" alone stays "/" and matches no mode;
    // only an empty text falls back to the saver.
    std::string mode(argument_text.substr(0, 2));
    for (char& c : mode) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    if (mode.empty()) {
        mode = "/S";
    }
    return mode;
}

Mode choose_mode(std::string_view argument_text) {
    const std::string mode = mode_text(argument_text);
    if (mode == "/C") {
        return Mode::Settings;
    }
    if (mode == "/S") {
        return Mode::Saver;
    }
    if (mode == "/P") {
        return Mode::Preview;
    }
    if (mode == "/A") {
        return Mode::Password;
    }
    return Mode::Other;
}

std::optional<std::int32_t> handle_from_number(double number) {
    // -2147483648.5 still rounds (to even) into range, 2147483647.5 no longer does; NaN fails both.
    if (!(number >= -2147483648.5 && number < 2147483647.5)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(std::nearbyint(number));
}

std::optional<std::int32_t> handle_from_argument(std::string_view argument_text) {
    // A text of two characters or fewer reads as the empty text, which reads as 0, so "/P" alone
    // gives handle 0 rather than nothing.
    const std::string_view text = argument_text.size() > 2 ? argument_text.substr(2) : "";
    return handle_from_number(read_leading_number(text));
}

std::int32_t read_handle() {
    const std::optional<std::int32_t> handle = handle_from_argument(tk::Command());
    if (!handle) {
        tk::MsgBox("Taşma hatası: pencere numarası geçersiz.", tk::MB_ICONERROR, tk::App::Title);
        tk::End(1);
    }
    return *handle;
}

std::int32_t panel_twips(std::int32_t client_pixels, std::int16_t twips_per_pixel) {
    // An X window is at most 65535 pixels wide, so the product stays inside 32 bits.
    return client_pixels * static_cast<std::int32_t>(twips_per_pixel);
}

bool no_instance_running(const std::string& caption) {
    // With no class given, FindWindowA matches on the title alone; 0 means no window bears it.
    return FindWindowA(nullptr, caption.c_str()) == 0;
}

void change_password() {
    preview_parent = read_handle();
    PwdChangePasswordA("SCRSAVE", as_hwnd(preview_parent), 0, 0);
}

void Main() {
    // These are stored before any mode runs, because the preview form's Load sizes its panel from
    // them.
    twips_per_pixel_x = whole_twips_per_pixel(tk::Screen::TwipsPerPixelX());
    twips_per_pixel_y = whole_twips_per_pixel(tk::Screen::TwipsPerPixelY());

    switch (choose_mode(tk::Command())) {
        case Mode::Settings:
            FrmAyarlar::instance().Show();
            break;
        case Mode::Saver:
            // A second copy leaves without loading a form when a window with the caption exists,
            // the hidden preview form included.
            if (!no_instance_running(kCaption)) {
                return;
            }
            Form1::instance().Show();
            break;
        case Mode::Preview:
            // The handle must be read before the form loads, because its Load takes the host's
            // client area and re-parents the panel into that window.
            preview_parent = read_handle();
            tk::Load(FrmÖnizleme::instance());
            break;
        case Mode::Password:
            change_password();
            break;
        // Nothing is loaded here, so the toolkit's loop has no form to serve.
        case Mode::Other:
            break;
    }
}

}  // namespace EkranKoruYordam
