// Keys, pointer and wheel reaching the shown viewer through the X server.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "platform/toolkit.h"
#include "platform/win32.h"
#include "tests/viewer_input/message.h"
#include "tests/viewer_input/shown_viewer.h"
#include "viewer/Fare.h"
#include "viewer/FareGosterGizle.h"
#include "viewer/FareOgren.h"
#include "viewer/GLinicializace_hook.h"
#include "viewer/key_table.h"

#include "tests/harness/xharness.h"  // after the toolkit: Xlib defines None

namespace {

using namespace std::chrono_literals;

using viewer_test::Message;

// Shared between recording_proc and the hook test; cleared at the start of that test.
std::vector<Message> seen_by_saved;
LONG_PTR toolkit_proc = 0;

// Stands in front of the toolkit's own procedure as the saved one, recording what reaches it.
LRESULT recording_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    seen_by_saved.push_back({hwnd, msg, wparam, lparam});
    CallWindowProcA(toolkit_proc, hwnd, msg, wparam, lparam);
    // A value the toolkit's procedure would not return, so the test can tell the hook passed on
    // the saved procedure's result.
    return 0x5EED;
}

class ShownViewer : public ::testing::Test {
  protected:
    // The window and its view are shared by every test in the process, so each test starts from
    // the saved lighting, a hidden key-help picture, a field of view of 100 and a scale of 0.6.
    void SetUp() override {
        form = &viewer_test::shown_viewer();
        dpy = viewer_test::server().display();
        viewer_test::restore_start_lighting();
        form->Picture2.SetVisible(false);
        form->vs.view_angle = 100;
        form->vs.sphere_scale = 0.6f;
    }
    Form1* form = nullptr;
    Display* dpy = nullptr;
};

WPARAM wheel_word(int delta) {
    // Same packing as the wheel helper of the logic tests: -120 becomes 0xFF88 in the high word.
    // Key bits are OR'd in separately.
    return static_cast<WPARAM>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16);
}

TEST_F(ShownViewer, TheHookIsInPlaceAndPassesTheWheelMessageOnAfterTheWheelStep) {
    const HWND surface = form->Picture1.hWnd();
    toolkit_proc = GLinicializace::saved_gl_picture_proc;
    ASSERT_NE(toolkit_proc, 0);
    // The hook calls whatever this pointer holds, so recording_proc now sits between it and the
    // toolkit's procedure.
    GLinicializace::saved_gl_picture_proc = reinterpret_cast<LONG_PTR>(&recording_proc);
    seen_by_saved.clear();
    form->vs.tour_tick = 777;
    form->vs.angle_x = 3;
    form->vs.angle_y = 4;
    Fare::cursor_point = {10, 20};

    // lparam puts x = 512 in the low word and y = 384 in the high word.
    const Message away{surface, WM_MOUSEWHEEL, wheel_word(+120) | 0x0008, (384 << 16) | 512};
    EXPECT_EQ(SendMessageA(away.hwnd, away.msg, away.wparam, away.lparam), 0x5EED);
    // +120 with the 0x0008 key bit narrows 100 to 96; -120 below widens it back to 100.
    EXPECT_EQ(form->vs.view_angle, 96);
    const Message toward{surface, WM_MOUSEWHEEL, wheel_word(-120), (384 << 16) | 512};
    EXPECT_EQ(SendMessageA(toward.hwnd, toward.msg, toward.wparam, toward.lparam), 0x5EED);
    EXPECT_EQ(form->vs.view_angle, 100);
    const Message paint{surface, WM_PAINT, 0, 0};
    EXPECT_EQ(SendMessageA(paint.hwnd, paint.msg, paint.wparam, paint.lparam), 0x5EED);
    // Put back before the checks, so later tests see the toolkit's own procedure again.
    GLinicializace::saved_gl_picture_proc = toolkit_proc;

    EXPECT_EQ(seen_by_saved, (std::vector<Message>{away, toward, paint}));
    EXPECT_EQ(form->vs.tour_tick, 777);
    EXPECT_EQ(form->vs.angle_x, 3.0f);
    EXPECT_EQ(form->vs.angle_y, 4.0f);
    EXPECT_EQ(Fare::cursor_point.x, 10);
    EXPECT_EQ(Fare::cursor_point.y, 20);
}

TEST_F(ShownViewer, TheWheelDrawsAFrameEvenAtItsBound) {
    form->vs.view_angle = 120;
    form->redraw_from_list();
    // White first, so that the green checked below can only come from a frame drawn after the
    // wheel message.
    ASSERT_NEAR(viewer_test::wait_for_colour({255, 255, 255}).g, 255, 3);
    // A green light that only a new frame can show.
    const GLfloat green[4] = {0, 11, 0, 0};
    const GLfloat black[4] = {0, 0, 0, 0};
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glLightfv(GL_LIGHT0, GL_AMBIENT, green);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, black);
    glLightfv(GL_LIGHT0, GL_SPECULAR, black);
    SendMessageA(form->Picture1.hWnd(), WM_MOUSEWHEEL, wheel_word(-120), 0);
    // -120 at 120 would give 124, so the field stays at 120; the frame is drawn all the same.
    EXPECT_EQ(form->vs.view_angle, 120);

    const viewer_test::Rgb seen = viewer_test::wait_for_colour({10, 255, 10});
    EXPECT_NEAR(seen.r, 10, 3) << viewer_test::to_string(seen);
}

TEST_F(ShownViewer, AWheelTurnOfTheMouseNarrowsTheViewAndLeavesTheTourAlone) {
    form->vs.tour_tick = 321;
    // X button 4 is the wheel turned away: 100 becomes 96; two clicks of button 5 then make 96,
    // 100, 104.
    xh::button_click(dpy, 4);  // away from the user
    EXPECT_TRUE(viewer_test::pump_until([&] { return form->vs.view_angle == 96; }));
    xh::button_click(dpy, 5);
    xh::button_click(dpy, 5);
    EXPECT_TRUE(viewer_test::pump_until([&] { return form->vs.view_angle == 104; }));
    EXPECT_EQ(form->vs.tour_tick, 321);
}

TEST_F(ShownViewer, PointerMovementsTurnTheViewOneEventLateAndRestartTheTour) {
    xh::pointer_move(dpy, 512, 384);
    viewer_test::pump_until([&] { return Fare::cursor_point.x == 512; });
    form->vs.last_mouse_x = 512;
    form->vs.last_mouse_y = 384;
    form->vs.angle_x = 0;
    form->vs.angle_y = 0;
    form->vs.tour_tick = 900;

    // This event's step uses the reading from the end of the event before (512), so it turns 0 but
    // still resets tour_tick.
    xh::pointer_move(dpy, 560, 384);
    ASSERT_TRUE(viewer_test::pump_until([&] { return Fare::cursor_point.x == 560; }));
    EXPECT_EQ(form->vs.tour_tick, 0);
    EXPECT_EQ(form->vs.angle_y, 0.0f);  // the movement waits for the next event
    form->vs.tour_tick = 900;
    xh::pointer_move(dpy, 600, 376);
    ASSERT_TRUE(viewer_test::pump_until([&] { return Fare::cursor_point.x == 600; }));
    // This step uses 560 against the last position 512: 48 / 8 = 6 on angle_y, and y 384 - 384 =
    // 0.
    EXPECT_EQ(form->vs.angle_y, 6.0f);
    EXPECT_EQ(form->vs.angle_x, 0.0f);
    EXPECT_EQ(form->vs.tour_tick, 0);
    xh::pointer_move(dpy, 600, 400);
    ASSERT_TRUE(viewer_test::pump_until([&] { return Fare::cursor_point.y == 400; }));
    // This step uses (600, 376) against (560, 384): 40 / 8 = +5 brings angle_y to 11, and -8 / 8 =
    // -1 gives angle_x.
    EXPECT_EQ(form->vs.angle_y, 11.0f);
    EXPECT_EQ(form->vs.angle_x, -1.0f);
}

TEST_F(ShownViewer, APointerAtTheEdgeIsPutBackAtTheCentre) {
    xh::pointer_move(dpy, 512, 384);
    viewer_test::pump_until([&] { return Fare::cursor_point.x == 512; });
    // On the 1024 x 768 screen the margin begins above 1024 - 5 = 1019, and the centre is (512,
    // 384).
    xh::pointer_move(dpy, 1021, 384);  // read at the end of this event's step
    ASSERT_TRUE(viewer_test::pump_until([&] { return Fare::cursor_point.x == 1021; }));
    xh::pointer_move(dpy, 1022, 384);  // this event's step finds 1021 in the margin
    EXPECT_TRUE(viewer_test::pump_until([&] {
        const xh::Point p = xh::pointer_position(dpy);
        return p.x == 512 && p.y == 384 && Fare::cursor_point.x == 512;
    }));
    EXPECT_EQ(form->vs.last_mouse_x, 512.0f);
    EXPECT_EQ(form->vs.last_mouse_y, 384.0f);
}

TEST_F(ShownViewer, F1PlacesTheKeyHelpPictureInTheMiddleAndF9HidesIt) {
    xh::key_tap(dpy, "F1", {"Shift_L"});
    ASSERT_TRUE(viewer_test::pump_until([&] { return form->Picture2.Visible(); }));
    // Centred on the 1024 x 768 screen: (1024 - 650) / 2 = 187 and (768 - 290) / 2 = 239.
    EXPECT_EQ(form->Picture2.Left(), 187.0f);
    EXPECT_EQ(form->Picture2.Top(), 239.0f);
    EXPECT_EQ(form->Picture2.Width(), 650.0f);
    EXPECT_EQ(form->Picture2.Height(), 290.0f);
    // The X geometry is the inside of the box's one-pixel border.
    EXPECT_TRUE(viewer_test::pump_until([&] {
        const xh::Geometry g = xh::geometry(dpy, form->Picture2.hWnd());
        return g.viewable && g.x - 1 == 187 && g.y - 1 == 239 && g.width + 2 == 650 &&
               g.height + 2 == 290;
    }));
    // Set non-zero so the check below shows that F9 also restarts the tour.
    form->vs.tour_tick = 55;
    xh::key_tap(dpy, "F9");
    EXPECT_TRUE(viewer_test::pump_until([&] { return !form->Picture2.Visible(); }));
    EXPECT_EQ(form->vs.tour_tick, 0);
    EXPECT_TRUE(viewer_test::pump_until(
        [&] { return !xh::geometry(dpy, form->Picture2.hWnd()).viewable; }));
    // Hidden, it keeps its place.
    EXPECT_EQ(form->Picture2.Left(), 187.0f);
}

TEST_F(ShownViewer, ModifiersChangeNothingAndOtherKeysOnlyRestartTheTour) {
    form->vs.tour_tick = 1000;
    xh::key_tap(dpy, "Home", {"Control_L"});
    ASSERT_TRUE(viewer_test::pump_until([&] { return form->vs.tour_tick == 0; }));
    // Control does not change Home's effect: the scale grows by 1.1, worked in double and narrowed
    // back to float.
    EXPECT_EQ(form->vs.sphere_scale, static_cast<float>(static_cast<double>(0.6f) * 1.1));
    const view_state before = form->vs;
    form->vs.tour_tick = 1000;
    xh::key_tap(dpy, "a");
    ASSERT_TRUE(viewer_test::pump_until([&] { return form->vs.tour_tick == 0; }));
    EXPECT_EQ(form->vs.sphere_scale, before.sphere_scale);
    EXPECT_EQ(form->vs.view_angle, before.view_angle);
    EXPECT_EQ(form->vs.angle_x, before.angle_x);
    EXPECT_EQ(form->vs.angle_y, before.angle_y);
}

TEST_F(ShownViewer, TheBannerTimerHidesBothBannersAndStopsItself) {
    // Disabled first so the check below shows that Timer2_Timer itself enabled Timer1.
    form->Timer1.SetEnabled(false);
    form->Timer2_Timer();
    EXPECT_FALSE(form->Foto_Orta_Mesaj.Visible());
    EXPECT_FALSE(form->Foto_Dusuk_Mesaj.Visible());
    EXPECT_FALSE(form->Timer2.Enabled());
    EXPECT_TRUE(form->Timer1.Enabled());
    // Stopped again so the tour timer cannot move the view in later tests.
    form->Timer1.SetEnabled(false);
}

TEST_F(ShownViewer, ThePointerModulesReadMoveHideAndShowThePointer) {
    // The jump raises a mouse movement: its mouse look starts from a point clear of the margins.
    Fare::cursor_point = {300, 300};
    Fare::set_cursor_position(123, 456);
    ASSERT_TRUE(viewer_test::pump_until([&] {
        const xh::Point p = xh::pointer_position(dpy);
        return p.x == 123 && p.y == 456 && Fare::cursor_point.x == 123;
    }));
    // Overwritten so the checks below show that FareÖğren reads the pointer itself rather than
    // Fare::cursor_point.
    Fare::cursor_point = {7, 9};
    EXPECT_EQ(FareÖğren::cursor_x(), 123);
    EXPECT_EQ(FareÖğren::cursor_y(), 456);
    EXPECT_EQ(FareÖğren::probe_point.y, 456);
    // Only the mouse look's own reading changes what it sees.
    EXPECT_EQ(Fare::cursor_point.x, 7);
    EXPECT_EQ(Fare::cursor_point.y, 9);
    Fare::read_cursor_position();
    EXPECT_EQ(Fare::cursor_point.x, 123);
    EXPECT_EQ(Fare::cursor_point.y, 456);

    // Two hides need two shows.
    const int count = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    FareGösterGizle::hide_cursor();
    FareGösterGizle::hide_cursor();
    FareGösterGizle::show_cursor();
    // ShowCursor(FALSE) returns the decremented counter, so adding 1 reads the current value. Two
    // hides and one show leave it one below count.
    EXPECT_EQ(ShowCursor(FALSE) + 1, count - 1);
    ShowCursor(TRUE);
    // The second show brings the counter back to count.
    FareGösterGizle::show_cursor();
    EXPECT_EQ(ShowCursor(FALSE) + 1, count);
    ShowCursor(TRUE);
}

}  // namespace
