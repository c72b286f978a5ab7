// The orderly end by key, looked at in the moment the process ends. The program is linked with
// _exit wrapped: the wrapper reports the state and then really ends the process.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <utility>

#include "platform/toolkit.h"
#include "platform/win32.h"
#include "viewer/Form1.h"
#include "viewer/GLinicializace_hook.h"
#include "viewer/key_table.h"

#include "tests/harness/xharness.h"  // after the toolkit: Xlib defines None

namespace {

std::function<void()> on_end;

}  // namespace

extern "C" [[noreturn]] void __real__exit(int status);

extern "C" [[noreturn]] void __wrap__exit(int status) {
    if (on_end) {
        std::exchange(on_end, nullptr)();
    }
    __real__exit(status);
}

namespace {

// Runs in the child: shows the viewer, presses the keys and reports at the end of the process.
void show_and_press(const xh::Xvfb& server, std::initializer_list<std::int16_t> keys) {
    // The texture step's folder in one of the test's, which the test removes as it ends.
    const xh::TempDir runtime("viewer");
    setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
    server.export_display();
    tk::init();
    const int count_before = ShowCursor(TRUE) - 1;
    ShowCursor(FALSE);

    Form1& form = Form1::instance();
    form.Show();
    form.Timer1.SetEnabled(false);
    form.Timer2.SetEnabled(false);
    const HWND surface = form.Picture1.hWnd();
    const LONG_PTR own_proc = GLinicializace::saved_gl_picture_proc;
    const LONG_PTR hooked = SetWindowLongA(surface, GWL_WNDPROC, own_proc);
    SetWindowLongA(surface, GWL_WNDPROC, hooked);
    if (hooked != reinterpret_cast<LONG_PTR>(&GLinicializace::gl_picture_proc)) {
        std::fprintf(stderr, "the surface was never hooked\n");
        __real__exit(2);
    }

    on_end = [=] {
        const LONG_PTR at_end = SetWindowLongA(surface, GWL_WNDPROC, own_proc);
        const int count = ShowCursor(TRUE) - 1;
        std::fprintf(stderr, "pointer count %d (before the viewer %d), surface procedure %s\n",
                     count, count_before, at_end == own_proc ? "restored" : "still hooked");
    };
    for (std::int16_t key : keys) {
        std::int16_t code = key;
        std::int16_t shift = 0;
        form.picture_KeyDown(code, shift);
    }
    std::fprintf(stderr, "the keys did not end the viewer\n");
    __real__exit(3);
}

constexpr const char* kCleanEnd =
    "pointer count 0 \\(before the viewer 0\\), surface procedure restored";

TEST(ViewerEnd, ASecondEscGivesThePointerAndTheSurfaceProcedureBack) {
    xh::Xvfb server;
    EXPECT_EXIT(show_and_press(server, {vk::Escape, vk::Escape}), ::testing::ExitedWithCode(0),
                kCleanEnd);
}

TEST(ViewerEnd, F10GivesThePointerAndTheSurfaceProcedureBack) {
    xh::Xvfb server;
    EXPECT_EXIT(show_and_press(server, {vk::Home, vk::F10}), ::testing::ExitedWithCode(0),
                kCleanEnd);
    EXPECT_EXIT(show_and_press(server, {vk::F1, vk::F8, vk::F10}), ::testing::ExitedWithCode(0),
                kCleanEnd);
}

TEST(ViewerEnd, OneEscOnlyShowsTheKeyHelp) {
    xh::Xvfb server;
    EXPECT_EXIT(show_and_press(server, {vk::Escape, vk::F9, vk::Escape}),
                ::testing::ExitedWithCode(3), "the keys did not end the viewer");
}

}  // namespace
