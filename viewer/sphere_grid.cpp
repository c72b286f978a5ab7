// The sphere's grid, in the precision it is drawn with.
#include "viewer/sphere_grid.h"

#include <cmath>
#include <utility>

namespace {

sphere_vertex grid_point(double k, double i, double n, double r, double two_pi, double half_pi) {
    const double theta = k * two_pi / n - half_pi;  // latitude of ring k
    const double lambda = i * two_pi / n;           // longitude of meridian i
    sphere_vertex v;
    v.s = static_cast<float>(i / n);
    v.t = static_cast<float>(2 * k / n);
    v.x = 100 * (r * std::cos(theta) * std::cos(lambda));
    v.y = 100 * (r * std::sin(theta));
    v.z = 100 * (r * std::cos(theta) * std::sin(lambda));
    return v;
}

}  // namespace

std::vector<sphere_strip> sphere_grid() {
    // This value of pi, not a closer one: the grid is drawn with exactly it.
    const double pi = 3.14159265358979;
    const double n = 64;
    const double r = 80;
    const double two_pi = 2 * pi;
    const double half_pi = pi / 2;

    // Compared as a real number: rounded to 32 it would add a band beyond the top pole.
    const double band_bound = n / 2 - two_pi / n;  // 31.90182522957532

    std::vector<sphere_strip> strips;
    for (double j = 0; j <= band_bound; j += 1) {
        sphere_strip strip;
        strip.reserve(130);
        for (double i = 0; i <= n; i += 1) {
            strip.push_back(grid_point(j + 1, i, n, r, two_pi, half_pi));
            strip.push_back(grid_point(j, i, n, r, two_pi, half_pi));
        }
        strips.push_back(std::move(strip));
    }
    return strips;
}
