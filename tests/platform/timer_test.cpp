// Timers: ticks counted from the form's load, the shortest interval, and a loop that sleeps.
#include <sys/resource.h>

#include <algorithm>
#include <cstddef>
#include <thread>
#include <vector>

#include "tests/platform/platform_test.h"

namespace {

using platform_test::serve_until;
using platform_test::server;

double now() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

double cpu_seconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// Where the loop's clock stood when it served a tick, as far as the test can know it without
// racing the loop: the loop reads its clock for the next due time after the previous handler has
// returned and before this one begins. A handler preempted before it reads the clock only widens
// the span; it never makes two ticks look closer together than the loop served them.
struct Served {
    double earliest = 0;  // the previous handler's return; for the load, the call to load
    double latest = 0;    // this handler's first line; for the load, the load event
};

struct TimerForm : tk::Form {
    tk::Timer fast{*this, 1, true};
    tk::Timer slow{*this, 5000, true};
    Served load;
    std::vector<Served> fast_ticks;
    double fast_returned = 0;
    size_t held_tick = 0;  // this fast tick holds the loop long enough to miss a few; 0: none
    std::vector<double> slow_ticks;  // each handler's first line
    size_t fast_before_slow = 0;
    TimerForm() {
        caption = "Platform Timer Form";
        fast.Tick = [this] {
            fast_ticks.push_back({fast_returned, now()});
            if (fast_ticks.size() == held_tick) {
                std::this_thread::sleep_for(std::chrono::milliseconds(60));
            }
            fast_returned = now();
        };
        slow.Tick = [this] {
            slow_ticks.push_back(now());
            fast_before_slow = fast_ticks.size();
            slow.SetEnabled(false);
        };
    }
    void load_now() {
        load.earliest = fast_returned = now();
        tk::Load(*this);
    }
    void Load() override { load.latest = now(); }
};

// The two clocks are the same monotonic one, read into doubles apart.
constexpr double kClockRounding = 1e-6;

TEST(Timers, OneMillisecondTicksNoMoreOftenThanEveryTenAndFiveSecondsCountFromTheLoad) {
    server();
    TimerForm form;
    form.held_tick = 20;
    form.load_now();
    tk::pump(2.0);
    form.Show();  // the slow timer counts from the load, not from here
    ASSERT_TRUE(serve_until([&] { return !form.slow_ticks.empty(); }));
    tk::pump(0.2);
    ASSERT_EQ(1u, form.slow_ticks.size());
    EXPECT_GE(form.slow_ticks.front() - form.load.earliest, 5.0 - kClockRounding);
    // Counted from the showing it would come seconds later. The loop's first pass after the load
    // plus five seconds serves it: of the fast ticks whose pass began after that time (the one
    // before had returned by then), at most one, in the same pass, comes before it.
    const double slow_due_by = form.load.latest + 5.0;
    const auto fast_end =
        form.fast_ticks.begin() + static_cast<std::ptrdiff_t>(form.fast_before_slow);
    EXPECT_LE(std::count_if(form.fast_ticks.begin(), fast_end,
                            [&](const Served& t) { return t.earliest >= slow_due_by; }),
              1);

    // 1 ms is served as 10 ms, each tick counted from the one before: any n ticks after a given
    // one (the load counts as tick 0) take at least n times 10 ms, also right after the held
    // tick, whose missed ticks are not made up for.
    ASSERT_GT(form.fast_ticks.size(), 50u);
    std::vector<Served> served{form.load};
    served.insert(served.end(), form.fast_ticks.begin(), form.fast_ticks.end());
    for (size_t k = 1; k < served.size(); ++k) {
        for (size_t j = 0; j < k; ++j) {
            ASSERT_GE(served[k].latest - served[j].earliest,
                      static_cast<double>(k - j) * 0.010 - kClockRounding)
                << "ticks " << j << " to " << k << " (0 is the load)";
        }
    }
    tk::Unload(form);
}

TEST(Timers, DisablingStopsAndEnablingCountsAnew) {
    server();
    TimerForm form;
    form.slow.SetEnabled(false);
    form.load_now();
    ASSERT_TRUE(serve_until([&] { return form.fast_ticks.size() >= 3; }));
    form.fast.SetEnabled(false);
    const size_t stopped_at = form.fast_ticks.size();
    tk::pump(0.1);
    EXPECT_EQ(stopped_at, form.fast_ticks.size());
    form.fast.SetEnabled(true);
    ASSERT_TRUE(serve_until([&] { return form.fast_ticks.size() > stopped_at; }));
    tk::Unload(form);
    const size_t unloaded_at = form.fast_ticks.size();
    tk::pump(0.1);
    EXPECT_EQ(unloaded_at, form.fast_ticks.size());
}

TEST(Loop, AnIdleFormWithoutTimersSleeps) {
    server();
    struct Idle : tk::Form {
        tk::PictureBox box{*this};
        Idle() {
            caption = "Platform Idle Form";
            const float tpp = tk::Screen::TwipsPerPixelX();
            Move(0, 0, 200 * tpp, 100 * tpp);
        }
    } form;
    form.Show();
    tk::pump(0.2);  // settle the first map and paint
    const double cpu_before = cpu_seconds();
    const double wall_before = now();
    tk::pump(1.5);
    const double cpu = cpu_seconds() - cpu_before;
    const double wall = now() - wall_before;
    EXPECT_LT(cpu, 0.01 * wall) << cpu << " s of CPU in " << wall << " s";
    tk::Unload(form);
}

}  // namespace
