// The tour timer and the banner timer of the viewer window.
#include "viewer/Form1.h"
#include "viewer/GLdeklarace.h"
#include "viewer/tour.h"

void Form1::Timer1_Timer() {
    Picture1.SetFocus();
    ++vs.tour_tick;
    // Another program's window became active: end on the spot, without putting anything back.
    if (active_window_lost(GLdeklarace::remembered_active_window, GetActiveWindow())) {
        tk::End(0);
    }
    run_tour_table(vs, [this](TourFrame frame) {
        if (frame == TourFrame::full_update) {
            full_update();
        } else {
            redraw_from_list();
        }
    });
    vs.tour_tick = wrap_tour_tick(vs.tour_tick);
}

void Form1::Timer2_Timer() {
    Foto_Orta_Mesaj.SetVisible(false);
    Foto_Dusuk_Mesaj.SetVisible(false);
    Timer2.SetEnabled(false);
    Timer1.SetEnabled(true);
    Picture1.SetFocus();
}
