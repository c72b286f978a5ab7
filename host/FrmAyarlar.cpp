#include "host/FrmAyarlar.h"

#include <optional>

#include "assets/assets.h"
#include "host/EkranKoruYordam.h"
#include "platform/picture.h"

FrmAyarlar& FrmAyarlar::instance() {
    // Never destroyed: the program ends from inside the toolkit's loop.
    static FrmAyarlar* const form = new FrmAyarlar();
    return *form;
}

FrmAyarlar::FrmAyarlar() {
    caption = EkranKoruYordam::kCaption;
    set_border_style(tk::Border::FixedSingle);
    set_scale_mode(tk::ScaleMode::Twips);
    Move(0, 0, 9750, 3615);  // client area, 650 x 241 pixels at 15 twips per pixel
    centred_on_screen = true;
    set_back_color(tk::kWhite);
    if (std::optional<tk::Image> image = tk::decode_ico(assets::icon())) {
        icon = tk::Picture::from_image(std::move(*image));
    }
    show_in_taskbar = true;

    // One pixel narrower than the window, so a white strip stays at its right; the picture is
    // drawn unscaled from the top-left corner and what does not fit is cut off.
    Picture1.Move(0, 0, 9735, 3615);
    Picture1.set_border_style(tk::Border::FixedSingle);
    Picture1.set_back_color(tk::kWindowBackground);
    Picture1.set_picture(tk::Picture::from_jpeg(assets::key_help()));
}
