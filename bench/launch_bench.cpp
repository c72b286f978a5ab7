// Launch of `orvanta /S` beside the floor program: time from exec to the first frame on screen,
// and memory when it is there, in interleaved pairs on one private 1024 x 768 Xvfb.
//
//   orvanta_launch [--pairs N] [--orvanta PATH] [--floor PATH] [--jpeg PATH] [--shots DIR]
//
// The floor is the least work that shows the same first frame (bench/floor.cpp); it is built
// beside this program when libturbojpeg is there, otherwise give its path with --floor.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "private_xvfb.h"
#include "support.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWidth = 1024;
constexpr int kHeight = 768;

// One column of the screen, left of where the start banner stands: a single small request, so
// that watching for the frame keeps the X server as free as it can be.
constexpr int kColumn = 100;

std::vector<unsigned long> sample(Display* dpy) {
    XImage* image =
        XGetImage(dpy, DefaultRootWindow(dpy), kColumn, 0, 1, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return {};
    }
    std::vector<unsigned long> pixels;
    for (int y = 0; y < kHeight; ++y) {
        pixels.push_back(XGetPixel(image, 0, y) & 0xFFFFFF);
    }
    XDestroyImage(image);
    return pixels;
}

// Before the first frame the screen is one flat colour there: root, window background or a
// cleared surface. A drawn panorama is not.
bool flat(const std::vector<unsigned long>& pixels) {
    return pixels.empty() || std::all_of(pixels.begin(), pixels.end(),
                                         [&](unsigned long p) { return p == pixels[0]; });
}

void save_ppm(Display* dpy, const std::string& path) {
    XImage* image =
        XGetImage(dpy, DefaultRootWindow(dpy), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    if (image == nullptr) {
        return;
    }
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << kWidth << ' ' << kHeight << "\n255\n";
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8),
                                 static_cast<char>(p)};
            out.write(rgb, 3);
        }
    }
    XDestroyImage(image);
}

struct Run {
    double first_frame_ms = -1;
    Memory at_frame;  // read as soon as the frame is seen
    Memory settled;   // a second later
};

struct Program {
    const char* label;
    std::vector<std::string> argv;
};

Run launch(Display* dpy, const std::string& display, const Program& program,
           const std::string& shot) {
    const std::string dir = runtime_folder("orvanta-launch");
    if (dir.empty()) {
        return {};
    }
    // The same environment for both: ours, with the display and a private runtime folder.
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
        if (std::strncmp(*e, "DISPLAY=", 8) != 0 && std::strncmp(*e, "XDG_RUNTIME_DIR=", 16) != 0) {
            env.emplace_back(*e);
        }
    }
    env.push_back("DISPLAY=" + display);
    env.push_back("XDG_RUNTIME_DIR=" + dir);
    env.push_back("LIBGL_ALWAYS_SOFTWARE=1");
    std::vector<char*> envp;
    for (std::string& e : env) {
        envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    std::vector<std::string> args = program.argv;
    std::vector<char*> argv;
    for (std::string& a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);

    Run run;
    pid_t pid = -1;
    const Clock::time_point start = Clock::now();
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) {
        std::filesystem::remove_all(dir);
        return {};
    }
    const Clock::time_point deadline = start + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        if (!flat(sample(dpy))) {
            run.first_frame_ms = ms_since(start);
            run.at_frame = memory_of(pid);
            break;
        }
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (pid > 0) {
        if (run.first_frame_ms >= 0) {
            std::this_thread::sleep_for(std::chrono::seconds(1));
            run.settled = memory_of(pid);
            if (!shot.empty()) {
                save_ppm(dpy, shot);
            }
        }
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    // Its windows go with its connection; wait for the bare screen before the next run.
    const Clock::time_point gone = Clock::now() + std::chrono::seconds(10);
    while (Clock::now() < gone && !flat(sample(dpy))) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    std::filesystem::remove_all(dir);
    return run;
}

void usage() {
    std::fputs(
        "usage: orvanta_launch [--pairs N] [--orvanta PATH] [--floor PATH] [--jpeg PATH] "
        "[--shots DIR]\n",
        stderr);
}

}  // namespace

int main(int argc, char** argv) {
    int pairs = 15;
    std::string orvanta_binary = ORVANTA_BINARY;  // another build of it, to compare
    std::string floor_binary = ORVANTA_FLOOR_BINARY;
    std::string jpeg = ORVANTA_PANORAMA_JPEG;
    std::string shots;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (i + 1 >= argc) {
            usage();
            return 2;
        }
        if (a == "--pairs") {
            pairs = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--orvanta") {
            orvanta_binary = argv[++i];
        } else if (a == "--floor") {
            floor_binary = argv[++i];
        } else if (a == "--jpeg") {
            jpeg = argv[++i];
        } else if (a == "--shots") {
            shots = argv[++i];
        } else {
            usage();
            return 2;
        }
    }
    if (floor_binary.empty()) {
        std::fputs(
            "orvanta_launch: no floor program built here (libturbojpeg missing); "
            "give its path with --floor\n",
            stderr);
        return 2;
    }

    PrivateXvfb server(kWidth, kHeight);
    Display* dpy = server.name().empty() ? nullptr : XOpenDisplay(server.name().c_str());
    if (dpy == nullptr) {
        std::fputs("orvanta_launch: Xvfb did not start\n", stderr);
        return 1;
    }
    const Program programs[2] = {{"orvanta /S", {orvanta_binary, "/S"}},
                                 {"floor", {floor_binary, jpeg}}};

    // One run of each first, not counted: the libraries are in the page cache afterwards.
    for (const Program& p : programs) {
        if (launch(dpy, server.name(), p, "").first_frame_ms < 0) {
            std::fprintf(stderr, "orvanta_launch: %s showed no frame\n", p.label);
            return 1;
        }
    }

    std::vector<Run> runs[2];
    std::printf("pair  orvanta ms  floor ms  ratio\n");
    for (int k = 0; k < pairs; ++k) {
        // Alternate which one goes first, so neither always follows the other.
        Run r[2];
        for (int j = 0; j < 2; ++j) {
            const int which = (k % 2 == 0) ? j : 1 - j;
            const std::string shot =
                shots.empty() || k != 0 ? "" : shots + (which == 0 ? "/orvanta.ppm" : "/floor.ppm");
            r[which] = launch(dpy, server.name(), programs[which], shot);
        }
        if (r[0].first_frame_ms < 0 || r[1].first_frame_ms < 0) {
            std::fprintf(stderr, "orvanta_launch: pair %d: a program showed no frame\n", k + 1);
            return 1;
        }
        runs[0].push_back(r[0]);
        runs[1].push_back(r[1]);
        std::printf("%4d  %10.1f  %8.1f  %5.2f\n", k + 1, r[0].first_frame_ms, r[1].first_frame_ms,
                    r[0].first_frame_ms / r[1].first_frame_ms);
        std::fflush(stdout);
    }

    auto figure = [&](auto get) {
        std::vector<double> a, b, ratio;
        for (std::size_t k = 0; k < runs[0].size(); ++k) {
            a.push_back(get(runs[0][k]));
            b.push_back(get(runs[1][k]));
            ratio.push_back(a.back() / b.back());
        }
        return std::array<double, 3>{median(a), median(b), median(ratio)};
    };
    auto print = [](const char* name, const char* unit, std::array<double, 3> f) {
        std::printf("%-34s %10.1f %s %10.1f %s   %5.3f\n", name, f[0], unit, f[1], unit, f[2]);
    };
    std::printf("\nmedians of %d interleaved pairs        orvanta /S        floor      ratio\n",
                pairs);
    print("launch -> first frame", "ms", figure([](const Run& r) { return r.first_frame_ms; }));
    print("resident (VmRSS) at the first frame", "MB",
          figure([](const Run& r) { return r.at_frame.rss_kb / 1024.0; }));
    print("resident (VmRSS) a second later", "MB",
          figure([](const Run& r) { return r.settled.rss_kb / 1024.0; }));
    print("peak (VmHWM) a second later", "MB",
          figure([](const Run& r) { return r.settled.hwm_kb / 1024.0; }));
    XCloseDisplay(dpy);
    return 0;
}
