// The state-array set readers under failing allocations: whichever
// allocation throws std::bad_alloc, ZLoadStas, ZLoadASt and ZLoadSt leave the
// set as it came (its counts, record lists, records and element arrays) and
// nothing that they read stays allocated.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "failing_new.h"
#include "states/state_sets.h"

namespace {

constexpr int kKinds = ZST_I | ZST_F | ZST_DYN;

/// A set of three nodes: kinds i and f with states 0..1, dyn with states
/// 0..2, every state with elements and a frame of its own.
ZSTAS* SourceSet() {
    ZSTAS* s = CreateStas(3);
    CreateAst(s, ZST_I, 1);
    CreateAst(s, ZST_F, 1);
    CreateAst(s, ZST_DYN, 2);
    for (int k : {ZSK_I, ZSK_F, ZSK_DYN})
        for (int n = 0; n <= s->kind[k].count; ++n) {
            CreateSt(s, ZStateKindBit(k), n);
            s->kind[k].states[n].frame = 10 * k + n + 1;
            auto* words = static_cast<unsigned char*>(s->kind[k].states[n].elements);
            const int bytes = 4 * ZStateElementSize(k);
            for (int b = 0; b < bytes; ++b) words[b] = static_cast<unsigned char>(7 * b + k + n);
        }
    return s;
}

/// What a set shows: its counts, its record lists and every record.
struct Shape {
    int npts;
    std::vector<int> counts;
    std::vector<const void*> lists;
    std::vector<std::vector<int>> frames;
    std::vector<std::vector<const void*>> elements;
    explicit Shape(const ZSTAS* s) : npts(s->npts) {
        for (const ZSTKIND& kind : s->kind) {
            counts.push_back(kind.count);
            lists.push_back(kind.states);
            frames.emplace_back();
            elements.emplace_back();
            if (kind.states == nullptr) continue;
            for (int n = 0; n <= kind.count; ++n) {
                frames.back().push_back(kind.states[n].reserved);
                frames.back().push_back(kind.states[n].frame);
                elements.back().push_back(kind.states[n].elements);
            }
        }
    }
    bool operator==(const Shape& o) const {
        return npts == o.npts && counts == o.counts && lists == o.lists && frames == o.frames &&
               elements == o.elements;
    }
};

std::vector<unsigned char> Bytes(const std::function<void(FILE*)>& write) {
    FILE* f = std::tmpfile();
    write(f);
    std::vector<unsigned char> out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    if (!out.empty() && std::fread(out.data(), 1, out.size(), f) != out.size()) out.clear();
    std::fclose(f);
    return out;
}

/// A reader run with each of its allocations failing in turn over target,
/// from the bytes of source's part that it reads.
struct ReaderCase {
    const char* name;
    std::function<void(FILE*, ZSTAS*)> writeSource;
    std::function<void(ZSTAS*)> prepareTarget;  ///< the set as the host holds it
    std::function<int(FILE*, ZSTAS*)> read;
    std::function<void(FILE*, ZSTAS*)> writeRead;  ///< the part of the target that was read
    int minRuns;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }

class StateSetFileAlloc : public testing::TestWithParam<ReaderCase> {};

TEST_P(StateSetFileAlloc, AFailedReadLeavesTheSetAsItCame) {
    const ReaderCase& c = GetParam();
    ZSTAS* source = SourceSet();
    const std::vector<unsigned char> bytes = Bytes([&](FILE* f) { c.writeSource(f, source); });
    FILE* f = std::tmpfile();
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    ZSTAS* s = CreateStas(3);
    c.prepareTarget(s);
    const Shape before(s);
    const int threw = zltest::FailEachAllocation(
        [&] {
            std::rewind(f);
            if (c.read(f, s) != 1) ADD_FAILURE() << "the read was refused";
        },
        [&](int64_t k) { EXPECT_TRUE(Shape(s) == before) << "allocation " << k; });
    std::fclose(f);
    EXPECT_GE(threw, c.minRuns);
    EXPECT_EQ(Bytes([&](FILE* out) { c.writeRead(out, s); }), bytes);
    DestroyStas(s);
    DestroyStas(source);
}

/// The target's kinds: i and dyn absent with the source's counts, f present
/// with its two states empty but stamped.
void KindsToFill(ZSTAS* s) {
    s->kind[ZSK_I].count = 1;
    CreateAst(s, ZST_F, 1);
    s->kind[ZSK_F].states[0].frame = 91;
    s->kind[ZSK_F].states[1].frame = 92;
    s->kind[ZSK_DYN].count = 2;
}

/// The target's kinds all present, state 1 of each empty but stamped.
void StatesToFill(ZSTAS* s) {
    CreateAst(s, ZST_I, 1);
    CreateAst(s, ZST_F, 1);
    CreateAst(s, ZST_DYN, 2);
    for (int k : {ZSK_I, ZSK_F, ZSK_DYN}) {
        CreateSt(s, ZStateKindBit(k), 0);
        s->kind[k].states[1].frame = 80 + k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Readers, StateSetFileAlloc,
    testing::Values(
        ReaderCase{"ZLoadStas", [](FILE* f, ZSTAS* s) { ZWriteStas(f, s); }, [](ZSTAS*) {},
                   [](FILE* f, ZSTAS* s) { return ZLoadStas(f, s); },
                   [](FILE* f, ZSTAS* s) { ZWriteStas(f, s); }, 10},
        ReaderCase{"ZLoadASt", [](FILE* f, ZSTAS* s) { ZWriteASt(f, s, kKinds); }, KindsToFill,
                   [](FILE* f, ZSTAS* s) { return ZLoadASt(f, s, kKinds); },
                   [](FILE* f, ZSTAS* s) { ZWriteASt(f, s, kKinds); }, 7},
        ReaderCase{"ZLoadSt", [](FILE* f, ZSTAS* s) { ZWriteSt(f, s, kKinds, 1); }, StatesToFill,
                   [](FILE* f, ZSTAS* s) { return ZLoadSt(f, s, kKinds, 1); },
                   [](FILE* f, ZSTAS* s) { ZWriteSt(f, s, kKinds, 1); }, 3}),
    [](const testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

}  // namespace
