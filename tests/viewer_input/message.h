// One window message as a procedure received it, comparable as a whole.
#pragma once

#include "platform/win32.h"

namespace viewer_test {

struct Message {
    HWND hwnd;
    UINT msg;
    WPARAM wparam;
    LPARAM lparam;
    bool operator==(const Message&) const = default;
};

}  // namespace viewer_test
