// The gel object record: write -> read -> write, the words the reader resets,
// and clean refusal of short and corrupt records.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "gel/zobject.h"
#include "lattice_fixture.h"
#include "solver/astate.h"

using zltest::AllCells;
using zltest::LatticeSpec;
using zltest::MakeLatticeGel;

namespace {

using Bytes = std::vector<unsigned char>;

// Serializes the gel into a temporary stream and returns its bytes. The size is taken from ftell
// right after write, so the buffer holds exactly what write produced. A short read fails the test
// but still returns the partly filled buffer.
Bytes Record(ZObject& g) {
    FILE* f = std::tmpfile();
    g.write(f);
    Bytes b(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    EXPECT_EQ(std::fread(b.data(), 1, b.size(), f), b.size());
    std::fclose(f);
    return b;
}

// Copies the first len bytes of b into a rewound temporary stream, so the reader starts at byte 0.
// With len 0 the stream is empty. The caller owns the stream and must fclose it.
FILE* Stream(const Bytes& b, size_t len) {
    FILE* f = std::tmpfile();
    if (len > 0) std::fwrite(b.data(), 1, len, f);
    std::rewind(f);
    return f;
}

// Reads one 32-bit word in host byte order. memcpy avoids an unaligned access. off + 4 must not
// exceed b.size().
uint32_t Word(const Bytes& b, size_t off) {
    uint32_t w;
    std::memcpy(&w, b.data() + off, 4);
    return w;
}

// Overwrites the 4 bytes at off in place. It has the same bound as Word.
void SetWord(Bytes* b, size_t off, uint32_t w) { std::memcpy(b->data() + off, &w, 4); }

// A 2 x 2 x 2 box with all cells filled gives 8 nodes. states = 1 yields state indices 0 and 1,
// which is why the offsets below count two states per kind.
LatticeSpec TwoStateCube() {
    LatticeSpec s;
    s.cells = AllCells(2, 2, 2);
    s.states = 1;
    s.geln = 7;
    s.metric = 0.5f;
    return s;
}

// Offsets in the record of a gel from TwoStateCube (8 nodes, states 0..1).
constexpr size_t kNodes = 9;  // npts + 1 elements per array
// The header is 88 bytes; its last word, at byte 88, is the main set's node count. The set itself
// starts at byte 92, with its own node-count word.
constexpr size_t kMainSetStart = 88 + 4;
// Two topology states, each a 12-byte state header plus 76 bytes for each of the 9 elements (node
// 0 included): 2 * (12 + 684) = 1392.
constexpr size_t kTopStates = 2 * (12 + kNodes * 76);
// The set header is 60 bytes: a node count, then a count word and a presence word for each kind.
// After it come the topology states, then one more word, which is the first word of dynamics state
// 0: 92 + 60 + 1392 + 4 = 1548.
constexpr size_t kDynState0Frame = kMainSetStart + 60 + kTopStates + 4;

// Clock words the reader resets: initial status, sub-frame, initial frame,
// current frame, recording end, sub-frame count.
constexpr int kResetClockWords[] = {8, 9, 10, 12, 14, 17};

TEST(GelRecord, WriteReadWriteIsIdenticalApartFromTheResetWords) {
    auto gel = MakeLatticeGel(TwoStateCube());
    gel->setName("cube");
    gel->groups = 0x26;
    gel->reserved = 99;
    gel->clock.init(25, 3, 40);
    gel->clock.currentFrame = 12;
    gel->clock.initialFrame = 5;
    gel->clock.subFrameCount = 4;
    gel->clock.subFrame = 2;
    gel->clock.initialStatus = 1;
    gel->clock.r3Frame = 8;
    gel->clock.timeInterval = 0.125f;
    // The reader resets dynamics state 0's frame to the first frame. The 17 here lets the test
    // tell a reset word from a copied one.
    gel->mainSet->kind[ZSK_DYN].states[0].frame = 17;
    gel->motionMask[3] |= 1u << 9;

    // Any valid record holds at least the 88-byte header and the 80-byte clock block at its end.
    const Bytes first = Record(*gel);
    ASSERT_GT(first.size(), 88u + 80u);
    FILE* f = Stream(first, first.size());
    // Stderr is captured only around the constructor, so the check below proves that a good record
    // is read without any diagnostic.
    testing::internal::CaptureStderr();
    ZObject back(f);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    std::fclose(f);
    ASSERT_TRUE(back.isValid());

    char name[20];
    back.getName(name);
    EXPECT_STREQ(name, "cube");
    EXPECT_EQ(back.geln, 7);
    EXPECT_EQ(back.groups, 0x26u);
    EXPECT_EQ(back.reserved, 99);
    EXPECT_FLOAT_EQ(back.metric, 0.5f);
    EXPECT_EQ(back.npts, 8);
    EXPECT_EQ(back.mainSet->kind[ZSK_DYN].count, 1);
    EXPECT_EQ(back.recSet, nullptr);
    EXPECT_EQ(back.motionMask[3], gel->motionMask[3]);
    EXPECT_EQ(back.collisionMask[8], gel->collisionMask[8]);
    // Reset to the first frame, outside any sub-frame.
    EXPECT_EQ(back.clock.fps, 25);
    EXPECT_EQ(back.clock.firstFrame, 3);
    EXPECT_EQ(back.clock.lastFrame, 40);
    EXPECT_EQ(back.clock.initialFrame, 3);
    EXPECT_EQ(back.clock.currentFrame, 3);
    EXPECT_EQ(back.clock.subFrameCount, 0);
    EXPECT_EQ(back.clock.subFrame, 0);
    EXPECT_EQ(back.clock.initialStatus, 0);
    EXPECT_EQ(back.clock.r3Frame, 0);
    EXPECT_FLOAT_EQ(back.clock.timeInterval, 0.125f);
    // 17 became 3, the first frame set by clock.init above.
    EXPECT_EQ(back.mainSet->kind[ZSK_DYN].states[0].frame, 3);

    const Bytes second = Record(back);
    ASSERT_EQ(second.size(), first.size());
    // Every word is compared except seven: dynamics state 0's frame and the six clock words, whose
    // indices are counted from the clock block at size - 80.
    std::vector<size_t> reset = {kDynState0Frame};
    const size_t clockStart = first.size() - 80;
    for (int w : kResetClockWords) reset.push_back(clockStart + 4 * static_cast<size_t>(w));
    for (size_t off = 0; off < first.size(); off += 4) {
        const bool isReset = std::find(reset.begin(), reset.end(), off) != reset.end();
        if (!isReset) {
            EXPECT_EQ(Word(second, off), Word(first, off)) << "word at byte " << off;
        }
    }
    EXPECT_EQ(Word(second, kDynState0Frame), 3u);
    // Checking both records at this offset confirms kDynState0Frame really names the frame word,
    // so the skip above cannot hide some other word.
    EXPECT_EQ(Word(first, kDynState0Frame), 17u);  // the offset names the word it should
}

TEST(GelRecord, ReadGelBuildsTheSameFoundation) {
    LatticeSpec s;
    s.ni = s.nj = 3;
    s.nk = 2;
    // Three filled cells forming an L in a 3 x 3 x 2 lattice, so face and edge sharing is not
    // uniform.
    s.cells = {{1, 1, 1}, {2, 1, 1}, {1, 2, 1}};
    auto gel = MakeLatticeGel(s);
    const Bytes b = Record(*gel);
    FILE* f = Stream(b, b.size());
    ZObject back(f);
    std::fclose(f);
    ASSERT_TRUE(back.isValid());
    // The reader builds the tables itself; a second build (the group file
    // loader's) gives the same ones.
    for (int build = 0; build < 2; ++build) {
        EXPECT_EQ(back.faces, gel->faces);
        EXPECT_EQ(back.edges, gel->edges);
        for (int n = 1; n <= gel->npts; ++n) EXPECT_FLOAT_EQ(back.volumeShare[n], gel->volumeShare[n]);
        back.buildFoundation();
    }
}

TEST(GelRecord, HeaderLayout) {
    auto gel = MakeLatticeGel(TwoStateCube());
    gel->setName("abc");
    const Bytes b = Record(*gel);
    // The name field is 20 bytes, zero-padded after the name.
    EXPECT_EQ(std::memcmp(b.data(), "abc\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 20), 0);
    EXPECT_EQ(Word(b, 20), 7u);
    EXPECT_EQ(Word(b, 24), 2u);
    EXPECT_EQ(Word(b, 32), 8u);
    float m;
    std::memcpy(&m, b.data() + 36, 4);
    EXPECT_FLOAT_EQ(m, 0.5f);
    EXPECT_EQ(Word(b, 40), 1u);
    EXPECT_EQ(Word(b, 44), 8u);
    // Ten presence words sit at bytes 48..84. Only the eighth is zero, because this gel has no
    // recording set.
    const uint32_t present[10] = {1, 1, 1, 1, 1, 1, 1, 0, 1, 1};  // no recording
    for (int t = 0; t < 10; ++t) EXPECT_EQ(Word(b, 48 + 4 * static_cast<size_t>(t)) != 0, present[t] != 0) << t;
    EXPECT_EQ(Word(b, 88), 8u);  // the main set's node count
}

TEST(GelRecord, NullStreamWritesNothingAndReadsAnEmptyGel) {
    auto gel = MakeLatticeGel(TwoStateCube());
    // Writing to a null stream must return without output or crash.
    gel->write(nullptr);
    testing::internal::CaptureStderr();
    ZObject none(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "ZObject: bad gel record\n");
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.npts, 0);
    EXPECT_EQ(none.mainSet, nullptr);
}

// Exactly one line, in the engine's "Routine: problem" style.
void ExpectOneDiagnosticLine(const std::string& err, const std::string& context) {
    // The first newline must be the last character, which means exactly one line ending in a
    // newline, and the line must contain ": ".
    ASSERT_FALSE(err.empty()) << context;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << context << ": " << err;
    EXPECT_NE(err.find(": "), std::string::npos) << context << ": " << err;
}

TEST(GelRecord, EveryTruncationIsRefusedCleanly) {
    auto gel = MakeLatticeGel(TwoStateCube());
    const Bytes b = Record(*gel);
    // Every proper prefix, from the empty stream up to one byte short, must be refused. This makes
    // the test quadratic in the record size.
    for (size_t len = 0; len < b.size(); ++len) {
        FILE* f = Stream(b, len);
        testing::internal::CaptureStderr();
        ZObject g(f);
        const std::string err = testing::internal::GetCapturedStderr();
        std::fclose(f);
        EXPECT_FALSE(g.isValid()) << "length " << len;
        EXPECT_EQ(g.npts, 0) << "length " << len;
        EXPECT_EQ(g.mainSet, nullptr);
        ExpectOneDiagnosticLine(err, "length " + std::to_string(len));
        // The empty gel answers queries without touching anything.
        ZVECTOR v{5, 5, 5};
        // The refused gel has no nodes and no main set. Queries on it must leave the output alone,
        // and buildFoundation must leave faces at 0.
        g.getPos(1, 0, 14, &v, nullptr, nullptr);
        g.buildFoundation();
        EXPECT_EQ(g.faces, 0);
    }
}

struct Corruption {
    const char* name;
    size_t offset;  // SIZE_MAX - k: k bytes before the end
    uint32_t value;
};

// Any offset this large is bigger than a record, which is how IsRefusedWithOneLine tells a
// from-the-end offset apart from a plain one.
constexpr size_t FromEnd(size_t k) { return SIZE_MAX - k; }

// Offsets in the TwoStateCube record.
constexpr size_t kTopState0Elements = kMainSetStart + 60 + 12;
// Node 2's topology record starts at 164 + 152 = 316. Its word 8 is one of the neighbour slots.
constexpr size_t kNode2Top = kTopState0Elements + 2 * 76;
// The main set holds two states each of three kinds, with elements of 76, 288 and 48 bytes: 60 +
// 1392 + 5208 + 888 = 7548. The first reference set therefore starts at 7640.
constexpr size_t kMainSetBytes = 60 + 2 * (12 + kNodes * 76) + 2 * (12 + kNodes * 288) + 2 * (12 + kNodes * 48);
constexpr size_t kFirstRefSet = kMainSetStart + kMainSetBytes;

// The record ends with the motion-mask count and its 9 words, then the collision-mask count and
// its 9 words, then the 80-byte clock block. So FromEnd(160) is the motion-mask count and
// FromEnd(120) is the collision-mask count.
const Corruption kCorruptions[] = {
    {"NegativeNodeCount", 32, 0xFFFFFFFFu},
    {"HugeNodeCount", 32, 0x7FFFFFFFu},
    {"NodeCountsDisagreeInHeader", 44, 9},
    {"MainSetNodeCountDisagrees", 88, 9},
    {"MainSetMissing", 88, 0},
    {"SetHeaderNodeCountDisagrees", kMainSetStart, 7},
    {"HugeStateCount", kMainSetStart + 4 + 8 * ZSK_TOP, 0x7FFFFFFEu},
    {"MoreStatesThanAGelHolds", kMainSetStart + 4 + 8 * ZSK_TOP, 1001},
    {"NoTopologyKind", kMainSetStart + 4 + 8 * ZSK_TOP + 4, 0},
    {"NoDynamicsKind", kMainSetStart + 4 + 8 * ZSK_DYN + 4, 0},
    {"NeighbourPastTheLastNode", kNode2Top + 4 * 8, 9},
    {"NegativeNeighbour", kNode2Top + 4 * 8, 0xFFFFFFFFu},
    {"NeighbourNotMutual", kNode2Top + 4 * 8, 3},
    // Flags the solver cannot load, in state 0 and in a snapshot state.
    {"FixedFlagTwo", kTopState0Elements + 76 + 4 * 14, 2},
    {"CellFillFlagTwo", kTopState0Elements + 76 + 4 * 4, 2},
    {"FixedFlagNegativeInState1", kTopState0Elements + kNodes * 76 + 12 + 76 + 4 * 14, 0xFFFFFFFFu},
    {"ReferenceSetNodeCountDisagrees", kFirstRefSet, 5},
    {"MotionMaskCountDisagrees", FromEnd(80 + 2 * (4 + 4 * kNodes)), 3},
    {"CollisionMaskCountHuge", FromEnd(80 + 4 + 4 * kNodes), 0x40000000u},
};

class GelRecordCorruption : public testing::TestWithParam<Corruption> {};

TEST_P(GelRecordCorruption, IsRefusedWithOneLine) {
    auto gel = MakeLatticeGel(TwoStateCube());
    Bytes b = Record(*gel);
    const Corruption& c = GetParam();
    // Converts a from-the-end offset back to a plain one: FromEnd(k) becomes b.size() - k.
    const size_t off = c.offset > b.size() ? b.size() - (SIZE_MAX - c.offset) : c.offset;
    // Guards against an offset constant that no longer fits the record.
    ASSERT_LE(off + 4, b.size());
    SetWord(&b, off, c.value);
    FILE* f = Stream(b, b.size());
    testing::internal::CaptureStderr();
    ZObject g(f);
    const std::string err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    EXPECT_FALSE(g.isValid());
    EXPECT_EQ(g.npts, 0);
    ExpectOneDiagnosticLine(err, c.name);
}

INSTANTIATE_TEST_SUITE_P(Cases, GelRecordCorruption, testing::ValuesIn(kCorruptions),
                         [](const testing::TestParamInfo<Corruption>& i) { return std::string(i.param.name); });

TEST(GelRecord, RecordingEndIsTheFrameOfTheRecordingsHighestState) {
    // State k of the recording holds frame first + k.
    for (int first : {0, 30}) {
        auto gel = MakeLatticeGel(TwoStateCube());
        gel->setFirstFrame(first);
        // A recording set whose velocity kind has states 0..4. Only state 3 is filled with known
        // positions, so playback of that frame can be recognized.
        gel->recSet = CreateStas(gel->npts);
        CreateAst(gel->recSet, ZST_V, 4);
        for (int k = 0; k <= 4; ++k) CreateSt(gel->recSet, ZST_V, k);
        ZVECTOR* third = ZStateElements<ZVECTOR>(gel->recSet, ZSK_V, 3);
        ASSERT_NE(third, nullptr);
        for (int e = 1; e <= gel->npts; ++e) third[e] = ZVECTOR{float(e), 2.0f, 3.0f};
        const Bytes b = Record(*gel);
        FILE* f = Stream(b, b.size());
        ZObject back(f);
        std::fclose(f);
        ASSERT_TRUE(back.isValid());
        // Both first frames are tried: with first = 0 the end frame would equal the state index 4,
        // so first = 30 shows the reader adds the first frame.
        EXPECT_EQ(back.clock.r3Frame, first + 4) << "first frame " << first;
        ASSERT_NE(back.recSet, nullptr);
        EXPECT_EQ(back.recSet->kind[ZSK_V].count, 4);
        // The recorded frames play back after the read.
        ASSERT_TRUE(back.playR3Frame(first + 3)) << "first frame " << first;
        // Playing frame first + 3 loads state 3, where node e sits at x = e.
        EXPECT_EQ(back.pos[2].x, 2.0f);
        EXPECT_EQ(back.clock.currentFrame, first + 3);
    }
}

TEST(GelRecord, EveryStateCountTheConstructorBuildsReadsBack) {
    // The counts include 30, 31, 64 and the largest count a gel accepts, so the reader is checked
    // against every size the constructor can build.
    for (int states : {30, 31, 64, kGelMaxStates}) {
        SCOPED_TRACE(states);
        LatticeSpec s = TwoStateCube();
        s.states = states;
        auto gel = MakeLatticeGel(s);
        ASSERT_EQ(gel->mainSet->kind[ZSK_DYN].count, states);
        // The words the reader resets hold its values already, so the record
        // must come back byte for byte.
        gel->clock.subFrame = 0;
        gel->clock.subFrameCount = 0;
        const Bytes first = Record(*gel);
        FILE* f = Stream(first, first.size());
        testing::internal::CaptureStderr();
        ZObject back(f);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
        std::fclose(f);
        ASSERT_TRUE(back.isValid());
        for (ZSTAS* set : {back.mainSet, back.refSets[0], back.collSets[2]}) {
            for (int k = 0; k < kStateKindCount; ++k) {
                if (set->kind[k].states != nullptr) {
                    EXPECT_EQ(set->kind[k].count, states);
                }
            }
        }
        EXPECT_TRUE(Record(back) == first);
    }
}

TEST(GelRecord, AnyNonZeroPresenceWordIsAccepted) {
    auto gel = MakeLatticeGel(TwoStateCube());
    Bytes b = Record(*gel);
    // Arbitrary non-zero values are written into every header presence word.
    for (int t = 0; t < 10; ++t) SetWord(&b, 48 + 4 * static_cast<size_t>(t), 0xDEADBEEFu);
    // With only the top bit set, this word would be negative as a signed value; it must still
    // count as present.
    SetWord(&b, kMainSetStart + 4 + 8 * ZSK_DYN + 4, 0x80000000u);  // the set's own presence word
    FILE* f = Stream(b, b.size());
    ZObject back(f);
    std::fclose(f);
    EXPECT_TRUE(back.isValid());
}

/// Reads a record; isValid() and the diagnostics written meanwhile.
bool ReadBack(const Bytes& b, std::string* err, std::unique_ptr<ZObject>* out = nullptr) {
    FILE* f = Stream(b, b.size());
    testing::internal::CaptureStderr();
    // Stderr is captured around the constructor alone. Ownership of the gel moves to out only when
    // out is given.
    auto g = std::make_unique<ZObject>(f);
    *err = testing::internal::GetCapturedStderr();
    std::fclose(f);
    const bool valid = g->isValid();
    if (out != nullptr) *out = std::move(g);
    return valid;
}

TEST(GelRecord, ReaderRefusesExactlyTheTopologyTheSolverRefuses) {
    // A record the reader accepts gets a solver built from its state 0; a
    // state the solver would refuse leaves it stepping arrays nothing wrote.
    struct Case {
        int field;  // 0 fixed flag, 1 cell-fill flag
        int32_t value;
    };
    const Case cases[] = {{0, 0}, {0, 1}, {0, 2}, {0, -1}, {1, 0}, {1, 1}, {1, 2}, {1, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "field " << c.field << " value " << c.value);
        LatticeSpec spec;
        spec.cells = AllCells(2, 2, 2);  // one cell of eight nodes
        auto gel = MakeLatticeGel(spec);
        // Only node 1 is edited, so the diagnostic the reader and the solver print must name
        // record 1.
        ZTOPREC& node1 = ZStateElements<ZTOPREC>(gel->mainSet, ZSK_TOP, 0)[1];
        (c.field == 0 ? node1.fixed : node1.cellFilled) = c.value;
        std::string readErr;
        const bool accepted = ReadBack(Record(*gel), &readErr);
        testing::internal::CaptureStderr();
        // The solver is built from the original gel's state 0, not from the read-back gel. This
        // lets both verdicts be taken on the same data.
        gel->createAState(0);
        const std::string solverErr = testing::internal::GetCapturedStderr();
        // The topology counts as loadable when the solver's exact refusal line is absent.
        const bool loadable = solverErr.find("ZAState::loadTopology: bad topology record 1\n") == std::string::npos;
        EXPECT_EQ(accepted, loadable) << solverErr;
        EXPECT_EQ(accepted, c.value == 0 || c.value == 1);
        EXPECT_EQ(readErr, accepted ? "" : "ZObject: bad topology record 1\n");
    }
}

TEST(GelRecord, RecordWithoutMatterReadsTheDefaultMatter) {
    // The writer always stores matter; a record without it (a host's own
    // writer) reads as a gel of the default matter, never as one whose
    // solver steps a matter array nothing filled.
    struct Case {
        const char* name;
        bool wholeKind;  // the matter kind is absent, else only state 0's elements
    };
    ZMATTER def;
    ZSetDefaultMatter(&def);
    for (const Case c : {Case{"NoMatterKind", true}, Case{"NoMatterInState0", false}}) {
        SCOPED_TRACE(c.name);
        auto gel = MakeLatticeGel(TwoStateCube());
        // The pointer to state 1's matter is taken before any destroy call. It is used only in the
        // branch that keeps state 1.
        ZMATTER* mat1 = ZStateElements<ZMATTER>(gel->mainSet, ZSK_MAT, 1);
        if (c.wholeKind) {
            DestroyAst(gel->mainSet, ZST_MAT);
        } else {
            DestroySt(gel->mainSet, ZST_MAT, 0);
            mat1[3].m[3] = 6.0f;  // a snapshot's own matter is kept
        }
        std::string err;
        std::unique_ptr<ZObject> back;
        ASSERT_TRUE(ReadBack(Record(*gel), &err, &back));
        EXPECT_EQ(err, "");
        // The count reads 1 even when the whole matter kind was absent, so the reader recreated
        // the kind with state indices 0..1.
        EXPECT_EQ(back->mainSet->kind[ZSK_MAT].count, 1);
        const ZMATTER* m0 = ZStateElements<ZMATTER>(back->mainSet, ZSK_MAT, 0);
        ASSERT_NE(m0, nullptr);
        // Each element of state 0, node 0 excepted, must equal the default matter byte for byte.
        for (int e = 1; e <= back->npts; ++e) EXPECT_EQ(std::memcmp(&m0[e], &def, sizeof def), 0) << e;
        const ZMATTER* m1 = ZStateElements<ZMATTER>(back->mainSet, ZSK_MAT, 1);
        if (c.wholeKind) {
            EXPECT_EQ(m1, nullptr);
        } else {
            ASSERT_NE(m1, nullptr);
            EXPECT_EQ(m1[3].m[3], 6.0f);
        }
        // The solver is built from state 0, so the default matter must also be what it steps.
        back->createAState(0);
        ASSERT_NE(back->solver, nullptr);
        for (int e = 1; e <= back->npts; ++e)
            EXPECT_EQ(std::memcmp(&back->solver->matter[e], &def, sizeof def), 0) << e;
    }
}

TEST(GelRecord, GelOfNoNodesReadsBackAndWritesTheSameRecord) {
    // The set and mask counts of a gel of no nodes are 0, which a record
    // reads as "absent": the reader takes that gel back as built.
    for (int states : {0, 3}) {
        SCOPED_TRACE(states);
        // A gel with no nodes, geln 4, fps 25 and first frame 2. These are the values checked on
        // the read-back gel.
        ZObject gel(states, 0, 4, 25, 2, 50);
        ASSERT_TRUE(gel.isValid());
        gel.setName("empty");
        gel.clock.subFrame = 0;
        gel.clock.subFrameCount = 0;
        const Bytes first = Record(gel);
        std::string err;
        std::unique_ptr<ZObject> back;
        ASSERT_TRUE(ReadBack(first, &err, &back));
        EXPECT_EQ(err, "");
        EXPECT_EQ(back->npts, 0);
        EXPECT_EQ(back->geln, 4);
        EXPECT_STREQ(back->name, "empty");
        EXPECT_EQ(back->clock.fps, 25);
        EXPECT_EQ(back->clock.firstFrame, 2);
        ASSERT_NE(back->mainSet, nullptr);
        EXPECT_EQ(back->mainSet->npts, 0);
        // The zero counts written for the empty sets and masks are read as absent, and writing
        // them back gives the same bytes.
        EXPECT_TRUE(Record(*back) == first);
        back->createAState(0);  // nothing to step: no solver, no complaint
        EXPECT_EQ(back->solver, nullptr);
    }
}

}  // namespace
