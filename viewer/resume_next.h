// Routines that skip a failing step and go on with the next one run each step through this.
#pragma once

#include <utility>

template <class Step>
void resume_next(Step&& step) noexcept {
    try {
        std::forward<Step>(step)();
    } catch (...) {
        // Dropped on purpose: the next step runs with whatever the earlier ones left.
    }
}
