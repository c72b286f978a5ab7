// A writer waiting at a FIFO, to show that the code under test never opens it: a reader's open()
// would let the writer through.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <string>
#include <thread>

namespace xh {

// A thread of the test waiting in open() to write into the FIFO at path, as a writer does until a
// reader comes. Let through and joined when this goes, whatever became of the name.
class WaitingWriter {
  public:
    explicit WaitingWriter(std::string path);
    ~WaitingWriter();
    WaitingWriter(const WaitingWriter&) = delete;
    WaitingWriter& operator=(const WaitingWriter&) = delete;

    // Whether it is (still) inside open(), asked of the kernel.
    bool waiting() const;

  private:
    std::string path_;
    int fifo_ = -1;  // O_PATH: the FIFO itself, should its name go or be taken meanwhile
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> opened_{false};
    std::thread thread_;
};

}  // namespace xh
