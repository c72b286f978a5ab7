// One private X server per test program, shared by its tests, with the toolkit connected to it.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/close_signal.h"
#include "platform/toolkit.h"
#include "tests/harness/xharness.h"

namespace platform_test {

inline xh::Xvfb& server(xh::XvfbOptions options = {}) {
    static std::unique_ptr<xh::Xvfb> instance;
    if (!instance) {
        instance = std::make_unique<xh::Xvfb>(options);
        instance->export_display();
        tk::init(instance->name().c_str());
        // A test process that a close signal's deadline ends must not pass for one that ran.
        tk::close_signal::set_status_on_deadline(1);
    }
    return *instance;
}

// Serves the toolkit's loop until cond holds or the seconds pass.
inline bool serve_until(const std::function<bool()>& cond,
                        double seconds = xh::kEventuallySeconds) {
    return tk::pump_until(cond, seconds);
}

}  // namespace platform_test
