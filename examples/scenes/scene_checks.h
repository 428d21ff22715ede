// scene_checks.h - what every example scene checks of its gels, the things a
// person watching would call wrong: a node under the floor, two gels inside
// each other, a gel still moving when it should lie still, a gel grown or
// shrunk out of shape. The measures and their tolerances live here once; a
// report prints each check's measured value beside its tolerance, and the
// scene fails when any check fails. Positions are lists as Positions() gives
// them: 1-based, entry 0 unused. Free of the engine's calls, so that the
// tests can run the measures on lists of their own.
#ifndef ZELLOID_SCENES_SCENE_CHECKS_H
#define ZELLOID_SCENES_SCENE_CHECKS_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <vector>

#include "scene_tolerances.h"
#include "zelloid_types.h"

namespace checks {

using Nodes = std::vector<ZVECTOR>;

/// An axis-aligned box; empty (lo above hi) for no nodes.
struct Box {
    ZVECTOR lo{INFINITY, INFINITY, INFINITY};
    ZVECTOR hi{-INFINITY, -INFINITY, -INFINITY};
};

/// The box of the nodes.
inline Box Bounds(const Nodes& p) {
    Box b;
    for (size_t e = 1; e < p.size(); ++e) {
        b.lo.x = std::fmin(b.lo.x, p[e].x);
        b.lo.y = std::fmin(b.lo.y, p[e].y);
        b.lo.z = std::fmin(b.lo.z, p[e].z);
        b.hi.x = std::fmax(b.hi.x, p[e].x);
        b.hi.y = std::fmax(b.hi.y, p[e].y);
        b.hi.z = std::fmax(b.hi.z, p[e].z);
    }
    return b;
}

/// True when every coordinate of every node is finite.
inline bool Finite(const Nodes& p) {
    for (size_t e = 1; e < p.size(); ++e)
        if (!std::isfinite(p[e].x) || !std::isfinite(p[e].y) || !std::isfinite(p[e].z)) return false;
    return true;
}

/// The smaller and the larger of two measures; NaN when either is, so that a
/// run's worst value keeps a measure that failed once.
inline double Least(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::fmin(a, b); }
inline double Most(double a, double b) { return std::isnan(a) || std::isnan(b) ? NAN : std::fmax(a, b); }

/// Lowest y of the nodes; NaN when one is not finite, so that no check passes on it.
inline double Lowest(const Nodes& p) { return Finite(p) ? static_cast<double>(Bounds(p).lo.y) : NAN; }

/// Mean of the node positions (the mass centre of nodes of equal mass).
inline ZVECTOR Centre(const Nodes& p) {
    double c[3] = {0.0, 0.0, 0.0};
    for (size_t e = 1; e < p.size(); ++e) {
        c[0] += p[e].x;
        c[1] += p[e].y;
        c[2] += p[e].z;
    }
    const double n = p.size() > 1 ? static_cast<double>(p.size() - 1) : NAN;
    return ZVECTOR{static_cast<float>(c[0] / n), static_cast<float>(c[1] / n), static_cast<float>(c[2] / n)};
}

/// How far two boxes lie in each other: the smallest of their overlaps along
/// x, y and z, the shortest move that parts them; 0 when they touch or are apart.
inline double BoxOverlap(const Box& a, const Box& b) {
    const double x = std::fmin(a.hi.x, b.hi.x) - std::fmax(a.lo.x, b.lo.x);
    const double y = std::fmin(a.hi.y, b.hi.y) - std::fmax(a.lo.y, b.lo.y);
    const double z = std::fmin(a.hi.z, b.hi.z) - std::fmax(a.lo.z, b.lo.z);
    const double o = std::fmin(x, std::fmin(y, z));
    return o > 0.0 ? o : 0.0;
}

/// Mean node speed over a frame of 1/fps seconds; NaN for lists of unequal length.
inline double MeanSpeed(const Nodes& prev, const Nodes& now, double fps) {
    if (prev.size() != now.size() || now.size() < 2) return NAN;
    double sum = 0.0;
    for (size_t e = 1; e < now.size(); ++e) {
        const double dx = now[e].x - prev[e].x, dy = now[e].y - prev[e].y, dz = now[e].z - prev[e].z;
        sum += std::sqrt(dx * dx + dy * dy + dz * dz);
    }
    return sum * fps / static_cast<double>(now.size() - 1);
}

/// Largest distance between a node in one list and the same node in the
/// other; NaN for lists of unequal length.
inline double LargestMove(const Nodes& a, const Nodes& b) {
    if (a.size() != b.size()) return NAN;
    double d = 0.0;
    for (size_t e = 1; e < a.size(); ++e) {
        const double dx = a[e].x - b[e].x, dy = a[e].y - b[e].y, dz = a[e].z - b[e].z;
        d = std::fmax(d, std::sqrt(dx * dx + dy * dy + dz * dz));
    }
    return d;
}

/// The gel's spreads along its own principal axes (the square roots of the
/// eigenvalues of the covariance of its node positions), smallest first:
/// unchanged when the gel moves or turns, they change when it stretches,
/// squashes or falls apart.
inline std::array<double, 3> Spreads(const Nodes& p) {
    std::array<double, 3> s{NAN, NAN, NAN};
    if (p.size() < 2 || !Finite(p)) return s;
    const double count = static_cast<double>(p.size() - 1);
    double c[3] = {0.0, 0.0, 0.0};
    for (size_t e = 1; e < p.size(); ++e) {
        c[0] += p[e].x / count;
        c[1] += p[e].y / count;
        c[2] += p[e].z / count;
    }
    double a[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
    for (size_t e = 1; e < p.size(); ++e) {
        const double d[3] = {p[e].x - c[0], p[e].y - c[1], p[e].z - c[2]};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) a[i][j] += d[i] * d[j] / count;
    }
    // Jacobi rotations: each zeroes the largest off-diagonal entry.
    for (int sweep = 0; sweep < 50; ++sweep) {
        int i = 0, j = 1;
        if (std::fabs(a[0][2]) > std::fabs(a[i][j])) j = 2;
        if (std::fabs(a[1][2]) > std::fabs(a[i][j])) i = 1, j = 2;
        const double scale = std::fabs(a[0][0]) + std::fabs(a[1][1]) + std::fabs(a[2][2]);
        if (std::fabs(a[i][j]) <= 1e-15 * scale) break;
        const double theta = 0.5 * std::atan2(2.0 * a[i][j], a[j][j] - a[i][i]);
        const double cs = std::cos(theta), sn = std::sin(theta);
        for (int k = 0; k < 3; ++k) {  // columns i and j
            const double ki = a[k][i], kj = a[k][j];
            a[k][i] = cs * ki - sn * kj;
            a[k][j] = sn * ki + cs * kj;
        }
        for (int k = 0; k < 3; ++k) {  // rows i and j
            const double ik = a[i][k], jk = a[j][k];
            a[i][k] = cs * ik - sn * jk;
            a[j][k] = sn * ik + cs * jk;
        }
    }
    for (int i = 0; i < 3; ++i) s[static_cast<size_t>(i)] = std::sqrt(std::fmax(a[i][i], 0.0));
    std::sort(s.begin(), s.end());
    return s;
}

/// Largest relative difference of the gel's principal spreads now from those
/// of its rest shape; NaN when a list holds a non-finite node.
inline double SizeChange(const Nodes& rest, const Nodes& now) {
    const std::array<double, 3> r = Spreads(rest), n = Spreads(now);
    double change = 0.0;
    for (size_t i = 0; i < 3; ++i) {
        if (!std::isfinite(r[i]) || !std::isfinite(n[i]) || r[i] <= 0.0) return NAN;
        change = std::fmax(change, std::fabs(n[i] - r[i]) / r[i]);
    }
    return change;
}

/// A scene's checks: each prints its measured value beside its tolerance,
/// and ok() is false once one failed. A value that is not a number fails.
class Report {
public:
    explicit Report(const char* scene, bool quiet = false) : scene_(scene), quiet_(quiet) {}

    /// Passes when value <= limit.
    bool atMost(const char* what, double value, double limit) {
        return record(what, value, value <= limit, "at most", limit);
    }
    /// Passes when value >= limit.
    bool atLeast(const char* what, double value, double limit) {
        return record(what, value, value >= limit, "at least", limit);
    }

    bool ok() const { return failed_ == 0; }
    int failed() const { return failed_; }
    int checked() const { return checked_; }

private:
    bool record(const char* what, double value, bool pass, const char* relation, double limit) {
        ++checked_;
        if (!pass) ++failed_;
        if (!quiet_)
            std::printf("  check %s: %s %.4g (%s %.4g) %s\n", scene_, what, value, relation, limit,
                        pass ? "ok" : "FAILED");
        return pass;
    }

    const char* scene_;
    bool quiet_;
    int failed_ = 0;
    int checked_ = 0;
};

}  // namespace checks

#endif  // ZELLOID_SCENES_SCENE_CHECKS_H
