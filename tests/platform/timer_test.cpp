// Timers: ticks counted from the form's load, the shortest interval, and a loop that sleeps.
#include <sys/resource.h>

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

struct TimerForm : tk::Form {
    tk::Timer fast{*this, 1, true};
    tk::Timer slow{*this, 5000, true};
    std::vector<double> fast_ticks;
    std::vector<double> slow_ticks;
    double loaded_at = 0;
    TimerForm() {
        caption = "Platform Timer Form";
        fast.Tick = [this] { fast_ticks.push_back(now()); };
        slow.Tick = [this] {
            slow_ticks.push_back(now());
            slow.SetEnabled(false);
        };
    }
    void Load() override { loaded_at = now(); }
};

TEST(Timers, OneMillisecondTicksNoMoreOftenThanEveryTenAndFiveSecondsCountFromTheLoad) {
    server();
    TimerForm form;
    tk::Load(form);
    tk::pump(2.0);
    form.Show();  // the slow timer counts from the load, not from here
    const double shown_at = now();
    ASSERT_TRUE(serve_until([&] { return !form.slow_ticks.empty(); }));
    tk::pump(0.2);
    ASSERT_EQ(1u, form.slow_ticks.size());
    const double after = form.slow_ticks.front() - form.loaded_at;
    EXPECT_GE(after, 4.99);
    // Before five seconds from the showing could have passed: two seconds to spare for a busy
    // machine's late tick.
    EXPECT_LT(form.slow_ticks.front(), shown_at + 5.0) << after;

    // 1 ms is served as 10 ms: never more ticks than 10 ms steps, never two close together
    // (a little slack for the scheduler between the loop and the handler's clock).
    const auto& ticks = form.fast_ticks;
    ASSERT_GT(ticks.size(), 50u);
    const double span = ticks.back() - form.loaded_at;
    EXPECT_LE(static_cast<double>(ticks.size()), span / 0.010 + 1) << span;
    for (size_t i = 1; i < ticks.size(); ++i) {
        ASSERT_GE(ticks[i] - ticks[i - 1], 0.009) << "tick " << i;
    }
    EXPECT_GE(ticks.front() - form.loaded_at, 0.009);
    tk::Unload(form);
}

TEST(Timers, DisablingStopsAndEnablingCountsAnew) {
    server();
    TimerForm form;
    form.slow.SetEnabled(false);
    tk::Load(form);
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
