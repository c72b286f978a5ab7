// The drawing surface's window procedure passes every message on unchanged.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/win32.h"
#include "tests/viewer_input/message.h"
#include "viewer/GLinicializace_hook.h"

namespace {

using viewer_test::Message;

// Shared between recording_proc and the tests; SetUp empties it so each test sees only its own
// calls.
std::vector<Message> received;

LRESULT recording_proc(HWND hwnd, UINT msg, WPARAM wparam, LPARAM lparam) {
    received.push_back({hwnd, msg, wparam, lparam});
    // The result encodes both the message and the call's position. WM_MOUSEMOVE (512) sent first
    // comes back as 512001, so a reordered or dropped call shows up.
    return static_cast<LRESULT>(msg) * 1000 + static_cast<LRESULT>(received.size());
}

LRESULT failing_proc(HWND, UINT, WPARAM, LPARAM) {
    throw std::runtime_error("the saved procedure failed");
}

class SavedProc : public ::testing::Test {
  protected:
    void SetUp() override { received.clear(); }
    // Puts back the value captured when the fixture was built, so later tests meet the saved
    // procedure as it was.
    void TearDown() override { GLinicializace::saved_gl_picture_proc = kept; }
    void save(WNDPROC proc) {
        // Stores the procedure in the LONG_PTR form the hook keeps.
        GLinicializace::saved_gl_picture_proc = reinterpret_cast<LONG_PTR>(proc);
    }
    LONG_PTR kept = GLinicializace::saved_gl_picture_proc;
};

TEST_F(SavedProc, EveryMessageReachesItWithItsFourArgumentsAndItsResultComesBack) {
    save(&recording_proc);
    // Two window handles, all-ones and negative values, and 64-bit words with high bits set check
    // that no argument is narrowed or altered on the way through.
    const std::vector<Message> sent = {
        {0x400007, WM_MOUSEMOVE, 0, (300 << 16) | 400},
        {0x400007, WM_KEYDOWN, 0x70, 0x003B0001},
        {0x400007, WM_PAINT, 0, 0},
        {0x400007, WM_CLOSE, 0, 0},
        {0x400009, WM_SIZE, 0, (768 << 16) | 1024},
        {0x400007, 0x7FFF, ~WPARAM{0}, -1},
        {0x400007, 0x0402, WPARAM{0xFFFFFFFF00000001}, LPARAM{0x7FFFFFFF12345678}},
    };
    for (std::size_t i = 0; i < sent.size(); ++i) {
        const Message& m = sent[i];
        EXPECT_EQ(GLinicializace::gl_picture_proc(m.hwnd, m.msg, m.wparam, m.lparam),
                  static_cast<LRESULT>(m.msg) * 1000 + static_cast<LRESULT>(i + 1));
    }
    // Compares all four fields in sending order and shows that nothing extra reached the
    // procedure.
    EXPECT_EQ(received, sent);
}

TEST_F(SavedProc, AFailureToPassTheMessageOnGivesZero) {
    save(&failing_proc);
    // An exception from the saved procedure becomes 0 instead of escaping.
    EXPECT_EQ(GLinicializace::gl_picture_proc(0x400007, WM_PAINT, 0, 0), 0);
    // With no saved procedure at all the result is also 0.
    GLinicializace::saved_gl_picture_proc = 0;
    EXPECT_EQ(GLinicializace::gl_picture_proc(0x400007, WM_KEYDOWN, 0x41, 0), 0);
}

}  // namespace
