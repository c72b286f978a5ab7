/*
 * Checks GetSystemDirectoryA: its buffer-size rule, and the folder it falls back to when
 * ORVANTA_SYSTEM_DIR is unset. Each test restores the environment through EnvGuard.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32.h"
#include "tests/services/support.h"

namespace {

using services_test::EnvGuard;

TEST(GetSystemDirectoryA, FitsOrReportsTheSizeItNeeds) {
    EnvGuard env;
    env.set("ORVANTA_SYSTEM_DIR", "/opt/orvanta/sys");  // 16 characters
    struct Case {
        UINT size;
        UINT result;
        bool written;
    };
    // The result is the length without NUL when the path fits and the size needed with NUL
    // otherwise: a size of 16 has no room for the NUL, so it returns 17 and writes nothing.
    for (const Case c : {Case{145, 16, true}, Case{17, 16, true}, Case{16, 17, false},
                         Case{1, 17, false}, Case{0, 17, false}}) {
        SCOPED_TRACE(c.size);
        char buffer[145];
        std::memset(buffer, 'Z', sizeof buffer);
        EXPECT_EQ(GetSystemDirectoryA(buffer, c.size), c.result);
        if (c.written) {
            EXPECT_STREQ(buffer, "/opt/orvanta/sys");
        } else {
            EXPECT_EQ(std::string(buffer, sizeof buffer), std::string(sizeof buffer, 'Z'));
        }
    }
    EXPECT_EQ(GetSystemDirectoryA(nullptr, 0), 17u);
}

// The path is XDG_DATA_HOME joined with "orvanta/system" without doubling its trailing slash; a
// relative XDG_DATA_HOME is ignored in favour of HOME/.local/share.
TEST(GetSystemDirectoryA, DefaultsUnderTheUsersDataFolder) {
    EnvGuard env;
    env.set("ORVANTA_SYSTEM_DIR", nullptr);
    env.set("XDG_DATA_HOME", "/data/home/");
    env.set("HOME", "/home/someone");
    char buffer[145];
    EXPECT_EQ(GetSystemDirectoryA(buffer, sizeof buffer), std::strlen("/data/home/orvanta/system"));
    EXPECT_STREQ(buffer, "/data/home/orvanta/system");
    env.set("XDG_DATA_HOME", "relative/data");
    GetSystemDirectoryA(buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "/home/someone/.local/share/orvanta/system");
}

}  // namespace
