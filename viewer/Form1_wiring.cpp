// Every picture box of the viewer window forwards its keys and pointer movements alike.
#include "viewer/Form1.h"

void Form1::wire_input_events() {
    for (tk::PictureBox* box :
         {&Picture1, &Picture2, &Foto_Orta_Mesaj, &Foto_Dusuk_Mesaj, &Foto_Kucuk, &Foto_Buyuk}) {
        box->KeyDown = [this](std::int16_t& KeyCode, std::int16_t& Shift) {
            picture_KeyDown(KeyCode, Shift);
        };
        box->MouseMove = [this](std::int16_t Button, std::int16_t Shift, float X, float Y) {
            picture_MouseMove(Button, Shift, X, Y);
        };
    }
    Timer1.Tick = [this] { Timer1_Timer(); };
    Timer2.Tick = [this] { Timer2_Timer(); };
}
