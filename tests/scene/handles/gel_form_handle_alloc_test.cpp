// The form's replacing calls under failing allocations: whichever allocation
// throws std::bad_alloc, reCreate keeps the form's box and cells, and
// createGel keeps the cells and what the last gel built left for the ties
// (the node numbering, surface classes, lattice positions and node count).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "failing_new.h"
#include "form/form.h"
#include "gel/zobject.h"
#include "zelloid.h"

namespace {

struct FormState {
    int sizes[4];
    std::vector<int> used;
    explicit FormState(const ZForm& f) : sizes{f.sizeI(), f.sizeJ(), f.sizeK(), f.pointCount()} {
        for (int p = 0; p <= f.pointCount(); ++p) used.push_back(f.usedAt(p));
    }
    bool operator==(const FormState& o) const {
        return std::equal(sizes, sizes + 4, o.sizes) && used == o.used;
    }
};

/// Everything a form shows of its cells and of the last gel it built.
struct Numbering {
    int lastNodes;
    std::vector<int> cells, nodes, surfaces;
    std::vector<float> positions;
    explicit Numbering(const ZForm& f) : lastNodes(f.lastNodeCount()) {
        for (int p = 0; p <= f.pointCount() + 1; ++p) {
            cells.push_back(f.cellAt(p));
            nodes.push_back(f.nodeAt(p));
            surfaces.push_back(f.surfaceAt(p));
            const ZVECTOR v = f.positionAt(p);
            positions.insert(positions.end(), {v.x, v.y, v.z});
        }
    }
    bool operator==(const Numbering& o) const {
        return lastNodes == o.lastNodes && cells == o.cells && nodes == o.nodes && surfaces == o.surfaces &&
               std::memcmp(positions.data(), o.positions.data(), positions.size() * sizeof(float)) == 0;
    }
};

/// Ties for points spread over the box's centred frame (half a cell apart).
std::vector<ZMVECTOR> Ties(CZLGelForm& form, const ZCUBE& cube) {
    std::vector<ZMVECTOR> ties;
    for (float x = -2.0f; x <= 2.0f; x += 0.5f)
        for (float y = -1.5f; y <= 1.5f; y += 0.5f) {
            ZMVECTOR mv{0, 0, 0.0f, 0.0f, 0.0f};
            form.createMAssoc(x * cube.metric, y * cube.metric, 0.25f * cube.metric, &mv);
            ties.push_back(mv);
        }
    return ties;
}

/// The ties completed for gel geln against the form's last numbering.
std::vector<int> Cast(CZLGelForm& form, std::vector<ZMVECTOR> ties, int geln) {
    std::vector<int> elements;
    for (ZMVECTOR& mv : ties) {
        form.castMAssoc(geln, &mv);
        elements.push_back(mv.element);
    }
    return elements;
}

TEST(GelFormAlloc, ReCreateKeepsTheFormsBoxAndCells) {
    ZCUBE cube = {4, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fillCube(2, 2, 2, 2, 2, 2);
    const FormState before(form);
    cube.ni = 6;
    const int threw = zltest::FailEachAllocation([&] { form.reCreate(); },
                                                 [&](int64_t k) { EXPECT_TRUE(FormState(form) == before) << k; });
    EXPECT_GT(threw, 5);
    EXPECT_EQ(form.sizeI(), 6);
}

// The form that built a gel of one block, then grew by another block and got
// a new metric: a new gel would number, classify and place its points anew.
TEST(GelFormAlloc, CreateGelKeepsTheLastGelsNumbering) {
    ZCUBE cube = {6, 5, 4, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fillCube(3, 2, 2, 3, 3, 3);
    delete form.createGel(5, 30, 0, 0, nullptr);
    form.fillCube(1, 1, 1, 3, 3, 2);
    cube.metric = 0.5f;
    const Numbering before(form);
    ASSERT_EQ(before.lastNodes, 27);
    const int threw = zltest::FailEachAllocation(
        [&] { delete form.createGel(5, 30, 0, 0, nullptr); },
        [&](int64_t k) { EXPECT_TRUE(Numbering(form) == before) << "allocation " << k; });
    EXPECT_GT(threw, 20);
    // The numbering the calls kept is not the one a built gel leaves.
    EXPECT_FALSE(Numbering(form) == before);
    EXPECT_GT(form.lastNodeCount(), 27);
}

TEST(GelFormAlloc, CreateGelThroughTheHandleKeepsTheTiesItCompletes) {
    ZCUBE cube = {7, 6, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    const std::vector<ZMVECTOR> ties = Ties(form, cube);
    delete form.createGel(5, 30, 0, 0, nullptr);
    const std::vector<int> before = Cast(form, ties, 5);
    form.fill();
    const int threw = zltest::FailEachAllocation(
        [&] { delete form.createGel(5, 30, 0, 0, nullptr); },
        [&](int64_t k) { EXPECT_EQ(Cast(form, ties, 5), before) << "allocation " << k; });
    EXPECT_GT(threw, 20);
    EXPECT_NE(Cast(form, ties, 5), before);
}

}  // namespace
