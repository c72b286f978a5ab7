// Forms, picture boxes, window procedures and input on a private Xvfb.
#include <string>
#include <vector>

#include "tests/platform/platform_test.h"

#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>

namespace {

using platform_test::serve_until;
using platform_test::server;
using namespace std::chrono_literals;

// Records each form event's name in order, and the box's key downs and pointer moves, so tests can
// compare order and values; the box's Paint also lands in events.
struct EventForm : tk::Form {
    tk::PictureBox box{*this};
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> keys;  // code, shift
    // Pointer places in the box's scale (pixels here), as MouseMove gets them.
    std::vector<std::pair<float, float>> moves;

    explicit EventForm(const std::string& title) {
        caption = title;
        // The form's scale is pixels before the box is placed, so the box's Move below is read in
        // pixels, while the form's own Move still takes twips.
        set_scale_mode(tk::ScaleMode::Pixels);
        const float tpp = tk::Screen::TwipsPerPixelX();
        // Twips times twips-per-pixel: 320 by 240 here gives a 320 by 240 pixel window, which the
        // order test checks.
        Move(100 * tpp, 80 * tpp, 320 * tpp, 240 * tpp);
        box.Move(10, 20, 200, 150);
        box.set_scale_mode(tk::ScaleMode::Pixels);
        // The one-pixel border makes the box's inner size 198 by 148.
        box.set_border_style(tk::Border::FixedSingle);
        box.Paint = [this] { events.push_back("Paint"); };
        box.KeyDown = [this](std::int16_t& code, std::int16_t& shift) {
            keys.emplace_back(code, shift);
        };
        box.MouseMove = [this](std::int16_t, std::int16_t, float x, float y) {
            moves.emplace_back(x, y);
        };
    }
    // Unloads only a form still loaded, since a close request may already have unloaded it.
    ~EventForm() override {
        if (loaded()) {
            tk::Unload(*this);
        }
    }

    void Load() override { events.push_back("Load"); }
    void Resize() override { events.push_back("Resize"); }
    void Activate() override { events.push_back("Activate"); }
    void Deactivate() override { events.push_back("Deactivate"); }
    void Unload(std::int16_t&) override { events.push_back("Unload"); }
    void Terminate() override { events.push_back("Terminate"); }
};

// Shows the form and waits until it is mapped and holds the focus on the box.
void show_and_focus(EventForm& form) {
    Display* dpy = server().display();
    form.Show();
    form.box.SetFocus();
    // The focus is read on the harness's own connection, so this waits until the server has
    // applied the toolkit's SetFocus.
    ASSERT_TRUE(serve_until([&] { return xh::input_focus(dpy) == form.box.hWnd(); }));
}

TEST(Forms, FirstShowingRaisesLoadResizeActivateThenPaint) {
    server();
    EventForm form("Platform Order Form");
    form.Show();
    // Show raises the first four events before it returns: they are checked with no pump in
    // between.
    ASSERT_GE(form.events.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"Load", "Resize", "Activate", "Paint"}),
              std::vector<std::string>(form.events.begin(), form.events.begin() + 4));
    Display* dpy = server().display();
    // Found by title on the harness connection, the window must be the form's own handle.
    const Window w = xh::wait_for_window(dpy, "Platform Order Form", xh::kEventually);
    ASSERT_EQ(w, form.hWnd());
    ASSERT_TRUE(serve_until([&] { return xh::geometry(dpy, w).viewable; }));
    const xh::Geometry g = xh::geometry(dpy, w);
    EXPECT_EQ(320, g.width);
    EXPECT_EQ(240, g.height);
    // The box's inner size is its size less the one-pixel border on each side.
    EXPECT_EQ(198.0f, form.box.ScaleWidth());
    EXPECT_EQ(148.0f, form.box.ScaleHeight());
    // The form's inner width equals the window's full 320 pixels.
    EXPECT_EQ(320.0f, form.ScaleWidth());
}

TEST(Forms, CloseRequestUnloadsAndTerminates) {
    server();
    EventForm form("Platform Close Form");
    form.Show();
    const Window w = form.hWnd();
    Display* dpy = server().display();
    // Another connection's request may reach the server before ours made the window.
    ASSERT_EQ(w, xh::wait_for_window(dpy, "Platform Close Form", xh::kEventually));
    xh::send_close_request(dpy, w);
    // The close request arrives through the toolkit's loop, so it must be served before the form
    // unloads.
    ASSERT_TRUE(serve_until([&] { return !form.loaded(); }));
    ASSERT_GE(form.events.size(), 2u);
    // Unload and Terminate are the last two events, in that order.
    EXPECT_EQ("Unload", form.events[form.events.size() - 2]);
    EXPECT_EQ("Terminate", form.events.back());
    EXPECT_FALSE(IsWindow(w));
}

TEST(Forms, ActivationMovesBetweenOurOwnFormsOnly) {
    server();
    Display* dpy = server().display();
    EventForm first("Platform Active One");
    EventForm second("Platform Active Two");
    show_and_focus(first);
    show_and_focus(second);  // showing activates: the first is deactivated
    // Exactly one Activate: the box taking the focus after the showing must not raise another.
    EXPECT_EQ(1, std::count(second.events.begin(), second.events.end(), "Activate"));
    EXPECT_EQ("Deactivate", first.events.back());

    first.events.clear();
    second.events.clear();
    first.box.SetFocus();  // the focus is ours, so it moves; the activation follows it
    // Both forms must have heard before the lists are compared.
    ASSERT_TRUE(serve_until([&] { return !first.events.empty() && !second.events.empty(); }));
    EXPECT_EQ(std::vector<std::string>{"Activate"}, first.events);
    EXPECT_EQ(std::vector<std::string>{"Deactivate"}, second.events);

    // Back from nowhere (the focus left to the root): nothing is raised.
    first.events.clear();
    // The harness connection moves the focus to the root; XSync has the server apply it before the
    // toolkit pumps.
    XSetInputFocus(dpy, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSync(dpy, False);
    tk::pump(0.05);
    first.box.SetFocus();
    tk::pump(0.05);
    // The pumps leave the loop time to raise an Activate; none may come.
    EXPECT_TRUE(first.events.empty());
}

TEST(Input, KeysArriveAsVirtualKeyCodes) {
    server();
    EventForm form("Platform Key Form");
    show_and_focus(form);
    Display* dpy = server().display();
    struct Case {
        const char* keysym;
        int code;
    };
    // Keysyms with the virtual key codes they must give; letters give the upper-case code, digits
    // their own character.
    const Case cases[] = {
        {"F1", 112},   {"F9", 120}, {"F10", 121},     {"F12", 123}, {"Escape", 27}, {"Prior", 33},
        {"Next", 34},  {"End", 35}, {"Home", 36},     {"Left", 37}, {"Up", 38},     {"Right", 39},
        {"Down", 40},  {"a", 'A'},  {"z", 'Z'},       {"0", '0'},   {"7", '7'},     {"Return", 13},
        {"space", 32}, {"Tab", 9},  {"BackSpace", 8},
    };
    for (const Case& c : cases) {
        form.keys.clear();
        xh::key_tap(dpy, c.keysym);
        ASSERT_TRUE(serve_until([&] { return !form.keys.empty(); })) << c.keysym;
        EXPECT_EQ(c.code, form.keys.front().first) << c.keysym;
        // Without modifiers the shift argument is 0.
        EXPECT_EQ(0, form.keys.front().second) << c.keysym;
    }
    // A modifier key is itself a key down; the key after it carries the shift state.
    form.keys.clear();
    // With Shift and Control held, the b must arrive as 'B' with shift 3, Shift's 1 plus Control's
    // 2.
    xh::key_tap(dpy, "b", {"Shift_L", "Control_L"});
    ASSERT_TRUE(serve_until([&] {
        return std::find(form.keys.begin(), form.keys.end(), std::make_pair(int{'B'}, 3)) !=
               form.keys.end();
    }));
    // The Shift key itself arrives as code 16 with shift 0, its own press not yet in the state.
    EXPECT_NE(std::find(form.keys.begin(), form.keys.end(), std::make_pair(16, 0)),
              form.keys.end());
}

TEST(Input, MouseMoveGivesBoxCoordinatesInsideTheBorder) {
    server();
    EventForm form("Platform Mouse Form");
    show_and_focus(form);
    Display* dpy = server().display();
    Window child = 0;
    int x = 0, y = 0;
    // The box's origin in root coordinates: moving 25, 40 from it must come back as 25, 40 in the
    // box's pixel scale.
    XTranslateCoordinates(dpy, form.box.hWnd(), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    xh::pointer_move(dpy, x + 25, y + 40);
    ASSERT_TRUE(serve_until(
        [&] { return !form.moves.empty() && form.moves.back() == std::make_pair(25.0f, 40.0f); }));
}

// A replacement procedure that records every message and passes it on, as a subclass does.
struct Message {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
};
// Every message the hook sees, in order; each test clears it first.
std::vector<Message> hooked;
// The procedure SetWindowLongA gave back, which the hook passes messages on to and which each test
// puts back.
LONG_PTR saved_proc = 0;
// When set, the hook returns at once for key downs, so the toolkit never raises KeyDown.
bool swallow_keys = false;

LRESULT hook(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    hooked.push_back({hwnd, msg, wparam, lparam});
    // This message is answered here with 4242 and never passed on, so a test can check its
    // arguments and result.
    if (msg == 0x8001) {
        return 4242;
    }
    if (msg == WM_KEYDOWN && swallow_keys) {
        return 0;
    }
    return CallWindowProcA(saved_proc, hwnd, msg, wparam, lparam);
}

bool hooked_has(UINT msg) {
    return std::any_of(hooked.begin(), hooked.end(),
                       [&](const Message& m) { return m.msg == msg; });
}

TEST(WindowProcedure, AReplacementSeesEveryMessageAndPuttingTheOldOneBackRestoresIt) {
    server();
    EventForm form("Platform Hook Form");
    show_and_focus(form);
    Display* dpy = server().display();
    const HWND box = form.box.hWnd();
    hooked.clear();
    swallow_keys = false;
    // SetWindowLongA returns the procedure it replaces, here the toolkit's default one.
    saved_proc = SetWindowLongA(box, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&hook));
    ASSERT_EQ(reinterpret_cast<LONG_PTR>(&tk::default_window_proc), saved_proc);

    // Its four arguments arrive unchanged and its result comes back.
    EXPECT_EQ(4242, SendMessageA(box, 0x8001, 0xDEADBEEFu, -77));
    ASSERT_EQ(1u, hooked.size());
    EXPECT_EQ(box, hooked[0].hwnd);
    EXPECT_EQ(0x8001u, hooked[0].msg);
    EXPECT_EQ(0xDEADBEEFu, hooked[0].wparam);
    EXPECT_EQ(-77, hooked[0].lparam);
    // Calling the hook through CallWindowProcA gives its result too, and adds a second record to
    // hooked.
    EXPECT_EQ(4242, CallWindowProcA(reinterpret_cast<LONG_PTR>(&hook), box, 0x8001, 1, 2));

    // Events from the server pass through it first; passed on, they still raise the events.
    form.keys.clear();
    xh::key_tap(dpy, "F5");
    ASSERT_TRUE(serve_until([&] { return !form.keys.empty(); }));
    // F5 arrives as 116 both in the raised event and in the hooked message's wparam.
    EXPECT_EQ(116, form.keys.front().first);
    auto key = std::find_if(hooked.begin(), hooked.end(),
                            [](const Message& m) { return m.msg == WM_KEYDOWN; });
    ASSERT_NE(hooked.end(), key);
    EXPECT_EQ(116u, key->wparam);
    EXPECT_EQ(box, key->hwnd);

    // Not passed on, the event is not raised.
    swallow_keys = true;
    form.keys.clear();
    hooked.clear();
    xh::key_tap(dpy, "F6");
    // Waiting for the hook first and pumping a little after leaves the loop time to raise KeyDown,
    // were it going to.
    ASSERT_TRUE(serve_until([&] { return hooked_has(WM_KEYDOWN); }));
    tk::pump(0.05);
    EXPECT_TRUE(form.keys.empty());

    // The old procedure back: the hook sees nothing more and the event is raised again.
    EXPECT_EQ(reinterpret_cast<LONG_PTR>(&hook), SetWindowLongA(box, GWL_WNDPROC, saved_proc));
    hooked.clear();
    xh::key_tap(dpy, "F7");
    ASSERT_TRUE(serve_until([&] { return !form.keys.empty(); }));
    EXPECT_EQ(118, form.keys.front().first);
    EXPECT_TRUE(hooked.empty());
    // SetWindowLongA on this handle gives back 0 rather than a previous procedure.
    EXPECT_EQ(0, SetWindowLongA(0x12345, GWL_WNDPROC, saved_proc));
}

TEST(WindowProcedure, WheelGoesToTheFocusedBoxWithItsSignInTheUpperWord) {
    server();
    EventForm form("Platform Wheel Form");
    show_and_focus(form);
    Display* dpy = server().display();
    const HWND box = form.box.hWnd();
    hooked.clear();
    swallow_keys = false;
    // The hook stays on the box until the end of the test, where saved_proc is put back.
    saved_proc = SetWindowLongA(box, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&hook));
    // The pointer over the form, outside the box: the wheel still goes to the focused box.
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, form.hWnd(), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    // 300, 200 lies in the 320 by 240 form but right of and below the box, which spans 10 to 210
    // across and 20 to 170 down.
    xh::pointer_move(dpy, x + 300, y + 200);
    struct Case {
        unsigned button;
        int delta;
    };
    // X buttons 4 and 5 are wheel up and down, one notch each, giving +120 and -120.
    for (const Case c : {Case{4, 120}, Case{5, -120}}) {
        hooked.clear();
        xh::button_click(dpy, c.button);
        ASSERT_TRUE(serve_until([&] { return hooked_has(WM_MOUSEWHEEL); })) << c.button;
        auto wheel = std::find_if(hooked.begin(), hooked.end(),
                                  [](const Message& m) { return m.msg == WM_MOUSEWHEEL; });
        // Read as a signed 32-bit value so the shift by 16 keeps the sign: -120 in the upper word
        // comes back as -120, not 65416.
        const auto word = static_cast<std::int32_t>(wheel->wparam);
        EXPECT_EQ(c.delta, word >> 16) << c.button;
        // The delta fills the upper word, so a negative one sets the word's sign bit.
        EXPECT_EQ(c.delta < 0, word < 0) << c.button;
        EXPECT_EQ(box, wheel->hwnd);
        // lparam packs the pointer's screen x in its low 16 bits and y in the next 16.
        EXPECT_EQ(x + 300, wheel->lparam & 0xFFFF);
        EXPECT_EQ(y + 200, (wheel->lparam >> 16) & 0xFFFF);
    }
    SetWindowLongA(box, GWL_WNDPROC, saved_proc);
}

TEST(WindowProcedure, ADeleteRequestSentToAChildWindowArrivesAsWmClose) {
    server();
    EventForm form("Platform Child Close Form");
    form.Show();
    Display* dpy = server().display();
    const HWND box = form.box.hWnd();
    // The close request is sent only once the box is viewable, so its window exists on the server.
    ASSERT_TRUE(serve_until([&] { return xh::geometry(dpy, box).viewable; }));
    hooked.clear();
    saved_proc = SetWindowLongA(box, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&hook));
    xh::send_close_request(dpy, box);
    ASSERT_TRUE(serve_until([&] { return hooked_has(WM_CLOSE); }));
    EXPECT_EQ(box, hooked.back().hwnd);
    // The toolkit's own procedure does nothing with it for a box: the form stays.
    EXPECT_TRUE(form.loaded());
    SetWindowLongA(box, GWL_WNDPROC, saved_proc);
}

// The pointer's image where it stands, through XFixes: the blank pointer has no opaque pixel.
bool pointer_blank(Display* dpy) {
    // XFixes gives the current pointer image as one ARGB value per pixel, alpha in the top byte;
    // it is freed with XFree.
    XFixesCursorImage* image = XFixesGetCursorImage(dpy);
    if (image == nullptr) {
        // No image counts as not blank, so a test expecting blank fails.
        return false;
    }
    bool blank = true;
    for (int i = 0; i < image->width * image->height; ++i) {
        if ((image->pixels[i] >> 24) != 0) {
            blank = false;
        }
    }
    XFree(image);
    return blank;
}

TEST(Cursor, TwoHidesNeedTwoShows) {
    server();
    EventForm form("Platform Cursor Form");
    show_and_focus(form);
    Display* dpy = server().display();
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, form.hWnd(), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    xh::pointer_move(dpy, x + 300, y + 200);  // over the form, outside the box
    // Pumps the loop, then tk::sync has the toolkit's requests reach the server before the harness
    // reads the image.
    auto settle = [&] {
        tk::pump(0.05);
        tk::sync();
    };
    settle();
    ASSERT_FALSE(pointer_blank(dpy));
    // ShowCursor returns the count after its change: one show minus one is the count before, and
    // the hide after it puts the count back.
    const int start = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);
    // Two hides take the count to start - 2; the pointer stays blank after one show and returns
    // only when the second brings the count back to start.
    EXPECT_EQ(start - 1, ShowCursor(FALSE));
    EXPECT_EQ(start - 2, ShowCursor(FALSE));
    settle();
    EXPECT_TRUE(pointer_blank(dpy));
    EXPECT_EQ(start - 1, ShowCursor(TRUE));
    settle();
    EXPECT_TRUE(pointer_blank(dpy));
    EXPECT_EQ(start, ShowCursor(TRUE));
    settle();
    EXPECT_FALSE(pointer_blank(dpy));
}

TEST(Cursor, ABoxWithTheBlankPointerHidesItOnlyOverItself) {
    server();
    EventForm form("Platform Blank Box Form");
    // Set before the form is shown.
    form.box.set_blank_pointer(true);
    show_and_focus(form);
    Display* dpy = server().display();
    Window child = 0;
    int x = 0, y = 0;
    XTranslateCoordinates(dpy, form.hWnd(), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    // 50, 50 from the form's corner lies inside the box (10 to 210 across, 20 to 170 down).
    xh::pointer_move(dpy, x + 50, y + 50);
    tk::pump(0.05);
    XSync(dpy, False);
    EXPECT_TRUE(pointer_blank(dpy));
    // Only XSync follows, no pump: the test expects the server alone to show the pointer again
    // outside the box.
    xh::pointer_move(dpy, x + 300, y + 200);
    XSync(dpy, False);
    EXPECT_FALSE(pointer_blank(dpy));
}

TEST(Cursor, PositionIsReadAndSetInScreenPixels) {
    server();
    // The toolkit and the harness must both read 123, 45: screen and root pixels coincide on this
    // server.
    ASSERT_TRUE(SetCursorPos(123, 45));
    POINT p;
    ASSERT_TRUE(GetCursorPos(&p));
    EXPECT_EQ(123, p.x);
    EXPECT_EQ(45, p.y);
    const xh::Point seen = xh::pointer_position(server().display());
    EXPECT_EQ(123, seen.x);
    EXPECT_EQ(45, seen.y);
}

}  // namespace
