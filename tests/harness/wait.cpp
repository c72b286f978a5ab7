/*
 * Polls cond every 5 ms against a steady-clock deadline; cond runs before each deadline check, so
 * even a zero timeout tries it once.
 */
#include "tests/harness/xharness.h"

#include <thread>

namespace xh {

bool wait_until(const std::function<bool()>& cond, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        if (cond())
            return true;
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace xh
