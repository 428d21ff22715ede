// The gel's replacing calls under failing allocations: whichever allocation
// throws std::bad_alloc, makePhysical keeps the gel's solver and record, and
// a gel read from a record leaves nothing allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "failing_new.h"
#include "gel_group_fixture.h"

namespace {

using zltest::Gel;

// Writes the handle's record to a temporary file, takes its length from ftell, rewinds and reads
// it back; a short read gives an empty vector, so two calls compare equal only when both records
// were fully read and match byte for byte.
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
    // Runs once for a gel that starts physical and once for one that does not.
    for (bool physical : {true, false}) {
        std::unique_ptr<CZLGelObject> h(zltest::NewGroupGel(1, 3, physical));
        ZObject* gel = Gel(h.get());
        // The solver pointer, record bytes and node positions are taken before any allocation
        // fails; the per-failure checks compare against them.
        const ZAState* solver = gel->solver;
        const std::vector<unsigned char> bytes = Written(*h);
        const std::vector<ZVECTOR> pos = zltest::CurrentPositions(*gel);
        // Anything printed while allocations fail is captured and thrown away at the
        // GetCapturedStderr call below.
        testing::internal::CaptureStderr();
        const int threw = zltest::FailEachAllocation([&] { h->makePhysical(0); },
                                                     [&](int64_t k) {
                                                         // k is the allocation that was made to fail, named
                                                         // in each failing message.
                                                         EXPECT_EQ(gel->solver, solver) << "allocation " << k;
                                                         EXPECT_EQ(Written(*h), bytes) << k;
                                                         EXPECT_TRUE(zltest::SameBits(
                                                             zltest::CurrentPositions(*gel), pos))
                                                             << k;
                                                     });
        testing::internal::GetCapturedStderr();
        // More than 50 failing allocations shows that makePhysical was interrupted at many points,
        // not at one or two.
        EXPECT_GT(threw, 50) << physical;
        // Whether or not the gel started physical, it ends with a solver.
        EXPECT_NE(gel->solver, nullptr);
    }
}

TEST(GelObjectAlloc, ReadingARecordLeavesNothingAllocated) {
    std::unique_ptr<CZLGelObject> h(zltest::NewGroupGel(2, 3, true));
    const std::vector<unsigned char> bytes = Written(*h);
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    const int threw = zltest::FailEachAllocation(
        [&] {
            // Each attempt must read the record from its start, so the rewind is inside the
            // attempt.
            std::rewind(f);
            // Built and destroyed within one attempt, so anything still allocated after a failed
            // read was left by the constructor.
            CZLGelObject read(f);
        },
        [&](int64_t) {});
    std::fclose(f);
    // At least 21 allocations inside the read were made to fail.
    EXPECT_GT(threw, 20);
}

}  // namespace
