// Tests of the state-array sets in memory: creating kinds and states, the
// checks and their messages, shifting, resizing and freeing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "states/state_sets.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Names indexed by kind, in kind order, for building expected messages. Kind m's CreateAst message
// uses "mtx" instead.
const char* const kWords[kStateKindCount] = {"i", "f", "v", "m", "top", "dyn", "mat"};

// A set owned by the test.
struct Set {
    // Owns one set for a test's scope, so DestroyStas runs even when an ASSERT returns early.
    explicit Set(int npts) : s(CreateStas(npts)) {}
    ~Set() { DestroyStas(s); }
    ZSTAS* s;
};

// Gives kind k states 0..count, each with elements and frame 10 + n.
void FillKind(ZSTAS* s, int k, int count) {
    // Uses CreateAst then CreateSt for each n from 0 to count, so every state has its own zeroed
    // element array, and frames 10, 11, … tell the records apart.
    CreateAst(s, ZStateKindBit(k), count);
    for (int n = 0; n <= count; ++n) {
        CreateSt(s, ZStateKindBit(k), n);
        s->kind[k].states[n].frame = 10 + n;
    }
}

// A snapshot of one record. Elements are kept as an address so tests check that arrays move
// between records, not just their contents.
struct Rec {
    int reserved;
    int frame;
    const void* elements;
};

// Collects count + 1 records, states 0 through count.
std::vector<Rec> Records(const ZSTAS* s, int k) {
    std::vector<Rec> out;
    for (int n = 0; n <= s->kind[k].count; ++n) {
        const ZSTREC& r = s->kind[k].states[n];
        out.push_back({r.reserved, r.frame, r.elements});
    }
    return out;
}

void ExpectRecords(const ZSTAS* s, int k, const std::vector<Rec>& expected) {
    ASSERT_NE(s->kind[k].states, nullptr);
    const std::vector<Rec> got = Records(s, k);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t n = 0; n < got.size(); ++n) {
        EXPECT_EQ(got[n].reserved, expected[n].reserved) << "record " << n;
        EXPECT_EQ(got[n].frame, expected[n].frame) << "record " << n;
        EXPECT_EQ(got[n].elements, expected[n].elements) << "record " << n;
    }
}

// Element arrays in the order the set frees them.
std::vector<const void*> gFreed;
void RecordFree(const void* elements) { gFreed.push_back(elements); }

// Clears gFreed and installs RecordFree for its lifetime, then restores the previous observer.
// Frees before construction are not recorded.
struct FreeRecorder {
    FreeRecorder() {
        gFreed.clear();
        previous = ZSetStateFreeObserver(RecordFree);
    }
    ~FreeRecorder() { ZSetStateFreeObserver(previous); }
    ZStateFreeObserver previous;
};

// A negative npts yields no set at all.
TEST(StateSet, CreateStasGivesEveryKindAbsent) {
    Set set(5);
    ASSERT_NE(set.s, nullptr);
    EXPECT_EQ(set.s->npts, 5);
    for (const ZSTKIND& kind : set.s->kind) {
        EXPECT_EQ(kind.count, 0);
        EXPECT_EQ(kind.states, nullptr);
    }
    EXPECT_EQ(CreateStas(-1), nullptr);
}

// Element sizes are bytes per node, indexed by kind. Any index outside 0..kStateKindCount-1 gives
// 0.
TEST(StateSet, KindTableGivesBitsAndElementSizes) {
    const int bits[kStateKindCount] = {ZST_I, ZST_F, ZST_V, ZST_M, ZST_TOP, ZST_DYN, ZST_MAT};
    const int sizes[kStateKindCount] = {4, 4, 12, 36, 76, 288, 48};
    for (int k = 0; k < kStateKindCount; ++k) {
        EXPECT_EQ(ZStateKindBit(k), bits[k]);
        EXPECT_EQ(ZStateElementSize(k), sizes[k]);
    }
    EXPECT_EQ(ZStateElementSize(-1), 0);
    EXPECT_EQ(ZStateElementSize(kStateKindCount), 0);
}

// Count 3 gives 4 zeroed records per named kind. A second CreateAst on a present kind prints one
// line and keeps both the list and its count.
TEST(StateSet, CreateAstGivesEmptyStatesAndRefusesAPresentKind) {
    Set set(4);
    CaptureStderr();
    CreateAst(set.s, ZST_TOP | ZST_DYN | ZST_MAT, 3);
    EXPECT_EQ(GetCapturedStderr(), "");
    for (int k = 0; k < kStateKindCount; ++k) {
        const bool present = k == ZSK_TOP || k == ZSK_DYN || k == ZSK_MAT;
        EXPECT_EQ(set.s->kind[k].states != nullptr, present) << kWords[k];
        if (present) ExpectRecords(set.s, k, {{0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}, {0, 0, nullptr}});
    }
    const ZSTREC* before = set.s->kind[ZSK_DYN].states;
    CaptureStderr();
    CreateAst(set.s, ZST_DYN, 5);
    EXPECT_EQ(GetCapturedStderr(), "CreateAst: bad astdyn\n");
    EXPECT_EQ(set.s->kind[ZSK_DYN].states, before);
    EXPECT_EQ(set.s->kind[ZSK_DYN].count, 3);
}

// A null set, a negative count, and bits that name no kind are all ignored silently.
TEST(StateSet, CreateAstDoesNothingForNullSetNegativeCountOrForeignBits) {
    Set set(4);
    CaptureStderr();
    CreateAst(nullptr, kStateAllKinds, 2);
    CreateAst(set.s, kStateAllKinds, -1);
    CreateAst(set.s, 0x1 | 0x100 | 0x200, 2);
    EXPECT_EQ(GetCapturedStderr(), "");
    for (const ZSTKIND& kind : set.s->kind) EXPECT_EQ(kind.states, nullptr);
}

class StateSetKind : public testing::TestWithParam<int> {};

TEST_P(StateSetKind, CreateAstMessageNamesTheKind) {
    const int k = GetParam();
    Set set(2);
    CreateAst(set.s, ZStateKindBit(k), 1);
    CaptureStderr();
    CreateAst(set.s, ZStateKindBit(k), 1);
    const std::string word = k == ZSK_M ? "mtx" : kWords[k];
    EXPECT_EQ(GetCapturedStderr(), "CreateAst: bad ast" + word + "\n");
}

// The checks go in this order: absent kind, then n outside 0..count (4 and -1 with count 3), then
// a state that already has elements. A created state holds (3 + 1) × size zero bytes, and other
// states stay empty.
TEST_P(StateSetKind, CreateStChecksInOrderAndZeroFills) {
    const int k = GetParam();
    const int bit = ZStateKindBit(k);
    const std::string w = kWords[k];
    Set set(3);
    struct Step {
        int n;
        std::string message;
    };
    CaptureStderr();
    CreateSt(set.s, bit, 0);
    EXPECT_EQ(GetCapturedStderr(), "CreateSt: bad ast" + w + "\n");
    CreateAst(set.s, bit, 3);
    const Step steps[] = {{4, "CreateSt: bad nst" + w + "\n"}, {-1, "CreateSt: bad nst" + w + "\n"},
                          {3, ""}, {3, "CreateSt: bad st" + w + "\n"}};
    for (const Step& step : steps) {
        CaptureStderr();
        CreateSt(set.s, bit, step.n);
        EXPECT_EQ(GetCapturedStderr(), step.message) << "state " << step.n;
    }
    const auto* bytes = ZStateElements<unsigned char>(set.s, k, 3);
    ASSERT_NE(bytes, nullptr);
    const int size = 4 * ZStateElementSize(k);  // npts + 1 = 4 elements
    for (int b = 0; b < size; ++b) ASSERT_EQ(bytes[b], 0) << "byte " << b;
    EXPECT_EQ(ZStateElements<unsigned char>(set.s, k, 2), nullptr);
}

// n = 3 past count 2 is reported, while -1 is a silent no-op. Only state 1's array is freed, and
// the record keeps its place with elements and frame cleared.
TEST_P(StateSetKind, DestroyStFreesAndClearsTheRecord) {
    const int k = GetParam();
    const int bit = ZStateKindBit(k);
    const std::string w = kWords[k];
    Set set(3);
    CaptureStderr();
    DestroySt(set.s, bit, 0);
    EXPECT_EQ(GetCapturedStderr(), "DestroySt: bad ast" + w + "\n");
    FillKind(set.s, k, 2);
    const void* e1 = set.s->kind[k].states[1].elements;
    FreeRecorder freed;
    CaptureStderr();
    DestroySt(set.s, bit, 3);
    EXPECT_EQ(GetCapturedStderr(), "DestroySt: bad nst" + w + "\n");
    CaptureStderr();
    DestroySt(set.s, bit, -1);
    DestroySt(set.s, bit, 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(gFreed, std::vector<const void*>{e1});
    EXPECT_EQ(Records(set.s, k)[1].elements, nullptr);
    EXPECT_EQ(Records(set.s, k)[1].frame, 0);
}

// An absent kind fails before the range check. With count 2, n = 3 is out of range for both
// shifts.
TEST_P(StateSetKind, ShiftMessagesNameTheKind) {
    const int k = GetParam();
    const std::string w = kWords[k];
    Set set(1);
    CaptureStderr();
    LShiftAst(set.s, ZStateKindBit(k), 2);
    RShiftAst(set.s, ZStateKindBit(k), 1);
    EXPECT_EQ(GetCapturedStderr(), "LShiftAst: bad ast" + w + "\nRShiftAst: bad ast" + w + "\n");
    FillKind(set.s, k, 2);
    CaptureStderr();
    LShiftAst(set.s, ZStateKindBit(k), 3);
    RShiftAst(set.s, ZStateKindBit(k), 3);
    EXPECT_EQ(GetCapturedStderr(), "LShiftAst: bad nst" + w + "\nRShiftAst: bad nst" + w + "\n");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, StateSetKind, testing::Range(0, kStateKindCount),
                         [](const testing::TestParamInfo<int>& info) { return std::string(kWords[info.param]); });

// With old records [r0, r1, r2, r3], n = 1 changes nothing and n = 2 gives [r0, r2, r3, {0, 0,
// r1's elements}]. State n - 1 is dropped, the rest move down, and its array is reused by the last
// record, so count stays 3 and nothing is freed.
TEST(StateSet, LShiftRemovesStateNMinusOneAndParksItsElementsLast) {
    Set set(2);
    for (int k = 0; k < kStateKindCount; ++k) FillKind(set.s, k, 3);
    CaptureStderr();
    LShiftAst(set.s, kStateAllKinds, 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    for (int k = 0; k < kStateKindCount; ++k) {
        const std::vector<Rec> old = Records(set.s, k);
        LShiftAst(set.s, ZStateKindBit(k), 1);
        ExpectRecords(set.s, k, old);
        LShiftAst(set.s, ZStateKindBit(k), 2);
        ExpectRecords(set.s, k, {old[0], old[2], old[3], {0, 0, old[1].elements}});
        EXPECT_EQ(set.s->kind[k].count, 3);
    }
}

// n = 1 turns [r0, r1, r2, r3] into [r0, {0, 0, r3's elements}, r1, r2]. n = -1 is a silent no-op.
// n = count only clears the last record's reserved and frame, keeping its array.
TEST(StateSet, RShiftOpensStateNWithTheLastStatesElements) {
    Set set(2);
    for (int k = 0; k < kStateKindCount; ++k) FillKind(set.s, k, 3);
    for (int k = 0; k < kStateKindCount; ++k) {
        const std::vector<Rec> old = Records(set.s, k);
        RShiftAst(set.s, ZStateKindBit(k), 1);
        ExpectRecords(set.s, k, {old[0], {0, 0, old[3].elements}, old[1], old[2]});
        const std::vector<Rec> shifted = Records(set.s, k);
        CaptureStderr();
        RShiftAst(set.s, ZStateKindBit(k), -1);
        EXPECT_EQ(GetCapturedStderr(), "");
        ExpectRecords(set.s, k, shifted);
        RShiftAst(set.s, ZStateKindBit(k), 3);
        ExpectRecords(set.s, k, {shifted[0], shifted[1], shifted[2], {0, 0, shifted[3].elements}});
    }
}

// Which kind a multi-kind operation reports first when both top and dyn fail.
struct OrderCase {
    const char* name;
    void (*call)(ZSTAS*);
    const char* message;
};

class StateSetKindOrder : public testing::TestWithParam<OrderCase> {};

// With top and dyn both absent, the shifts report dyn, while CreateSt, DestroySt and ZLoadSt
// report top. The operations walk the kinds in different orders.
TEST_P(StateSetKindOrder, FirstFailingKindFollowsTheOperationsOrder) {
    Set set(1);
    CaptureStderr();
    GetParam().call(set.s);
    EXPECT_EQ(GetCapturedStderr(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    TopAndDynAbsent, StateSetKindOrder,
    testing::Values(OrderCase{"LShift", [](ZSTAS* s) { LShiftAst(s, ZST_TOP | ZST_DYN, 2); }, "LShiftAst: bad astdyn\n"},
                    OrderCase{"RShift", [](ZSTAS* s) { RShiftAst(s, ZST_TOP | ZST_DYN, 0); }, "RShiftAst: bad astdyn\n"},
                    OrderCase{"CreateSt", [](ZSTAS* s) { CreateSt(s, ZST_TOP | ZST_DYN, 0); }, "CreateSt: bad asttop\n"},
                    OrderCase{"DestroySt", [](ZSTAS* s) { DestroySt(s, ZST_TOP | ZST_DYN, 0); },
                              "DestroySt: bad asttop\n"},
                    OrderCase{"ZLoadSt", [](ZSTAS* s) { ZLoadSt(nullptr, s, ZST_TOP | ZST_DYN, 0); },
                              "ZLoadSt: bad asttop\n"}),
    [](const testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

// i is created before v fails. The failure stops the call, so i keeps its states and mat is never
// reached.
TEST(StateSet, AFailingKindStopsTheOperationAndKeepsEarlierKinds) {
    Set set(1);
    CreateAst(set.s, ZST_V, 0);
    CaptureStderr();
    CreateAst(set.s, ZST_I | ZST_V | ZST_MAT, 2);
    EXPECT_EQ(GetCapturedStderr(), "CreateAst: bad astv\n");
    EXPECT_EQ(set.s->kind[ZSK_I].count, 2);
    EXPECT_NE(set.s->kind[ZSK_I].states, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_V].count, 0);
    EXPECT_EQ(set.s->kind[ZSK_MAT].states, nullptr);
}

// Shrinking from count 3 to 1 frees state 3, then state 2. States 0 and 1 keep their frames and
// arrays.
TEST(StateSet, ReallocDownFreesFromTheTopAndKeepsTheRest) {
    Set set(2);
    FillKind(set.s, ZSK_DYN, 3);
    const std::vector<Rec> old = Records(set.s, ZSK_DYN);
    FreeRecorder freed;
    CaptureStderr();
    ReallocAst(set.s, ZST_DYN, 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(gFreed, (std::vector<const void*>{old[3].elements, old[2].elements}));
    EXPECT_EQ(set.s->kind[ZSK_DYN].count, 1);
    ExpectRecords(set.s, ZSK_DYN, {old[0], old[1]});
}

// Growing keeps existing records and appends zeroed ones without freeing anything.
TEST(StateSet, ReallocUpAddsEmptyStates) {
    Set set(2);
    FillKind(set.s, ZSK_V, 1);
    const std::vector<Rec> old = Records(set.s, ZSK_V);
    FreeRecorder freed;
    ReallocAst(set.s, ZST_V, 3);
    EXPECT_TRUE(gFreed.empty());
    ExpectRecords(set.s, ZSK_V, {old[0], old[1], {0, 0, nullptr}, {0, 0, nullptr}});
}

// An absent kind among the bits stays absent with count 0, while present i still grows to 4 with
// its arrays in place. A count of -1 is ignored silently.
TEST(StateSet, ReallocLeavesAbsentKindsAndNegativeCountsAlone) {
    Set set(2);
    FillKind(set.s, ZSK_I, 2);
    const std::vector<Rec> old = Records(set.s, ZSK_I);
    CaptureStderr();
    ReallocAst(set.s, ZST_F | ZST_I, 4);
    ReallocAst(set.s, ZST_I, -1);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(set.s->kind[ZSK_F].states, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_F].count, 0);
    ASSERT_EQ(set.s->kind[ZSK_I].count, 4);
    EXPECT_EQ(Records(set.s, ZSK_I)[2].elements, old[2].elements);
}

// Frees states 0, 1 and 2 in that order, then leaves the kind absent with count 0. Other kinds
// stay untouched.
TEST(StateSet, DestroyAstFreesEveryStateAndLeavesTheKindAbsent) {
    Set set(2);
    FillKind(set.s, ZSK_MAT, 2);
    FillKind(set.s, ZSK_TOP, 0);
    const std::vector<Rec> old = Records(set.s, ZSK_MAT);
    FreeRecorder freed;
    DestroyAst(set.s, ZST_MAT);
    EXPECT_EQ(gFreed, (std::vector<const void*>{old[0].elements, old[1].elements, old[2].elements}));
    EXPECT_EQ(set.s->kind[ZSK_MAT].states, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_MAT].count, 0);
    EXPECT_NE(set.s->kind[ZSK_TOP].states, nullptr);
}

struct NullCase {
    const char* name;
    void (*call)();
    const char* message;
};

class StateSetNullSet : public testing::TestWithParam<NullCase> {};

// Some operations print "bad stas" for a null set, and others return silently. The readers return
// 0 either way.
TEST_P(StateSetNullSet, ReportsOrIgnoresANullSet) {
    CaptureStderr();
    GetParam().call();
    EXPECT_EQ(GetCapturedStderr(), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Operations, StateSetNullSet,
    testing::Values(NullCase{"ReallocAst", [] { ReallocAst(nullptr, kStateAllKinds, 1); }, "ReallocAst: bad stas\n"},
                    NullCase{"DestroyAst", [] { DestroyAst(nullptr, kStateAllKinds); }, "DestroyAst: bad stas\n"},
                    NullCase{"LShiftAst", [] { LShiftAst(nullptr, kStateAllKinds, 2); }, "LShiftAst: bad stas\n"},
                    NullCase{"RShiftAst", [] { RShiftAst(nullptr, kStateAllKinds, 1); }, "RShiftAst: bad stas\n"},
                    NullCase{"ZWriteASt", [] { ZWriteASt(nullptr, nullptr, kStateAllKinds); }, "ZWriteASt: bad stas\n"},
                    NullCase{"DestroySt", [] { DestroySt(nullptr, kStateAllKinds, 0); }, "DestroySt: bad stas\n"},
                    NullCase{"ZWriteSt", [] { ZWriteSt(nullptr, nullptr, kStateAllKinds, 0); }, "ZWriteSt: bad stas\n"},
                    NullCase{"ZLoadSt", [] { EXPECT_EQ(ZLoadSt(nullptr, nullptr, kStateAllKinds, 0), 0); },
                             "ZLoadSt: bad stas\n"},
                    NullCase{"ZLoadStas", [] { EXPECT_EQ(ZLoadStas(nullptr, nullptr), 0); }, "ZLoadStas: bad stas\n"},
                    NullCase{"CreateAst", [] { CreateAst(nullptr, kStateAllKinds, 1); }, ""},
                    NullCase{"CreateSt", [] { CreateSt(nullptr, kStateAllKinds, 0); }, ""},
                    NullCase{"ZLoadASt", [] { EXPECT_EQ(ZLoadASt(nullptr, nullptr, kStateAllKinds), 0); }, ""},
                    NullCase{"DestroyStas", [] { DestroyStas(nullptr); }, ""},
                    NullCase{"ZWriteStas", [] { ZWriteStas(nullptr, nullptr); }, ""}),
    [](const testing::TestParamInfo<NullCase>& info) { return std::string(info.param.name); });

}  // namespace
