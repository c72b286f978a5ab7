// The harness checked against a real Xvfb: windows made here with plain Xlib must be found,
// typed into, pictured and measured as the harness says.
#include "tests/harness/xharness.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// A second connection, as a program under test would have.
class Client {
  public:
    // dpy_ is null when the display cannot be opened; the first test asserts on that.
    explicit Client(const xh::Xvfb& server) : dpy_(XOpenDisplay(server.name().c_str())) {}
    ~Client() {
        if (dpy_)
            XCloseDisplay(dpy_);
    }
    Display* dpy() const { return dpy_; }

    // The window is created unmapped with KeyPress and StructureNotify selected. The sync makes it
    // exist on the server before the harness's own connection looks for it.
    Window make_window(int x, int y, int w, int h, unsigned long background = 0) {
        XSetWindowAttributes a{};
        a.background_pixel = background;
        a.event_mask = KeyPressMask | StructureNotifyMask;
        Window win = XCreateWindow(dpy_, DefaultRootWindow(dpy_), x, y, w, h, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &a);
        XSync(dpy_, False);
        return win;
    }
    // Only _NET_WM_NAME is set, with no WM_NAME, so finding the window depends on the UTF-8 path
    // of window_title.
    void set_utf8_title(Window w, const std::string& title) {
        XChangeProperty(dpy_, w, XInternAtom(dpy_, "_NET_WM_NAME", False),
                        XInternAtom(dpy_, "UTF8_STRING", False), 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(title.data()),
                        static_cast<int>(title.size()));
        XSync(dpy_, False);
    }
    void map_and_wait(Window w, const xh::Xvfb& server) {
        XMapWindow(dpy_, w);
        XSync(dpy_, False);
        // Viewability is read over the harness's connection, not the client's. A failed ASSERT
        // returns only from this helper, though the test is still marked failed.
        ASSERT_TRUE(xh::wait_until([&] { return xh::geometry(server.display(), w).viewable; },
                                   xh::kEventually));
    }
    // Channels are 16-bit; on the harness's 24-bit server the top byte of each shows in the pixel,
    // so 0x1100, 0x8800, 0x9900 reads back as 0x118899.
    unsigned long colour(unsigned short r, unsigned short g, unsigned short b) {
        XColor c{};
        c.red = r;
        c.green = g;
        c.blue = b;
        XAllocColor(dpy_, DefaultColormap(dpy_, DefaultScreen(dpy_)), &c);
        return c.pixel;
    }

  private:
    Display* dpy_;
};

// Members initialise in declaration order: the server first, then a client on it, then dpy from
// the server. Reordering them would use a server that does not exist yet.
class Harness : public ::testing::Test {
  protected:
    // dpi 120 is what PublishesTheScreenDpi looks for.
    xh::Xvfb server{{.width = 640, .height = 480, .glx = true, .dpi = 120}};
    Client client{server};
    Display* dpy = server.display();
};

TEST_F(Harness, FindsWindowsByTheirWholeTitleMappedOrNot) {
    ASSERT_NE(client.dpy(), nullptr);
    Window latin = client.make_window(30, 40, 200, 100);
    XStoreName(client.dpy(), latin, "Probe");  // WM_NAME, type STRING
    Window utf8 = client.make_window(10, 10, 50, 50);
    client.set_utf8_title(utf8, "Probe Önizleme");

    // The first window has a STRING WM_NAME and the second only a UTF-8 _NET_WM_NAME, so each path
    // of window_title is tried.
    EXPECT_EQ(xh::wait_for_window(dpy, "Probe", xh::kEventually), latin);
    EXPECT_EQ(xh::find_window(dpy, "Probe Önizleme"), utf8);
    EXPECT_EQ(xh::window_title(dpy, utf8), "Probe Önizleme");
    // Only whole titles match; "Probe Ö" is a prefix of the second title, even in UTF-8 bytes.
    EXPECT_EQ(xh::find_window(dpy, "Prob"), 0u);
    EXPECT_EQ(xh::find_window(dpy, "Probe Ö"), 0u);
    // With no match, the short timeout must end the wait with 0.
    EXPECT_EQ(xh::wait_for_window(dpy, "No such window", 50ms), 0u);

    xh::Geometry g = xh::geometry(dpy, latin);
    EXPECT_EQ(g.width, 200);
    EXPECT_EQ(g.height, 100);
    EXPECT_FALSE(g.mapped);
    client.map_and_wait(latin, server);
    g = xh::geometry(dpy, latin);
    EXPECT_EQ(g.x, 30);
    EXPECT_EQ(g.y, 40);
    EXPECT_TRUE(g.mapped);
    EXPECT_TRUE(g.viewable);
    // With no window manager running, the window stays a child of root.
    EXPECT_EQ(xh::parent(dpy, latin), DefaultRootWindow(dpy));
}

TEST_F(Harness, SurvivesWindowsThatAreGone) {
    Window w = client.make_window(0, 0, 20, 20);
    XStoreName(client.dpy(), w, "Short-lived");
    XSync(client.dpy(), False);
    ASSERT_EQ(xh::find_window(dpy, "Short-lived"), w);
    XDestroyWindow(client.dpy(), w);
    XSync(client.dpy(), False);

    // After the window is gone, each helper gives an empty or zero answer, and the X errors do not
    // end the process.
    const xh::Geometry g = xh::geometry(dpy, w);
    EXPECT_EQ(g.width, 0);
    EXPECT_FALSE(g.mapped);
    EXPECT_TRUE(xh::children(dpy, w).empty());
    EXPECT_TRUE(xh::window_title(dpy, w).empty());
    EXPECT_TRUE(xh::atom_list_property(dpy, w, "_NET_WM_STATE").empty());
    EXPECT_TRUE(xh::screenshot(dpy, w).pixels.empty());
    EXPECT_EQ(xh::find_window(dpy, "Short-lived"), 0u);
}

TEST_F(Harness, ReadsAtomListProperties) {
    Window w = client.make_window(0, 0, 20, 20);
    Atom states[] = {XInternAtom(client.dpy(), "_NET_WM_STATE_ABOVE", False),
                     XInternAtom(client.dpy(), "_NET_WM_STATE_FULLSCREEN", False)};
    // Two atoms are stored as format 32 data; the helper must return their names in stored order.
    XChangeProperty(client.dpy(), w, XInternAtom(client.dpy(), "_NET_WM_STATE", False), XA_ATOM, 32,
                    PropModeReplace, reinterpret_cast<unsigned char*>(states), 2);
    XSync(client.dpy(), False);
    EXPECT_EQ(xh::atom_list_property(dpy, w, "_NET_WM_STATE"),
              (std::vector<std::string>{"_NET_WM_STATE_ABOVE", "_NET_WM_STATE_FULLSCREEN"}));
}

// Collects the text of the KeyPress events the window gets until it has want characters.
std::string received_text(Display* dpy, Window w, size_t want) {
    // text persists across polling rounds, so characters that arrive in several batches add up.
    // Modifier keys such as Shift_L yield no characters, and a negative count is clamped to 0.
    // Whatever has arrived by the deadline is returned.
    std::string text;
    xh::wait_until(
        [&] {
            XEvent e;
            while (XCheckWindowEvent(dpy, w, KeyPressMask, &e)) {
                char buffer[8];
                KeySym sym;
                int n = XLookupString(&e.xkey, buffer, sizeof buffer, &sym, nullptr);
                text.append(buffer, static_cast<size_t>(std::max(n, 0)));
            }
            return text.size() >= want;
        },
        xh::kEventually);
    return text;
}

TEST_F(Harness, KeysTypedWithXTestReachTheFocusedWindow) {
    Window w = client.make_window(0, 0, 100, 100);
    client.map_and_wait(w, server);
    // With no window manager, focus is set directly so XTest key events go to this window.
    XSetInputFocus(client.dpy(), w, RevertToParent, CurrentTime);
    XSync(client.dpy(), False);

    xh::key_tap(dpy, "q");
    EXPECT_EQ(received_text(client.dpy(), w, 1), "q");
    // Holding Shift_L during the tap must turn w into W.
    xh::key_tap(dpy, "w", {"Shift_L"});
    EXPECT_EQ(received_text(client.dpy(), w, 1), "W");
    // Covers shifted and unshifted punctuation, digits and a space; nine characters are expected.
    xh::type_text(dpy, "aZ9!?,~ x");
    EXPECT_EQ(received_text(client.dpy(), w, 9), "aZ9!?,~ x");
    EXPECT_THROW(xh::key_tap(dpy, "NoSuchKeyName"), std::invalid_argument);
}

TEST_F(Harness, MovesThePointer) {
    // 0,0 and 639,479 are the corner pixels of the 640 x 480 screen.
    for (xh::Point p : {xh::Point{123, 45}, xh::Point{0, 0}, xh::Point{639, 479}}) {
        xh::pointer_move(dpy, p.x, p.y);
        const xh::Point at = xh::pointer_position(dpy);
        EXPECT_EQ(at.x, p.x);
        EXPECT_EQ(at.y, p.y);
    }
}

TEST_F(Harness, ButtonClicksReachTheWindowUnderThePointer) {
    Window w = client.make_window(50, 50, 100, 100);
    // XSelectInput replaces the client's mask from make_window, so only button events are selected
    // from here on.
    XSelectInput(client.dpy(), w, ButtonPressMask | ButtonReleaseMask);
    client.map_and_wait(w, server);
    xh::pointer_move(dpy, 60, 70);
    xh::button_click(dpy, 4);
    std::vector<int> seen;
    xh::wait_until(
        [&] {
            XEvent e;
            while (XCheckWindowEvent(client.dpy(), w, ButtonPressMask | ButtonReleaseMask, &e))
                seen.push_back(e.type == ButtonPress ? static_cast<int>(e.xbutton.button)
                                                     : -static_cast<int>(e.xbutton.button));
            return seen.size() >= 2;
        },
        xh::kEventually);
    EXPECT_EQ(seen, (std::vector<int>{4, -4}));
}

TEST_F(Harness, ScreenshotsShowWhatTheScreenShows) {
    const unsigned long teal = client.colour(0x1100, 0x8800, 0x9900);
    Window w = client.make_window(100, 60, 40, 30, teal);
    client.map_and_wait(w, server);
    // Nothing draws into the window, so clearing it paints its background for the screenshot.
    XClearWindow(client.dpy(), w);
    XSync(client.dpy(), False);

    const xh::Shot part = xh::screenshot(dpy, w);
    ASSERT_EQ(part.width, 40);
    ASSERT_EQ(part.height, 30);
    for (std::uint32_t p : part.pixels) ASSERT_EQ(p, 0x118899u);

    const xh::Shot whole = xh::screenshot(dpy);
    ASSERT_EQ(whole.width, 640);
    ASSERT_EQ(whole.height, 480);
    EXPECT_EQ(whole.at(100, 60), 0x118899u);
    // 139,89 is the last pixel inside the window (100 + 40 - 1, 60 + 30 - 1); 140,89 and 99,60 lie
    // just outside it.
    EXPECT_EQ(whole.at(139, 89), 0x118899u);
    EXPECT_NE(whole.at(140, 89), 0x118899u);
    EXPECT_NE(whole.at(99, 60), 0x118899u);
}

std::uint32_t be32(const std::string& s, size_t at) {
    // Reads four bytes at at as a big-endian number, the byte order of PNG lengths and sizes.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(s[at])) << 24 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 1])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 2])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3]));
}

// Reads back a PNG made of stored deflate blocks: its pixels, or an empty list.
std::vector<std::uint32_t> decode_stored_png(const std::string& file, int& w, int& h) {
    // Chunks start after the 8-byte signature, and each takes 12 + length bytes: length, type,
    // data and CRC. IHDR gives the size, and every IDAT is joined in order.
    std::string idat;
    for (size_t at = 8; at + 12 <= file.size();) {
        const std::uint32_t length = be32(file, at);
        const std::string type = file.substr(at + 4, 4);
        if (type == "IHDR") {
            w = static_cast<int>(be32(file, at + 8));
            h = static_cast<int>(be32(file, at + 12));
        }
        if (type == "IDAT")
            idat += file.substr(at + 8, length);
        at += 12 + length;
    }
    std::string raw;
    // Skips the 2-byte zlib header. Each stored block has a header byte whose bit 0 marks the last
    // block, a little-endian LEN and its complement NLEN, then LEN raw bytes.
    size_t at = 2;
    for (;;) {
        const bool last = idat.at(at) & 1;
        const size_t n = static_cast<unsigned char>(idat.at(at + 1)) |
                         static_cast<size_t>(static_cast<unsigned char>(idat.at(at + 2))) << 8;
        raw += idat.substr(at + 5, n);
        at += 5 + n;
        if (last)
            break;
    }
    std::vector<std::uint32_t> pixels;
    // Each row is a filter byte followed by RGB triples, so 640 pixels make rows of 1921 bytes.
    // Only the filter byte is skipped; no filter is undone.
    const size_t stride = 1 + 3 * static_cast<size_t>(w);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const size_t p = y * stride + 1 + 3 * static_cast<size_t>(x);
            pixels.push_back(
                static_cast<std::uint32_t>(static_cast<unsigned char>(raw.at(p))) << 16 |
                static_cast<std::uint32_t>(static_cast<unsigned char>(raw.at(p + 1))) << 8 |
                static_cast<unsigned char>(raw.at(p + 2)));
        }
    return pixels;
}

TEST_F(Harness, SavesScreenshotsAsPng) {
    const unsigned long orange = client.colour(0xFF00, 0x8000, 0x0000);
    Window w = client.make_window(0, 0, 300, 250, orange);
    client.map_and_wait(w, server);
    XClearWindow(client.dpy(), w);
    XSync(client.dpy(), False);
    const xh::Shot shot = xh::screenshot(dpy);

    const xh::TempDir dir("selftest");
    const std::string path = dir / "shot.png";
    ASSERT_TRUE(xh::save_png(shot, path));
    std::ifstream in(path, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

    // 33 bytes are the 8-byte signature plus a whole IHDR chunk: 4 + 4 + 13 + 4.
    ASSERT_GT(file.size(), 33u);
    EXPECT_EQ(file.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
    EXPECT_EQ(file.substr(12, 4), "IHDR");
    int width = 0, height = 0;
    // 640 x 480 x 3 bytes needs many 64 KiB stored blocks: the reader walks them all.
    EXPECT_EQ(decode_stored_png(file, width, height), shot.pixels);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    // A path in a folder that does not exist must make save_png report failure.
    EXPECT_FALSE(xh::save_png(shot, "/nonexistent-folder/shot.png"));
}

TEST_F(Harness, PublishesTheScreenDpi) {
    // The client opens after the fixture's server has set RESOURCE_MANAGER, so its copy of the
    // string already holds the resource.
    const char* resources = XResourceManagerString(client.dpy());
    ASSERT_NE(resources, nullptr);
    EXPECT_NE(std::strstr(resources, "Xft.dpi:\t120\n"), nullptr);
}

struct ExitCase {
    std::string script;
    int status;
};

TEST_F(Harness, ProcessesReportHowTheyEnded) {
    // A plain exit code, a signal reported as 128 + SIGTERM, and a check that the child got both
    // DISPLAY and the extra variable.
    const ExitCase cases[] = {
        {"exit 3", 3},
        {"kill -TERM $$", 128 + SIGTERM},
        {"test \"$DISPLAY\" = \"" + server.name() + "\" && test \"$EXTRA\" = yes", 0},
    };
    for (const ExitCase& c : cases) {
        xh::Process p(server, {"sh", "-c", c.script}, {{"EXTRA", "yes"}});
        EXPECT_EQ(p.wait_exit(xh::kEventually), std::optional<int>(c.status)) << c.script;
        EXPECT_FALSE(p.running());
    }
}

// Variables of the test's own can be kept from a child, and one without a server writes its
// output where it is told to.
TEST_F(Harness, ProcessesGoWithoutTheVariablesTheyAreDenied) {
    // Children inherit this process's environment. kept therefore sees the variable and exits 1,
    // while left, which is denied it, exits 0.
    ASSERT_EQ(setenv("ORVANTA_HARNESS_DENIED", "here", 1), 0);
    const std::string denied = "test -z \"${ORVANTA_HARNESS_DENIED+set}\"";
    xh::Process kept(server, {"sh", "-c", denied});
    EXPECT_EQ(kept.wait_exit(xh::kEventually), std::optional<int>(1));
    xh::Process left(server, {"sh", "-c", denied + " && test \"$DISPLAY\" = " + server.name()}, {},
                     {"ORVANTA_HARNESS_DENIED"});
    EXPECT_EQ(left.wait_exit(xh::kEventually), std::optional<int>(0));

    const xh::TempDir dir("selftest");
    const std::string path = dir / "output";
    const int output = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(output, 0);
    ASSERT_EQ(setenv("DISPLAY", server.name().c_str(), 1), 0);
    // Without a server, with DISPLAY denied and both output streams sent to one file, the child
    // must see no DISPLAY at all.
    xh::Process alone({"sh", "-c", "echo out; echo err >&2; test -z \"${DISPLAY+set}\""}, {},
                      {"DISPLAY"}, output);
    // The child holds its own copy of the descriptor, so the parent's copy can close at once.
    close(output);
    unsetenv("DISPLAY");
    unsetenv("ORVANTA_HARNESS_DENIED");
    // Waiting for the exit comes before reading, so the file holds the child's whole output.
    EXPECT_EQ(alone.wait_exit(xh::kEventually), std::optional<int>(0));
    std::ifstream in(path);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "out\nerr\n");
}

TEST_F(Harness, ProcessesStillRunningAreKilled) {
    xh::Process p(server, {"sleep", "30"});
    // sleep 30 cannot end within 20 ms, so the wait gives nothing and the process is still
    // running.
    EXPECT_EQ(p.wait_exit(20ms), std::nullopt);
    EXPECT_TRUE(p.running());
    p.kill_now();
    // kill_now sends SIGKILL, reported as 128 + 9.
    EXPECT_EQ(p.wait_exit(0ms), std::optional<int>(128 + SIGKILL));
    // A program that cannot be run fails at construction.
    EXPECT_THROW(xh::Process(server, {"/nonexistent/program"}), std::runtime_error);
}

TEST(HarnessServer, GlxCanBeLeftOut) {
    // Each server lives for one loop iteration only. Without GLX the server gets -extension GLX,
    // and its depth stays the 24 bits the screen argument asks for.
    for (bool glx : {false, true}) {
        xh::Xvfb server({.width = 320, .height = 240, .glx = glx});
        int opcode, event, error;
        EXPECT_EQ(XQueryExtension(server.display(), "GLX", &opcode, &event, &error) == True, glx);
        EXPECT_EQ(DisplayWidth(server.display(), 0), 320);
        EXPECT_EQ(DefaultDepth(server.display(), 0), 24);
    }
}

TEST(HarnessServer, HeadsStandSideBySideJoinedByXineramaWithGlx) {
    // Width is 640 + 320 = 960, and height is the taller head, 480; GLX is on by default and must
    // reach the Xephyr server.
    xh::Xvfb server({.heads = {{640, 480}, {320, 240}}});
    Display* d = server.display();
    EXPECT_EQ(server.width(), 960);
    EXPECT_EQ(server.height(), 480);
    EXPECT_EQ(DisplayWidth(d, 0), 960);
    EXPECT_EQ(DisplayHeight(d, 0), 480);
    int opcode, event, error;
    EXPECT_TRUE(XQueryExtension(d, "GLX", &opcode, &event, &error));
    ASSERT_TRUE(XineramaIsActive(d));
    int count = 0;
    XineramaScreenInfo* heads = XineramaQueryScreens(d, &count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(heads[0].x_org, 0);
    EXPECT_EQ(heads[0].width, 640);
    EXPECT_EQ(heads[0].height, 480);
    // The second head starts where the first ends, at x 640, with its top at 0.
    EXPECT_EQ(heads[1].x_org, 640);
    EXPECT_EQ(heads[1].y_org, 0);
    EXPECT_EQ(heads[1].width, 320);
    EXPECT_EQ(heads[1].height, 240);
    XFree(heads);
}

TEST(HarnessServer, MonitorsTakeThePlaceOfTheServersOwn) {
    // The two monitors replace the server's own, while the screen keeps its 960-pixel width.
    xh::Xvfb server({.width = 960,
                     .height = 480,
                     .monitors = {{0, 0, 320, 240, false}, {320, 0, 640, 480, true}}});
    Display* d = server.display();
    int count = 0;
    // True asks for active monitors only, the ones the harness added.
    XRRMonitorInfo* monitors = XRRGetMonitors(d, DefaultRootWindow(d), True, &count);
    ASSERT_EQ(count, 2);
    int primaries = 0;
    for (int i = 0; i < count; ++i) {
        if (monitors[i].primary) {
            ++primaries;
            EXPECT_EQ(monitors[i].x, 320);
            EXPECT_EQ(monitors[i].width, 640);
            EXPECT_EQ(monitors[i].height, 480);
        }
    }
    EXPECT_EQ(primaries, 1);
    XRRFreeMonitors(monitors);
    EXPECT_EQ(DisplayWidth(d, 0), 960);
}

TEST(HarnessServer, SaysWhyTheServerDidNotStart) {
    try {
        // The expected message shows that the server ended before naming a display, rather than
        // the wait timing out.
        xh::Xvfb server({.width = -5, .height = 10});
        ADD_FAILURE() << "Xvfb started with a negative width on " << server.name();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Xvfb"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("before it was ready"), std::string::npos) << e.what();
    }
}

TEST(HarnessServer, ParallelServersGetTheirOwnDisplays) {
    // Two servers run at once; -displayfd gives each its own display number.
    xh::Xvfb a, b;
    EXPECT_NE(a.name(), b.name());
    a.export_display();
    EXPECT_EQ(std::string(std::getenv("DISPLAY")), a.name());
    // The Xvfb constructor sets LIBGL_ALWAYS_SOFTWARE for every child.
    EXPECT_EQ(std::string(std::getenv("LIBGL_ALWAYS_SOFTWARE")), "1");
}

TEST_F(Harness, WindowManagerFramesWindowsThatAreStillFound) {
    xh::WindowManager wm(server);
    const Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    // Once the WindowManager constructor returns, root already holds the single check-window
    // value.
    ASSERT_EQ(XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, XA_WINDOW, &type,
                                 &format, &count, &after, &data),
              Success);
    EXPECT_EQ(count, 1u);
    if (data)
        XFree(data);

    Window w = client.make_window(10, 10, 120, 80);
    XStoreName(client.dpy(), w, "Framed");
    XMapWindow(client.dpy(), w);
    XSync(client.dpy(), False);
    ASSERT_TRUE(xh::wait_until(
        [&] {
            // Both conditions must hold: openbox has framed the window and made it viewable.
            return xh::parent(dpy, w) != DefaultRootWindow(dpy) && xh::geometry(dpy, w).viewable;
        },
        xh::kEventually));
    // The framed window is still found by title, below its frame.
    EXPECT_EQ(xh::wait_for_window(dpy, "Framed", xh::kEventually), w);
}

// Run by the copies that the test below starts, never on its own: it makes files and folders in
// $TMPDIR, names them on stdout and ends as ORVANTA_HARNESS_CHILD says.
TEST(HarnessChild, MakesFilesAndEnds) {
    const char* how = std::getenv("ORVANTA_HARNESS_CHILD");
    if (how == nullptr) {
        GTEST_SKIP() << "runs only as a copy started by TemporaryFolder tests";
    }
    // The copy's TMPDIR is the folder the harness gave it, not the one its parent passed.
    const std::string tmpdir = std::getenv("TMPDIR");
    // kept is static, so it is destroyed only when the program ends normally. local and everyone
    // go out of scope with the test, and loose lies directly in $TMPDIR.
    static const xh::TempDir kept("child");
    const xh::TempDir local("child");
    const xh::TempDir everyone("child", xh::TempDir::Reach::Everyone);
    std::ofstream(local / "file") << "made";
    std::ofstream(tmpdir + "/loose") << "made";
    std::printf("made: %s\nmade: %s\nmade: %s\nmade: %s\n", tmpdir.c_str(), kept.path().c_str(),
                local.path().c_str(), everyone.path().c_str());
    std::fflush(stdout);
    // std::exit does not unwind this function, so local and everyone are never destroyed here; the
    // parent test checks that they are removed anyway.
    if (std::strcmp(how, "exit") == 0) {
        std::exit(0);
    }
    // Under "fail" the assertion fails, so the program ends with status 1.
    ASSERT_STRNE(how, "fail") << "failing on purpose";
}

struct EndCase {
    const char* how;
    int status;
};
// Names each case in test output by its ending rather than by its bytes.
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.how;
}

class TemporaryFolder : public ::testing::TestWithParam<EndCase> {};

// A test program keeps what it makes in a folder of its own in $TMPDIR, which goes when it ends,
// whether it returns, fails or calls exit.
TEST_P(TemporaryFolder, GoesWithTheProgramHoweverItEnds) {
    const EndCase& c = GetParam();
    const xh::TempDir tmpdir("selftest");  // the copy's $TMPDIR
    const xh::TempDir report("selftest");
    const std::string output = report / "output";
    const int fd = open(output.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    ASSERT_GE(fd, 0);
    // The copy is this executable itself, filtered to the child test, with a private TMPDIR and
    // its output written to the report file.
    xh::Process copy(
        {std::filesystem::read_symlink("/proc/self/exe").string(), "--gtest_filter=HarnessChild.*"},
        {{"ORVANTA_HARNESS_CHILD", c.how}, {"TMPDIR", tmpdir.path()}}, {}, fd);
    close(fd);
    EXPECT_EQ(copy.wait_exit(xh::kEventually), std::optional<int>(c.status));

    std::ifstream in(output);
    std::vector<std::string> made;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("made: ", 0) == 0) {
            made.push_back(line.substr(6));
        }
    }
    ASSERT_EQ(made.size(), 4u) << "the copy did not say what it made";
    // Its own folder in the $TMPDIR it was given, the others in there too but the one every
    // user must reach: the $TMPDIR given is private.
    EXPECT_EQ(std::filesystem::path(made[0]).parent_path(), tmpdir.path());
    EXPECT_EQ(std::filesystem::path(made[1]).parent_path(), made[0]);
    EXPECT_EQ(std::filesystem::path(made[2]).parent_path(), made[0]);
    for (const std::string& path : made) {
        EXPECT_FALSE(std::filesystem::exists(path)) << path;
    }
    // The loose file must also be gone, leaving the given folder empty.
    EXPECT_TRUE(std::filesystem::is_empty(tmpdir.path()));
}

INSTANTIATE_TEST_SUITE_P(Ends, TemporaryFolder,
                         ::testing::Values(EndCase{"return", 0}, EndCase{"fail", 1},
                                           EndCase{"exit", 0}),
                         [](const auto& info) { return std::string(info.param.how); });

TEST(TemporaryFolder, GoesWithEverythingInItButNotWhatALinkInItNames) {
    const xh::TempDir outside("selftest");
    std::ofstream(outside / "kept") << "kept";
    std::string path;
    {
        const xh::TempDir dir("selftest");
        path = dir.path();
        struct stat st {};
        ASSERT_EQ(stat(path.c_str(), &st), 0);
        // A folder is private by default: owner-only access, 0700.
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        std::filesystem::create_directories(dir / "a/b");
        std::ofstream(dir / "a/b/file") << "made";
        // The link points outside; removal must delete the link, not what it names.
        ASSERT_EQ(symlink(outside.path().c_str(), (dir / "link").c_str()), 0);
        // Read-only folders: the owner can still remove them.
        ASSERT_EQ(chmod((dir / "a/b").c_str(), 0500), 0);
        ASSERT_EQ(chmod((dir / "a").c_str(), 0500), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(path));
    std::ifstream in(outside / "kept");
    // The file the link led to must survive the folder's removal.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

TEST(TemporaryFolder, OneForEveryoneCanBeReachedByAnyUser) {
    const xh::TempDir dir("selftest", xh::TempDir::Reach::Everyone);
    struct stat st {};
    ASSERT_EQ(stat(dir.path().c_str(), &st), 0);
    // A folder for everyone is 0755, and every folder above it must be searchable by others.
    EXPECT_EQ(st.st_mode & 07777, 0755u);
    for (std::filesystem::path at = dir.path();; at = at.parent_path()) {
        ASSERT_EQ(stat(at.c_str(), &st), 0) << at;
        EXPECT_NE(st.st_mode & S_IXOTH, 0u) << at;
        if (at == at.root_path()) {
            break;
        }
    }
}

xh::TempDir& process_wide_folder() {
    // A function-local static lives until the program exits, like TempDirs held by the code under
    // test.
    static xh::TempDir folder("selftest");
    return folder;
}

// The code under test may fork and exit (a death test, say): the parent's folders stay.
TEST(TemporaryFolder, AForkedChildThatExitsLeavesThemToItsParent) {
    // The folder is created before the fork, so the child inherits it as a static object.
    const std::string mine = process_wide_folder().path();
    const std::string tmpdir = std::getenv("TMPDIR");
    const pid_t pid = fork();
    if (pid == 0) {
        // exit in the child runs static destructors there, which is the case the parent then
        // checks.
        std::exit(0);
    }
    ASSERT_GT(pid, 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // The parent's folder and its $TMPDIR must both still exist after the child has ended.
    EXPECT_TRUE(std::filesystem::is_directory(mine));
    EXPECT_TRUE(std::filesystem::is_directory(tmpdir));
}

}  // namespace
