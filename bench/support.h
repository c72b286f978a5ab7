// What several benchmarks share: medians, times, a process's memory, a private folder in memory.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

double median(std::vector<double> v);

double ms_since(std::chrono::steady_clock::time_point start);

struct Memory {
    long rss_kb = -1;  // resident now
    long hwm_kb = -1;  // peak resident
};
// From /proc/PID/status; -1 for what could not be read.
Memory memory_of(pid_t pid);

// A fresh folder for the texture step's temporary file, in memory as $XDG_RUNTIME_DIR usually
// is (/dev/shm, else the temporary folder); empty when none could be made.
std::string runtime_folder(const std::string& prefix);
