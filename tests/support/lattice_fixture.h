// lattice_fixture.h - test gels laid out the way the gel form lays them out,
// without needing the form.
//
// MakeLatticeGel(spec) builds a ZObject from a set of filled cells of an
// ni x nj x nk lattice box:
// - a cell is named by its lowest corner (i, j, k), each from 1 to n - 1
//   (k = 1 for a flat box of nk = 1);
// - nodes are the lattice points that are a corner of a filled cell, numbered
//   from 1 with i fastest, then j, then k;
// - rest and current positions are centred on the origin and spaced by the
//   metric (z = 0 in a flat box), then turned by spec.rotation when given;
//   velocities are 0 and every node has the default matter;
// - topology records carry the cell-fill flag, the lattice coordinates and
//   the six neighbours (the adjacent lattice points that are nodes);
// - motion part 1 holds every node, part 2 the surface nodes (a corner of an
//   empty or missing cell; every node of a flat box) and part 3 the others;
//   collision part 1 holds the surface nodes;
// - every stored state 0..states holds the same records, and the foundation
//   is built unless spec.build is false.
#ifndef ZELLOID_TESTS_LATTICE_FIXTURE_H
#define ZELLOID_TESTS_LATTICE_FIXTURE_H

#include <memory>
#include <vector>

#include "base/zl_math.h"
#include "gel/zobject.h"

namespace zltest {

struct LatticeCell {
    int i, j, k;
};

struct LatticeSpec {
    int ni = 2, nj = 2, nk = 2;
    std::vector<LatticeCell> cells;  ///< filled cells by lowest corner
    float metric = 1.0f;
    int states = 0;                  ///< stored states 0..states
    int geln = 1;
    const ZMATRIX* rotation = nullptr;
    bool build = true;
};

/// Every cell of an ni x nj x nk box.
inline std::vector<LatticeCell> AllCells(int ni, int nj, int nk) {
    std::vector<LatticeCell> cells;
    for (int k = 1; k <= (nk > 1 ? nk - 1 : 1); ++k)
        for (int j = 1; j < nj; ++j)
            for (int i = 1; i < ni; ++i) cells.push_back({i, j, k});
    return cells;
}

/// Lattice geometry of a spec: point numbering and cell fill.
class LatticeLayout {
public:
    explicit LatticeLayout(const LatticeSpec& s) : spec_(s), node_(s.ni * s.nj * s.nk + 1, 0) {
        cellFilled_.assign(node_.size(), 0);
        for (const LatticeCell& c : s.cells) {
            cellFilled_[point(c.i, c.j, c.k)] = 1;
            const int dk = flat() ? 0 : 1;
            for (int a = 0; a <= 1; ++a)
                for (int b = 0; b <= 1; ++b)
                    for (int d = 0; d <= dk; ++d) used(c.i + a, c.j + b, c.k + d);
        }
        int n = 0;
        for (int k = 1; k <= s.nk; ++k)
            for (int j = 1; j <= s.nj; ++j)
                for (int i = 1; i <= s.ni; ++i)
                    if (node_[point(i, j, k)] != 0) {
                        node_[point(i, j, k)] = ++n;
                        coords_.push_back({i, j, k});
                    }
    }

    bool flat() const { return spec_.nk == 1; }
    int npts() const { return static_cast<int>(coords_.size()); }
    /// Node at lattice point (i, j, k), 0 when none or outside the box.
    int node(int i, int j, int k) const {
        if (i < 1 || j < 1 || k < 1 || i > spec_.ni || j > spec_.nj || k > spec_.nk) return 0;
        return node_[point(i, j, k)];
    }
    /// 1 when the cell with lowest corner (i, j, k) is filled.
    int filled(int i, int j, int k) const {
        if (i < 1 || j < 1 || k < 1 || i > spec_.ni || j > spec_.nj || k > spec_.nk) return 0;
        return cellFilled_[point(i, j, k)];
    }
    /// Lattice coordinates of node n (1-based).
    const LatticeCell& coords(int n) const { return coords_[n - 1]; }
    /// The unturned position of lattice point (i, j, k).
    ZVECTOR position(int i, int j, int k) const {
        const float m = spec_.metric;
        return ZVECTOR{(static_cast<float>(i) - 0.5f * static_cast<float>(spec_.ni + 1)) * m,
                       (static_cast<float>(j) - 0.5f * static_cast<float>(spec_.nj + 1)) * m,
                       flat() ? 0.0f : (static_cast<float>(k) - 0.5f * static_cast<float>(spec_.nk + 1)) * m};
    }
    /// True when node n is a corner of an empty or missing cell.
    bool surface(int n) const {
        if (flat()) return true;
        const LatticeCell& c = coords(n);
        for (int a = -1; a <= 0; ++a)
            for (int b = -1; b <= 0; ++b)
                for (int d = -1; d <= 0; ++d)
                    if (filled(c.i + a, c.j + b, c.k + d) == 0) return true;
        return false;
    }

private:
    int point(int i, int j, int k) const { return 1 + (i - 1) + spec_.ni * ((j - 1) + spec_.nj * (k - 1)); }
    void used(int i, int j, int k) { node_[point(i, j, k)] = -1; }

    LatticeSpec spec_;
    std::vector<int> node_;
    std::vector<int> cellFilled_;
    std::vector<LatticeCell> coords_;
};

/// A gel object laid out from spec (see the file comment).
inline std::unique_ptr<ZObject> MakeLatticeGel(const LatticeSpec& spec) {
    const LatticeLayout L(spec);
    const int n = L.npts();
    auto gel = std::make_unique<ZObject>(spec.states, n, spec.geln, 30, 0, 100);
    gel->metric = spec.metric;
    ZMATTER matter;
    ZSetDefaultMatter(&matter);
    for (int st = 0; st <= spec.states; ++st) {
        auto* top = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, st);
        auto* dyn = ZStateElements<ZDYNREC>(gel->mainSet, ZSK_DYN, st);
        auto* mat = ZStateElements<ZMATTER>(gel->mainSet, ZSK_MAT, st);
        top[0] = ZTOPREC{};
        dyn[0] = ZDYNREC{};
        mat[0] = ZMATTER{};
        for (int e = 1; e <= n; ++e) {
            const LatticeCell& c = L.coords(e);
            ZTOPREC t{};
            const uint32_t motion = 2u | (L.surface(e) ? 4u : 8u);
            const uint32_t collision = L.surface(e) ? 2u : 0u;
            t.motionMask = static_cast<int32_t>(motion);
            t.collisionMask = static_cast<int32_t>(collision);
            t.cellFilled = L.filled(c.i, c.j, c.k);
            t.i = c.i;
            t.j = c.j;
            t.k = c.k;
            t.nb[0] = L.node(c.i - 1, c.j, c.k);
            t.nb[1] = L.node(c.i + 1, c.j, c.k);
            t.nb[2] = L.node(c.i, c.j - 1, c.k);
            t.nb[3] = L.node(c.i, c.j + 1, c.k);
            t.nb[4] = L.node(c.i, c.j, c.k - 1);
            t.nb[5] = L.node(c.i, c.j, c.k + 1);
            top[e] = t;
            ZVECTOR p = L.position(c.i, c.j, c.k);
            if (spec.rotation != nullptr) ZVectorTimesMatrix(&p, const_cast<ZMATRIX*>(spec.rotation), &p);
            dyn[e] = ZDYNREC{};
            dyn[e].refPos = p;
            dyn[e].pos = p;
            mat[e] = matter;
            if (st == 0) {
                gel->motionMask[e] = motion;
                gel->collisionMask[e] = collision;
            }
        }
    }
    gel->motionMask[0] = 0;
    gel->collisionMask[0] = 0;
    if (spec.build) gel->buildFoundation();
    return gel;
}

}  // namespace zltest

#endif  // ZELLOID_TESTS_LATTICE_FIXTURE_H
