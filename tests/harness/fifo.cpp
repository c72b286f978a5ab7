#include "tests/harness/fifo.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <fstream>
#include <utility>

namespace xh {

WaitingWriter::WaitingWriter(std::string path)
    : path_(std::move(path)), fifo_(::open(path_.c_str(), O_PATH | O_CLOEXEC)), thread_([this] {
          tid_ = static_cast<pid_t>(::syscall(SYS_gettid));
          const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
          opened_ = true;
          if (fd >= 0) {
              ::close(fd);
          }
      }) {}

WaitingWriter::~WaitingWriter() {
    // A reader of our own lets it through; it writes nothing, so it meets no closed pipe. The
    // FIFO is opened through the O_PATH descriptor: its name may by then be gone.
    const std::string held = "/proc/self/fd/" + std::to_string(fifo_);
    const int fd =
        ::open(fifo_ >= 0 ? held.c_str() : path_.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    thread_.join();
    if (fd >= 0) {
        ::close(fd);
    }
    if (fifo_ >= 0) {
        ::close(fifo_);
    }
}

bool WaitingWriter::waiting() const {
    if (opened_.load() || tid_.load() == 0) {
        return false;
    }
    std::ifstream in("/proc/self/task/" + std::to_string(tid_.load()) + "/syscall");
    long number = -1;
    return in >> number && number == SYS_openat;
}

}  // namespace xh
