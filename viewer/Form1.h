// The viewer window: a borderless topmost window over the whole screen whose drawing surface
// shows the panorama inside a textured sphere.
#pragma once

#include <cstdint>

#include <GL/gl.h>

#include "platform/toolkit.h"
#include "viewer/view_state.h"

class Form1 : public tk::Form {
  public:
    // There is exactly one viewer window.
    static Form1& instance();

    // Controls, each container's boxes listed front to back.
    tk::Timer Timer1{*this, 1, true};
    tk::PictureBox Picture2{*this};  // the key-help picture
    tk::PictureBox Picture1{*this};  // the drawing surface
    tk::Label Label1{*this};
    tk::Timer Timer2{*this, 5000, true};
    tk::PictureBox Foto_Orta_Mesaj{static_cast<tk::Control&>(Picture1)};
    tk::PictureBox Foto_Dusuk_Mesaj{static_cast<tk::Control&>(Picture1)};
    tk::PictureBox Foto_Kucuk{static_cast<tk::Control&>(Picture1)};
    tk::PictureBox Foto_Buyuk{static_cast<tk::Control&>(Picture1)};

    view_state vs;
    GLuint texture_names[2] = {0, 0};

    // Operations, in the order of the window's interface.
    void ekran_koruyucu_yap();
    void key_isle(std::int16_t& KeyCode);
    void Objekt();
    void opengl_hareket(std::int32_t& X, std::int32_t& Y);
    void opengl_ayarlar1();
    bool LoadGLTextures();
    void otoc();
    void Pohled();
    void kamera();
    void scroll_move(std::int32_t& wParam);

    void redraw_from_list();
    void full_update();  // otoc, Pohled, the paint step

    // Handlers of the controls' events.
    void Picture1_Paint();  // the paint step
    void Timer1_Timer();
    void Timer2_Timer();
    void picture_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift);
    void picture_MouseMove(std::int16_t Button, std::int16_t Shift, float X, float Y);

    // Gives the drawing surface its old procedure back, shows the pointer, ends the program.
    [[noreturn]] void orderly_end();

    // Lighting presets F3..F8, handed the key table's light_values: four values followed by
    // three zeros, since a light call reads four components from the element it is handed.
    static constexpr int kLightValuesBlock = 4 + 3;
    void preset_F3(float (&light_values)[kLightValuesBlock]);
    void preset_F4(float (&light_values)[kLightValuesBlock]);
    void preset_F5(float (&light_values)[kLightValuesBlock]);
    void preset_F6(float (&light_values)[kLightValuesBlock]);
    void preset_F7(float (&light_values)[kLightValuesBlock]);
    void preset_F8(float (&light_values)[kLightValuesBlock]);

    // Which panorama and banner a maximum texture size selects (exactly 1024: the small ones).
    struct PanoramaChoice {
        tk::PictureBox* picture;
        tk::PictureBox* banner;
    };
    PanoramaChoice choose_panorama(GLint max_texture_size);

  protected:
    void Load() override;
    void Resize() override;
    void Activate() override;
    void Deactivate() override;
    void Unload(std::int16_t& Cancel) override;
    void Terminate() override;

  private:
    Form1();
    void wire_input_events();       // key-down and mouse-move of the six picture boxes
    bool surface_has_area() const;  // the drawing surface has a width and a height
};
