// A private Xvfb for a benchmark run, started with -displayfd so it never clashes.
#pragma once

#include <sys/types.h>

#include <string>

class PrivateXvfb {
  public:
    PrivateXvfb(int width, int height);
    ~PrivateXvfb();
    PrivateXvfb(const PrivateXvfb&) = delete;
    PrivateXvfb& operator=(const PrivateXvfb&) = delete;

    const std::string& name() const { return name_; }  // ":12", empty when it did not start
    pid_t pid() const { return pid_; }
    void stop();

  private:
    pid_t pid_ = -1;
    std::string name_;
};
