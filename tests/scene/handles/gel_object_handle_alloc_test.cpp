// The gel's and the form's replacing calls under failing allocations:
// whichever allocation throws std::bad_alloc, makePhysical keeps the gel's
// solver and record, the form's reCreate and createGel keep the form's box
// and cells, a gel read from a record and a state-array set read from a
// file leave nothing allocated, and the set is left as it came.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "failing_new.h"
#include "form/form.h"
#include "gel_group_fixture.h"
#include "states/state_sets.h"

namespace {

using zltest::Gel;

std::vector<unsigned char> Written(CZLGelObject& h) {
    FILE* f = std::tmpfile();
    h.write(f);
    std::vector<unsigned char> out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    std::fclose(f);
    return out;
}

TEST(GelObjectAlloc, MakePhysicalKeepsTheSolverTheGelHad) {
    for (bool physical : {true, false}) {
        std::unique_ptr<CZLGelObject> h(zltest::NewGroupGel(1, 3, physical));
        ZObject* gel = Gel(h.get());
        const ZAState* solver = gel->solver;
        const std::vector<unsigned char> bytes = Written(*h);
        const std::vector<ZVECTOR> pos = zltest::CurrentPositions(*gel);
        testing::internal::CaptureStderr();
        const int threw = zltest::FailEachAllocation([&] { h->makePhysical(0); },
                                                     [&](int64_t k) {
                                                         EXPECT_EQ(gel->solver, solver) << "allocation " << k;
                                                         EXPECT_EQ(Written(*h), bytes) << k;
                                                         EXPECT_TRUE(zltest::SameBits(
                                                             zltest::CurrentPositions(*gel), pos))
                                                             << k;
                                                     });
        testing::internal::GetCapturedStderr();
        EXPECT_GT(threw, 50) << physical;
        EXPECT_NE(gel->solver, nullptr);
    }
}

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

TEST(GelFormAlloc, ReCreateAndCreateGelKeepTheFormsBoxAndCells) {
    ZCUBE cube = {4, 3, 3, 1.0f, 1.0f, 1.0f, 1.0f};
    CZLGelForm form(&cube);
    form.fillCube(2, 2, 2, 2, 2, 2);
    // createGel: the host's handle owns the new gel; a failed build leaves none.
    int threw = zltest::FailEachAllocation(
        [&] { delete form.createGel(5, 30, 0, 0, nullptr); }, [&](int64_t) {});
    EXPECT_GT(threw, 20);
    // reCreate for a larger box: the old arrays stay until the new are made.
    ZForm direct(&cube);
    direct.fillCube(2, 2, 2, 2, 2, 2);
    const FormState before(direct);
    cube.ni = 6;
    threw = zltest::FailEachAllocation([&] { direct.reCreate(); },
                                       [&](int64_t k) { EXPECT_TRUE(FormState(direct) == before) << k; });
    EXPECT_GT(threw, 5);
    EXPECT_EQ(direct.sizeI(), 6);
}

TEST(GelObjectAlloc, ReadingARecordLeavesNothingAllocated) {
    std::unique_ptr<CZLGelObject> h(zltest::NewGroupGel(2, 3, true));
    const std::vector<unsigned char> bytes = Written(*h);
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    const int threw = zltest::FailEachAllocation(
        [&] {
            std::rewind(f);
            CZLGelObject read(f);
        },
        [&](int64_t) {});
    std::fclose(f);
    EXPECT_GT(threw, 20);
}

TEST(StateSetFileAlloc, ZLoadStasLeavesTheSetAsItCame) {
    std::unique_ptr<CZLGelObject> h(zltest::NewGroupGel(2, 3, true));
    FILE* f = std::tmpfile();
    ZWriteStas(f, Gel(h.get())->mainSet);
    ZSTAS* s = CreateStas(0);
    const int threw = zltest::FailEachAllocation(
        [&] {
            std::rewind(f);
            if (ZLoadStas(f, s) == 1) return;
            ADD_FAILURE() << "the set was refused";
        },
        [&](int64_t k) {
            EXPECT_EQ(s->npts, 0) << k;
            for (const ZSTKIND& kind : s->kind) {
                EXPECT_EQ(kind.states, nullptr) << k;
                EXPECT_EQ(kind.count, 0) << k;
            }
        });
    std::fclose(f);
    EXPECT_GT(threw, 3);
    EXPECT_EQ(s->npts, 27);
    DestroyStas(s);
}

}  // namespace
