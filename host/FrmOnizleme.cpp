#include "host/FrmOnizleme.h"

#include <optional>
#include <string>

#include "assets/assets.h"
#include "host/EkranKoruYordam.h"
#include "platform/picture.h"
#include "platform/win32.h"

using namespace EkranKoruYordam;

namespace {

constexpr std::uint32_t kRed = 0x000000FF;

void set_label(tk::Label& label, const char* caption, float left, float top, float width,
               float height, float points, bool bold, bool italic, std::uint32_t colour) {
    label.caption = caption;
    label.left = left;
    label.top = top;
    label.width = width;
    label.height = height;
    label.font_name = "Times New Roman";
    label.font_size = points;
    label.bold = bold;
    label.italic = italic;
    label.fore_color = colour;
    label.transparent = true;
    label.auto_size = true;
}

}  // namespace

FrmÖnizleme& FrmÖnizleme::instance() {
    // Never destroyed: the program ends from inside the toolkit's loop.
    static FrmÖnizleme* const form = new FrmÖnizleme();
    return *form;
}

FrmÖnizleme::FrmÖnizleme() {
    // The caption is what a second copy's single-instance test finds on the hidden window.
    caption = kCaption;
    set_scale_mode(tk::ScaleMode::Twips);
    set_back_color(tk::kBlack);
    set_border_style(tk::Border::None);
    show_in_taskbar = false;
    if (std::optional<tk::Image> image = tk::decode_ico(assets::icon())) {
        icon = tk::Picture::from_image(std::move(*image));
    }

    Picture1.set_back_color(tk::kBlack);
    Picture1.set_border_style(tk::Border::None);
    Picture1.set_scale_mode(tk::ScaleMode::Twips);
    Picture1.Move(120, 0, 2055, 1680);  // placed anew by the load event

    set_label(Label1[0], "Orvanta", 480, 0, 1335, 315, 14.25f, false, false, tk::kWhite);
    set_label(Label1[1], "Panorama", 480, 240, 1260, 315, 14.25f, false, false, tk::kWhite);
    set_label(Label1[2], "", 0, 0, 75, 330, 14.25f, true, true, tk::kWhite);
    set_label(Label1[3], "Ekran Koruyucu", 480, 720, 1305, 225, 9.75f, false, false, tk::kWhite);
    set_label(Label1[4], "example.com", 240, 1320, 1635, 330, 14.25f, true, false, kRed);
    set_label(Label1[5], "( Ver.1.0.0.3 )", 600, 960, 1020, 225, 9.75f, false, false, tk::kWhite);

    Timer1.Tick = [this] { Timer1_Timer(); };
}

void FrmÖnizleme::Load() {
    // The panel is its words; without them it is not put up at all.
    for (const tk::Label& label : Label1) {
        tk::require_text("the preview panel", label);
    }
    // Hooked first, so the move and the re-parenting already pass through the new procedure.
    hook_preview_picture(Picture1.hWnd());
    GetClientRect(as_hwnd(preview_parent), &preview_client_rect);
    Picture1.Move(0, 0,
                  static_cast<float>(panel_twips(
                      preview_client_rect.right - preview_client_rect.left, twips_per_pixel_x)),
                  static_cast<float>(panel_twips(
                      preview_client_rect.bottom - preview_client_rect.top, twips_per_pixel_y)));
    SetParent(Picture1.hWnd(), as_hwnd(preview_parent));
    preview_active = -1;
}

void FrmÖnizleme::Timer1_Timer() {
    const BOOL host_exists = IsWindow(as_hwnd(preview_parent));
    if (host_exists == 0 || preview_active == 0) {
        tk::Unload(*this);
    }
}

void FrmÖnizleme::Unload(std::int16_t& Cancel) {
    (void)Cancel;
    unhook_preview_picture(Picture1.hWnd());
}
