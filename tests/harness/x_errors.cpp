#include "tests/harness/detail.h"

#include <mutex>

namespace xh::detail {
namespace {

int recorded = Success;

// Xlib's default handler ends the process; a window that went away must not end a test.
int record(Display*, XErrorEvent* event) {
    recorded = event->error_code;
    return 0;
}

}  // namespace

void install_error_handler() {
    static std::once_flag once;
    std::call_once(once, [] { XSetErrorHandler(record); });
}

void reset_x_error() {
    recorded = Success;
}
int last_x_error() {
    return recorded;
}

}  // namespace xh::detail
