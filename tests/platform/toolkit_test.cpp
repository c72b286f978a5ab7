// Forms, picture boxes, window procedures and input on a private Xvfb.
#include <string>
#include <vector>

#include "tests/platform/platform_test.h"

#include <X11/Xlib.h>

namespace {

using platform_test::serve_until;
using platform_test::server;
using namespace std::chrono_literals;

struct EventForm : tk::Form {
    tk::PictureBox box{*this};
    std::vector<std::string> events;
    std::vector<std::pair<int, int>> keys;  // code, shift
    std::vector<std::pair<float, float>> moves;

    explicit EventForm(const std::string& title) {
        caption = title;
        set_scale_mode(tk::ScaleMode::Pixels);
        const float tpp = tk::Screen::TwipsPerPixelX();
        Move(100 * tpp, 80 * tpp, 320 * tpp, 240 * tpp);
        box.Move(10, 20, 200, 150);
        box.set_scale_mode(tk::ScaleMode::Pixels);
        box.set_border_style(tk::Border::FixedSingle);
        box.Paint = [this] { events.push_back("Paint"); };
        box.KeyDown = [this](std::int16_t& code, std::int16_t& shift) {
            keys.emplace_back(code, shift);
        };
        box.MouseMove = [this](std::int16_t, std::int16_t, float x, float y) {
            moves.emplace_back(x, y);
        };
    }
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
    ASSERT_TRUE(serve_until([&] {
        Window focus = 0;
        int revert = 0;
        XSync(dpy, False);
        XGetInputFocus(dpy, &focus, &revert);
        return focus == form.box.hWnd();
    }));
}

TEST(Forms, FirstShowingRaisesLoadResizeActivateThenPaint) {
    server();
    EventForm form("Platform Order Form");
    form.Show();
    ASSERT_GE(form.events.size(), 4u);
    EXPECT_EQ((std::vector<std::string>{"Load", "Resize", "Activate", "Paint"}),
              std::vector<std::string>(form.events.begin(), form.events.begin() + 4));
    Display* dpy = server().display();
    const Window w = xh::wait_for_window(dpy, "Platform Order Form", 5s);
    ASSERT_EQ(w, form.hWnd());
    ASSERT_TRUE(serve_until([&] { return xh::geometry(dpy, w).viewable; }));
    const xh::Geometry g = xh::geometry(dpy, w);
    EXPECT_EQ(320, g.width);
    EXPECT_EQ(240, g.height);
    // The box's inner size is its size less the one-pixel border on each side.
    EXPECT_EQ(198.0f, form.box.ScaleWidth());
    EXPECT_EQ(148.0f, form.box.ScaleHeight());
    EXPECT_EQ(320.0f, form.ScaleWidth());
}

TEST(Forms, CloseRequestUnloadsAndTerminates) {
    server();
    EventForm form("Platform Close Form");
    form.Show();
    const Window w = form.hWnd();
    Display* dpy = server().display();
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    XSendEvent(dpy, w, False, NoEventMask, &e);
    XFlush(dpy);
    ASSERT_TRUE(serve_until([&] { return !form.loaded(); }));
    ASSERT_GE(form.events.size(), 2u);
    EXPECT_EQ("Unload", form.events[form.events.size() - 2]);
    EXPECT_EQ("Terminate", form.events.back());
    EXPECT_FALSE(IsWindow(w));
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
        EXPECT_EQ(0, form.keys.front().second) << c.keysym;
    }
    // A modifier key is itself a key down; the key after it carries the shift state.
    form.keys.clear();
    xh::key_tap(dpy, "b", {"Shift_L", "Control_L"});
    ASSERT_TRUE(serve_until([&] {
        return std::find(form.keys.begin(), form.keys.end(), std::make_pair(int{'B'}, 3)) !=
               form.keys.end();
    }));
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
    XTranslateCoordinates(dpy, form.box.hWnd(), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    xh::pointer_move(dpy, x + 25, y + 40);
    ASSERT_TRUE(serve_until(
        [&] { return !form.moves.empty() && form.moves.back() == std::make_pair(25.0f, 40.0f); }));
}

}  // namespace
