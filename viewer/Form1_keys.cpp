// The key table of the viewer window and the key-help picture.
#include "viewer/Form1.h"
#include "viewer/key_table.h"

namespace {

// Worked out anew at every showing, from the window's size as it is now.
void show_key_help(Form1& form) {
    const KeyHelpPlace place = key_help_place(form.ScaleWidth(), form.ScaleHeight());
    form.Picture2.SetLeft(place.left);
    form.Picture2.SetTop(place.top);
    form.Picture2.SetWidth(place.width);
    form.Picture2.SetHeight(place.height);
    // The picture is shown only after it has its place and size.
    form.Picture2.SetVisible(true);
}

}  // namespace

void Form1::picture_KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) {
    (void)Shift;  // modifiers change nothing
    key_isle(KeyCode);
}

void Form1::key_isle(std::int16_t& KeyCode) {
    // Starts all zero, which gives the block the three trailing zeros it needs after its four
    // values.
    float light_values[kLightValuesBlock] = {};
    // The help picture's visibility goes in so that key_table can decide whether a key shows or
    // hides it. The returned follow-up picks the work done here.
    switch (key_table(vs, KeyCode, Picture2.Visible())) {
        case KeyFollowUp::nothing:
            break;
        case KeyFollowUp::show_key_help:
            show_key_help(*this);
            break;
        case KeyFollowUp::hide_key_help:
            Picture2.SetVisible(false);
            break;
        case KeyFollowUp::orderly_end:
            // orderly_end is declared noreturn, so control never reaches the full_update case
            // below.
            orderly_end();
        case KeyFollowUp::full_update:
            full_update();
            break;
        case KeyFollowUp::redraw_from_list:
            redraw_from_list();
            break;
        case KeyFollowUp::preset_F3:
            // Each preset receives the same freshly zeroed block.
            preset_F3(light_values);
            break;
        case KeyFollowUp::preset_F4:
            preset_F4(light_values);
            break;
        case KeyFollowUp::preset_F5:
            preset_F5(light_values);
            break;
        case KeyFollowUp::preset_F6:
            preset_F6(light_values);
            break;
        case KeyFollowUp::preset_F7:
            preset_F7(light_values);
            break;
        case KeyFollowUp::preset_F8:
            preset_F8(light_values);
            break;
    }
}
