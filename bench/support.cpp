/*
 * Shared helpers for the benchmarks: medians, elapsed milliseconds, memory figures from /proc, and
 * private runtime folders.
 */
#include "support.h"

#include <stdlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

// Takes its own copy to sort; an even count averages the two middle values: {1,4,2,3} sorts to
// 1,2,3,4 and gives 2.5; an empty input gives 0.
double median(std::vector<double> v) {
    if (v.empty()) {
        return 0;
    }
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

Memory memory_of(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    Memory m;
    while (std::getline(status, line)) {
        // strtol skips the spaces after the six-character tag; values are in kB. An unreadable
        // status leaves both fields untouched.
        if (line.rfind("VmHWM:", 0) == 0) {
            m.hwm_kb = std::strtol(line.c_str() + 6, nullptr, 10);
        } else if (line.rfind("VmRSS:", 0) == 0) {
            m.rss_kb = std::strtol(line.c_str() + 6, nullptr, 10);
        }
    }
    return m;
}

std::string runtime_folder(const std::string& prefix) {
    const std::filesystem::path base = std::filesystem::is_directory("/dev/shm")
                                           ? "/dev/shm"
                                           : std::filesystem::temp_directory_path();
    std::string dir = (base / (prefix + "-XXXXXX")).string();
    // mkdtemp replaces XXXXXX in place; /dev/shm is preferred when it exists.
    return ::mkdtemp(dir.data()) != nullptr ? dir : std::string();
}
