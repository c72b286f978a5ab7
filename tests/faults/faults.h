// The environment that puts the fault library (faults.cpp) in front of a child's own calls.
#pragma once

#include <cstdlib>
#include <map>
#include <string>

namespace faults {

// env, with the library preloaded and the given ORVANTA_FAULT_* settings.
inline std::map<std::string, std::string> preloaded(std::map<std::string, std::string> env,
                                                    const std::map<std::string, std::string>& set) {
    env["LD_PRELOAD"] = ORVANTA_FAULTS;
    // Under AddressSanitizer the preloaded library stands before its runtime, which it would
    // otherwise refuse.
    const char* asan = std::getenv("ASAN_OPTIONS");
    env["ASAN_OPTIONS"] =
        (asan != nullptr && *asan != '\0' ? std::string(asan) + ":" : std::string()) +
        "verify_asan_link_order=0";
    for (const auto& [name, value] : set) {
        env[name] = value;
    }
    return env;
}

}  // namespace faults
