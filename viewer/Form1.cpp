// The viewer window: its layout, its six events and the orderly end path.
#include "viewer/Form1.h"

#include <utility>

#include "assets/assets.h"
#include "platform/picture.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
#include "viewer/GLinicializace_hook.h"

// Built on the first call; the private constructor leaves this as the only way to reach the
// window.
Form1& Form1::instance() {
    static Form1 form;
    return form;
}

Form1::Form1() {
    caption = "Orvanta Ekran Koruyucusu";
    set_border_style(tk::Border::None);
    window_state = tk::WindowState::Maximized;
    set_scale_mode(tk::ScaleMode::Pixels);
    show_in_taskbar = false;
    if (auto image = tk::decode_ico(assets::icon())) {
        icon = tk::Picture::from_image(std::move(*image));
    }
    set_back_color(tk::kWindowBackground);
    // Measured in twips, unlike the pixel places of the child controls below.
    Move(0, 105, 9810, 9690);  // twips; the load event replaces it

    // Places and sizes below are pixels: both containers measure in pixels.
    Picture2.set_border_style(tk::Border::FixedSingle);
    Picture2.set_back_color(tk::kWindowBackground);
    Picture2.set_picture(tk::Picture::from_jpeg(assets::key_help()));
    Picture2.Move(0, 352, 652, 292);
    Picture2.SetVisible(false);

    Picture1.set_border_style(tk::Border::None);
    Picture1.set_back_color(tk::kWindowBackground);
    Picture1.set_scale_mode(tk::ScaleMode::Pixels);
    Picture1.set_blank_pointer(true);
    Picture1.Move(0, 0, 800, 511);
    Picture1.SetVisible(true);

    Label1.caption = "F1 = Yardım - F10 Çıkış";
    Label1.fore_color = tk::kBlack;
    Label1.transparent = true;
    Label1.auto_size = true;
    Label1.left = 0;
    Label1.top = 8;
    Label1.width = 111;
    Label1.height = 13;

    Foto_Orta_Mesaj.set_border_style(tk::Border::FixedSingle);
    Foto_Orta_Mesaj.set_back_color(tk::kWindowBackground);
    Foto_Orta_Mesaj.set_picture(tk::Picture::from_jpeg(assets::banner_medium()));
    Foto_Orta_Mesaj.Move(0, 256, 610, 80);
    Foto_Orta_Mesaj.SetVisible(false);

    Foto_Dusuk_Mesaj.set_border_style(tk::Border::FixedSingle);
    Foto_Dusuk_Mesaj.set_back_color(tk::kWindowBackground);
    Foto_Dusuk_Mesaj.set_picture(tk::Picture::from_jpeg(assets::banner_low()));
    Foto_Dusuk_Mesaj.Move(0, 160, 610, 80);
    Foto_Dusuk_Mesaj.SetVisible(false);

    // The panorama holders only store their pictures, kept encoded until the texture step.
    Foto_Kucuk.set_border_style(tk::Border::FixedSingle);
    Foto_Kucuk.set_back_color(tk::kWindowBackground);
    Foto_Kucuk.set_picture(tk::Picture::from_jpeg(assets::panorama_1024()));
    Foto_Kucuk.Move(224, 32, 177, 121);
    Foto_Kucuk.SetVisible(false);

    Foto_Buyuk.set_border_style(tk::Border::FixedSingle);
    Foto_Buyuk.set_back_color(tk::kWindowBackground);
    Foto_Buyuk.set_picture(tk::Picture::from_jpeg(assets::panorama_2048()));
    Foto_Buyuk.Move(0, 0, 217, 153);
    Foto_Buyuk.SetVisible(false);

    Picture1.Paint = [this] { Picture1_Paint(); };
    wire_input_events();  // also the timers' ticks
}

void Form1::Load() {
    SetHeight(0);
    SetWidth(0);
    // The starting view, which keys, wheel and mouse look then change; scroll_move steps
    // view_angle from here.
    vs.eye_x = 0;
    vs.eye_y = 0;
    vs.eye_z = 18;
    vs.view_angle = 100;
    opengl_ayarlar1();
    // Replaces the drawing surface's window procedure; orderly_end gives the old one back before
    // ending.
    GLinicializace::hook_gl_picture(Picture1.hWnd());
    tk::App::SetTaskVisible(false);
    // Paired with ShowCursor(TRUE) in orderly_end, since the system counts hides and shows.
    ShowCursor(FALSE);
    // A top-level window and the screen are both measured in twips.
    Move(0, 0, tk::Screen::Width(), tk::Screen::Height());
}

void Form1::Resize() {
    // The drawing surface is sized to fill the whole client area.
    Picture1.SetWidth(ScaleWidth());
    Picture1.SetHeight(ScaleHeight());
    full_update();
    // Centres the 610 by 80 banners: a 1920 by 1080 client puts their top-left corner at (655,
    // 500).
    Foto_Dusuk_Mesaj.SetLeft(ScaleWidth() / 2 - 305);
    Foto_Dusuk_Mesaj.SetTop(ScaleHeight() / 2 - 40);
    Foto_Dusuk_Mesaj.SetWidth(610);
    Foto_Dusuk_Mesaj.SetHeight(80);
    Foto_Orta_Mesaj.SetLeft(ScaleWidth() / 2 - 305);
    Foto_Orta_Mesaj.SetTop(ScaleHeight() / 2 - 40);
    Foto_Orta_Mesaj.SetWidth(610);
    Foto_Orta_Mesaj.SetHeight(80);
}

void Form1::Activate() {
    // Keeps the window above all others without moving, resizing or activating it.
    SetWindowPos(hWnd(), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_SHOWWINDOW);  // 0x53
    // Keys then go to the drawing surface, whose KeyDown forwards them to key_isle.
    Picture1.SetFocus();
}

void Form1::Deactivate() {
    // Any loss of activation ends the program by the same path as closing it.
    orderly_end();
}

void Form1::Unload(std::int16_t& Cancel) {
    (void)Cancel;  // left as it is: the window always closes
    orderly_end();
}

void Form1::Terminate() {
    orderly_end();
}

void Form1::orderly_end() {
    // The surface gets its own procedure back and the pointer is shown again, both before
    // tk::End(0) ends the program.
    GLinicializace::unhook_gl_picture(Picture1.hWnd());
    ShowCursor(TRUE);
    tk::End(0);
}
