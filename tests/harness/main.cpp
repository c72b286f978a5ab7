// The main of every test program: its folder in $TMPDIR first (see temp.h), then the tests.
#include <gtest/gtest.h>

#include "tests/harness/temp.h"

int main(int argc, char** argv) {
    if (!xh::make_program_folder()) {
        return 1;
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
