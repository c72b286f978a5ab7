// The chosen pixel-format index is held in 16 signed bits.
#include <gtest/gtest.h>

#include <stdexcept>

#include "viewer/GLinicializace.h"

namespace {

TEST(PixelFormatIndex, FitsSixteenSignedBitsOrOverflows) {
    for (int fits : {0, 1, 255, 32767, -1, -32768}) {
        EXPECT_EQ(GLinicializace::pixel_format_index(fits), fits);
    }
    for (int overflows : {32768, 65536, -32769, 2147483647}) {
        EXPECT_THROW(GLinicializace::pixel_format_index(overflows), std::overflow_error)
            << overflows;
    }
}

}  // namespace
