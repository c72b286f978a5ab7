// The sphere's grid as it is sent to OpenGL: strips, rings, poles, seam, orientation.
#include <gtest/gtest.h>

#include <cmath>

#include "viewer/sphere_grid.h"

namespace {

constexpr double kRadius = 8000;
// 360 / 64 = 5.625 degrees, the step between both rings and meridians: 32 ring steps span the 180
// degrees from pole to pole.
constexpr double kStepDegrees = 360.0 / 64;

double degrees(double radians) {
    return radians * 180.0 / M_PI;
}

// The fixture builds the grid again for each test.
class SphereGrid : public ::testing::Test {
  protected:
    std::vector<sphere_strip> grid = sphere_grid();
};

// 33 rings make 32 strips; each strip holds 65 meridians (0 to 64, the last repeating the first at
// the seam) with two vertices each, so 130.
TEST_F(SphereGrid, ThirtyTwoStripsOfOneHundredThirtyVertices) {
    ASSERT_EQ(grid.size(), 32u);
    for (const sphere_strip& strip : grid) {
        EXPECT_EQ(strip.size(), 130u);
    }
}

TEST_F(SphereGrid, UpperRingVertexComesFirstInEveryPair) {
    ASSERT_EQ(grid.size(), 32u);
    for (std::size_t j = 0; j < grid.size(); ++j) {
        const sphere_strip& strip = grid[j];
        ASSERT_EQ(strip.size(), 130u);
        // Strip j runs from ring j up to ring j + 1, and t is ring / 32, so strip 0 pairs t = 1/32
        // above with t = 0 below.
        EXPECT_EQ(strip.front().t, static_cast<float>(j + 1) / 32) << "strip " << j;
        for (std::size_t i = 0; i <= 64; ++i) {
            const sphere_vertex& upper = strip[2 * i];
            const sphere_vertex& lower = strip[2 * i + 1];
            EXPECT_EQ(upper.t, static_cast<float>(j + 1) / 32);
            EXPECT_EQ(lower.t, static_cast<float>(j) / 32);
            // s = i / 64, so meridian 64 reaches s = 1.0.
            EXPECT_EQ(upper.s, static_cast<float>(i) / 64);
            EXPECT_EQ(lower.s, upper.s);
            EXPECT_GT(upper.y, lower.y) << "strip " << j << " meridian " << i;
        }
    }
}

TEST_F(SphereGrid, VerticesLieOnTheirRingsAndMeridians) {
    for (std::size_t j = 0; j < grid.size(); ++j) {
        for (std::size_t i = 0; i <= 64; ++i) {
            for (int upper = 0; upper < 2; ++upper) {
                // Even indices hold the upper vertex of a pair and odd indices the lower one.
                const sphere_vertex& v = grid[j][2 * i + (upper ? 0 : 1)];
                const double ring = static_cast<double>(j) + upper;
                const double r = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
                EXPECT_NEAR(r, kRadius, 1e-8);
                // Latitude is ring * 5.625 - 90: ring 0 is -90 (the south pole), ring 16 is 0 (the
                // equator) and ring 32 is +90.
                EXPECT_NEAR(degrees(std::asin(v.y / r)), ring * kStepDegrees - 90, 1e-6);
                // Longitude grows from +X toward +Z; the poles have none.
                if (ring != 0 && ring != 32) {
                    double lon = degrees(std::atan2(v.z, v.x));
                    // atan2 gives -180 to 180, and negative values are moved up into 0 to 360; the
                    // -1e-9 tolerance keeps a longitude of 0 from wrapping to 360.
                    if (lon < -1e-9) {
                        lon += 360;
                    }
                    // fmod maps meridian 64 (360 degrees) back to 0, where the seam closes.
                    const double expected = std::fmod(static_cast<double>(i) * kStepDegrees, 360);
                    EXPECT_NEAR(lon, expected, 1e-6) << "strip " << j << " meridian " << i;
                }
            }
        }
    }
}

TEST_F(SphereGrid, PolesCloseTheSphere) {
    ASSERT_EQ(grid.size(), 32u);
    for (std::size_t i = 0; i <= 64; ++i) {
        // The lower vertices of strip 0 all sit on ring 0, the south pole; the upper vertices of
        // the last strip all sit on the north pole.
        const sphere_vertex& bottom = grid.front()[2 * i + 1];
        EXPECT_NEAR(bottom.x, 0, 1e-10);
        EXPECT_NEAR(bottom.y, -kRadius, 1e-10);
        EXPECT_NEAR(bottom.z, 0, 1e-10);
        EXPECT_EQ(bottom.t, 0.0f);
        const sphere_vertex& top = grid.back()[2 * i];
        EXPECT_NEAR(top.x, 0, 1e-10);
        EXPECT_NEAR(top.y, kRadius, 1e-10);
        EXPECT_NEAR(top.z, 0, 1e-10);
        EXPECT_EQ(top.t, 1.0f);
    }
    for (const sphere_strip& strip : grid) {
        for (const sphere_vertex& v : strip) {
            EXPECT_LE(v.t, 1.0f);
            EXPECT_GE(v.t, 0.0f);
            EXPECT_LE(std::abs(v.y), kRadius + 1e-10);
        }
    }
}

TEST_F(SphereGrid, SeamPairMeetsItsFirstPair) {
    for (const sphere_strip& strip : grid) {
        for (int k = 0; k < 2; ++k) {
            const sphere_vertex& first = strip[static_cast<std::size_t>(k)];
            // Indices 128 and 129 are the pair for meridian 64; they repeat the position and t of
            // pair 0 but carry s = 1 instead of 0.
            const sphere_vertex& last = strip[static_cast<std::size_t>(128 + k)];
            EXPECT_EQ(first.s, 0.0f);
            EXPECT_EQ(last.s, 1.0f);
            EXPECT_EQ(first.t, last.t);
            EXPECT_NEAR(first.x, last.x, 1e-10);
            EXPECT_NEAR(first.y, last.y, 1e-10);
            EXPECT_NEAR(first.z, last.z, 1e-10);
        }
    }
}

// Seen from the centre each quad (upper i, lower i, lower i+1, upper i+1) turns counter-clockwise,
// so the inside shows front faces: its normal by the right-hand rule points at the centre.
TEST_F(SphereGrid, QuadsFaceTheCentre) {
    // In the two pole strips one edge of each quad shrinks to a point, so the cross product there
    // carries no orientation.
    for (std::size_t j = 1; j + 1 < grid.size(); ++j) {  // pole quads are triangles
        for (std::size_t i = 0; i < 64; ++i) {
            const sphere_vertex& a = grid[j][2 * i];      // upper i
            const sphere_vertex& b = grid[j][2 * i + 1];  // lower i
            // Index 2i + 3 is the lower vertex of meridian i + 1.
            const sphere_vertex& c = grid[j][2 * i + 3];  // lower i+1
            const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
            const double w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
            // n is the cross product u × w.
            const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2],
                                 u[0] * w[1] - u[1] * w[0]};
            // a is also the vector from the centre to the vertex, so a negative dot product means
            // n points back toward the centre.
            EXPECT_LT(n[0] * a.x + n[1] * a.y + n[2] * a.z, 0) << j << " " << i;
        }
    }
}

// Exact equality, not a tolerance: each call must compute bit-identical positions.
TEST_F(SphereGrid, EveryCallGivesTheSameGrid) {
    const std::vector<sphere_strip> again = sphere_grid();
    ASSERT_EQ(again.size(), grid.size());
    for (std::size_t j = 0; j < grid.size(); ++j) {
        ASSERT_EQ(again[j].size(), grid[j].size());
        for (std::size_t k = 0; k < grid[j].size(); ++k) {
            EXPECT_EQ(again[j][k].x, grid[j][k].x);
            EXPECT_EQ(again[j][k].y, grid[j][k].y);
            EXPECT_EQ(again[j][k].z, grid[j][k].z);
        }
    }
}

}  // namespace
