// The preview panel's window procedure, in-process under a private Xvfb: what it passes on, what
// it keeps back, and what the load and unload events leave behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "host/EkranKoruYordam.h"
#include "host/FrmOnizleme.h"
#include "platform/toolkit.h"
#include "platform/win32.h"
// Xlib last: its None and Picture macros would break the toolkit's names.
#include "tests/host/host_test.h"

namespace {

using namespace host_test;
namespace ekr = EkranKoruYordam;

// One server and one toolkit connection for the whole test program.
xh::Xvfb& server() {
    static xh::Xvfb x;
    static const bool connected = [] {
        x.export_display();
        tk::init(x.name().c_str());
        return true;
    }();
    (void)connected;
    return x;
}

struct Call {
    HWND window;
    UINT message;
    WPARAM word_param;
    LPARAM long_param;
};
std::vector<Call> calls;
constexpr LRESULT kRecorded = 0x5A5A;

LRESULT recorder(HWND window, UINT message, WPARAM word_param, LPARAM long_param) {
    calls.push_back({window, message, word_param, long_param});
    return kRecorded + static_cast<LRESULT>(message);
}

// The current procedure of a window, read by setting it and putting it back.
LONG_PTR current_proc(HWND window, LONG_PTR probe) {
    const LONG_PTR current = SetWindowLongA(window, GWL_WNDPROC, probe);
    SetWindowLongA(window, GWL_WNDPROC, current);
    return current;
}

constexpr UINT kSomeMessage = 0x0401;  // a private message no window handles

// The watchdog's ticks, counted and timed as the loop served them: each is noted by the time
// the loop then set for the next, from its own clock before the handler ran. A clock read here
// would be late by however long a busy machine kept the handler waiting.
struct Watchdog {
    explicit Watchdog(FrmÖnizleme& form) {
        form.Timer1.Tick = [this, &form] {
            ticks.push_back(form.Timer1.next_due());
            form.Timer1_Timer();
        };
    }
    std::vector<double> ticks;
};

// A host window of another client, named to the preview as Main names it.
Window preview_host(Display* dpy) {
    const Window host = make_window(dpy, 50, 60, 152, 112);
    ekr::twips_per_pixel_x = ekr::whole_twips_per_pixel(tk::Screen::TwipsPerPixelX());
    ekr::twips_per_pixel_y = ekr::whole_twips_per_pixel(tk::Screen::TwipsPerPixelY());
    ekr::preview_parent = static_cast<std::int32_t>(host);
    return host;
}

class HostedPanel : public tk::Form {
  public:
    tk::PictureBox box{*this};
};

TEST(PreviewHook, HookAndUnhookSwapTheProcedureBothWays) {
    server();
    HostedPanel form;
    tk::Load(form);
    const HWND box = form.box.hWnd();
    ASSERT_NE(box, 0u);
    const LONG_PTR own = SetWindowLongA(box, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&recorder));

    ekr::hook_preview_picture(box);
    EXPECT_EQ(ekr::saved_preview_proc, reinterpret_cast<LONG_PTR>(&recorder));
    EXPECT_EQ(current_proc(box, reinterpret_cast<LONG_PTR>(&recorder)),
              reinterpret_cast<LONG_PTR>(&ekr::preview_window_proc));

    // Every other message reaches the previous procedure unchanged, its result comes back.
    calls.clear();
    const LPARAM long_param = -123456789;
    EXPECT_EQ(SendMessageA(box, kSomeMessage, 0xBEEF, long_param), kRecorded + kSomeMessage);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].window, box);
    EXPECT_EQ(calls[0].message, kSomeMessage);
    EXPECT_EQ(calls[0].word_param, 0xBEEFu);
    EXPECT_EQ(calls[0].long_param, long_param);

    ekr::unhook_preview_picture(box);
    EXPECT_EQ(ekr::saved_preview_proc, 0);
    EXPECT_EQ(current_proc(box, reinterpret_cast<LONG_PTR>(&recorder)),
              reinterpret_cast<LONG_PTR>(&recorder));
    // A second unhook finds nothing saved and leaves the window alone.
    SetWindowLongA(box, GWL_WNDPROC, reinterpret_cast<LONG_PTR>(&ekr::preview_window_proc));
    ekr::unhook_preview_picture(box);
    EXPECT_EQ(current_proc(box, reinterpret_cast<LONG_PTR>(&recorder)),
              reinterpret_cast<LONG_PTR>(&ekr::preview_window_proc));

    // Nothing saved: every message, a close request included, gives 0 and goes nowhere.
    calls.clear();
    ekr::preview_active = -1;
    EXPECT_EQ(SendMessageA(box, kSomeMessage, 1, 2), 0);
    EXPECT_EQ(SendMessageA(box, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ekr::preview_active, -1) << "a close request was acted on";
    ekr::preview_active = 0;
    SetWindowLongA(box, GWL_WNDPROC, own);
    tk::Unload(form);
}

// The real preview form, loaded as Main loads it, with a host window of another client.
TEST(PreviewHook, PreviewFormLifeFromLoadToUnload) {
    xh::Xvfb& x = server();
    Display* dpy = x.display();
    const Window host = preview_host(dpy);
    ASSERT_EQ(ekr::twips_per_pixel_x, 15);

    FrmÖnizleme& form = FrmÖnizleme::instance();
    const Watchdog watchdog(form);
    tk::Load(form);
    const HWND panel = form.Picture1.hWnd();
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(ekr::preview_active, -1);
    EXPECT_NE(ekr::saved_preview_proc, 0);
    EXPECT_EQ(ekr::preview_client_rect.right - ekr::preview_client_rect.left, 152);
    EXPECT_EQ(ekr::preview_client_rect.bottom - ekr::preview_client_rect.top, 112);
    EXPECT_EQ(form.Picture1.Width(), 2280);
    EXPECT_EQ(form.Picture1.Height(), 1680);
    ASSERT_TRUE(
        tk::pump_until([&] { return xh::parent(dpy, panel) == host; }, xh::kEventuallySeconds));

    // Put a recorder between the hook and the panel's own procedure.
    const LONG_PTR own = ekr::saved_preview_proc;
    ekr::saved_preview_proc = reinterpret_cast<LONG_PTR>(&recorder);
    calls.clear();
    EXPECT_EQ(SendMessageA(panel, kSomeMessage, 7, -9), kRecorded + kSomeMessage);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].message, kSomeMessage);

    // A close request sends the panel home; the procedure behind the hook never sees it.
    calls.clear();
    const size_t ticks_before_close = watchdog.ticks.size();
    EXPECT_EQ(SendMessageA(panel, WM_CLOSE, 0, 0), 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ekr::preview_active, 0);
    ekr::saved_preview_proc = own;
    // Home at once: the request was made while the close request was served, before any tick.
    tk::sync();
    EXPECT_EQ(xh::parent(dpy, panel), form.hWnd());
    EXPECT_TRUE(xh::children(dpy, host).empty());
    EXPECT_TRUE(form.loaded()) << "unloaded before the next tick";

    // The next tick unloads the form, and the unload gives the panel its procedure back.
    ASSERT_TRUE(tk::pump_until([&] { return !form.loaded(); }, xh::kEventuallySeconds));
    EXPECT_EQ(watchdog.ticks.size(), ticks_before_close + 1) << "not the first tick after";
    EXPECT_EQ(ekr::saved_preview_proc, 0);
    XDestroyWindow(dpy, host);
    XSync(dpy, False);
}

// The watchdog ticks every 400 ms and ends the preview at its first tick after the host window
// went, however late a busy machine serves that tick.
TEST(PreviewHook, TheFirstTickAfterTheHostWentUnloadsTheForm) {
    xh::Xvfb& x = server();
    Display* dpy = x.display();
    const Window host = preview_host(dpy);

    FrmÖnizleme& form = FrmÖnizleme::instance();
    const Watchdog watchdog(form);
    tk::Load(form);
    const HWND panel = form.Picture1.hWnd();
    ASSERT_TRUE(
        tk::pump_until([&] { return xh::parent(dpy, panel) == host; }, xh::kEventuallySeconds));
    // With the host there, ticks come and go, every 400 ms as the loop schedules the timer. The
    // interval is read from the timer, not timed: a busy machine serves every tick late.
    EXPECT_EQ(form.Timer1.Interval(), 400u);
    EXPECT_TRUE(form.Timer1.Enabled());
    ASSERT_TRUE(tk::pump_until([&] { return watchdog.ticks.size() >= 3; }, xh::kEventuallySeconds));
    ASSERT_TRUE(form.loaded());
    EXPECT_TRUE(form.Timer1.Enabled());

    XDestroyWindow(dpy, host);
    XSync(dpy, False);
    const size_t ticks_before = watchdog.ticks.size();
    ASSERT_TRUE(tk::pump_until([&] { return !form.loaded(); }, xh::kEventuallySeconds));
    EXPECT_EQ(watchdog.ticks.size(), ticks_before + 1) << "not the first tick after";
    EXPECT_EQ(ekr::saved_preview_proc, 0);

    // Never closer than 400 ms.
    for (size_t i = 1; i < watchdog.ticks.size(); ++i) {
        EXPECT_GE(watchdog.ticks[i] - watchdog.ticks[i - 1], 0.399) << "tick " << i;
    }
}

}  // namespace
