// Tests of the state-array set file format: exact layout, byte-identical
// round trips, and refusal of truncated, oversized and inconsistent files.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/le_stream.h"
#include "os_pipe.h"
#include "states/state_sets.h"

namespace {

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using Bytes = std::vector<unsigned char>;

struct Set {
    explicit Set(int npts) : s(CreateStas(npts)) {}
    ~Set() { DestroyStas(s); }
    ZSTAS* s;
};

// Builds a file image word by word.
struct Image {
    Bytes bytes;
    // Appends v as four bytes, least significant first, so 0x02010000 becomes 00 00 01 02; it
    // returns the image so calls can chain.
    Image& w(uint32_t v) {
        for (int b = 0; b < 4; ++b) bytes.push_back(static_cast<unsigned char>(v >> (8 * b)));
        return *this;
    }
    Image& words(uint32_t v, int count) {
        for (int i = 0; i < count; ++i) w(v);
        return *this;
    }
};

// A header with every kind absent but the given (count, presence) pairs.
Image Header(int npts, std::vector<std::pair<int, std::pair<int32_t, uint32_t>>> kinds) {
    // Kinds not listed get count 0 and presence 0. The header is npts, then one (count, presence)
    // pair per kind in kind order: 4 + 8 × 7 = 60 bytes, the size the layout test checks against
    // kStasHeaderBytes.
    int32_t counts[kStateKindCount] = {};
    uint32_t presence[kStateKindCount] = {};
    for (const auto& kind : kinds) {
        counts[kind.first] = kind.second.first;
        presence[kind.first] = kind.second.second;
    }
    Image image;
    image.w(static_cast<uint32_t>(npts));
    for (int k = 0; k < kStateKindCount; ++k) image.w(static_cast<uint32_t>(counts[k])).w(presence[k]);
    return image;
}

// Rewinds after writing so the reader starts at byte 0. Empty input skips fwrite and gives an
// empty stream.
FILE* OpenBytes(const Bytes& bytes) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return nullptr;
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::rewind(f);
    return f;
}

// Rewinds first because writers leave the position at the end of what they wrote.
Bytes ReadAll(FILE* f) {
    Bytes out;
    std::rewind(f);
    int c;
    while ((c = std::fgetc(f)) != EOF) out.push_back(static_cast<unsigned char>(c));
    return out;
}

template <typename Write>
Bytes Written(Write write) {
    FILE* f = std::tmpfile();
    if (f == nullptr) return {};
    write(f);
    Bytes out = ReadAll(f);
    std::fclose(f);
    return out;
}

Bytes WrittenSet(ZSTAS* s) {
    return Written([s](FILE* f) { ZWriteStas(f, s); });
}

// position is ftell after the load, so tests can see how far the reader got; it stays 0 when a
// file is refused before any read.
struct LoadResult {
    int result;
    std::string message;
    long position;
};

// Only the load runs under stderr capture. A result of -1 marks a failed tmpfile, which is
// distinct from the reader's own 0 and 1.
LoadResult Load(const Bytes& bytes, ZSTAS* s) {
    FILE* f = OpenBytes(bytes);
    if (f == nullptr) return {-1, "tmpfile failed", 0};
    CaptureStderr();
    const int result = ZLoadStas(f, s);
    LoadResult out{result, GetCapturedStderr(), std::ftell(f)};
    std::fclose(f);
    return out;
}

void ExpectEveryKindAbsent(const ZSTAS* s) {
    for (int k = 0; k < kStateKindCount; ++k) {
        EXPECT_EQ(s->kind[k].states, nullptr) << "kind " << k;
        EXPECT_EQ(s->kind[k].count, 0) << "kind " << k;
    }
}

// Fills state n of kind k with words derived from k, n and their position.
void FillState(ZSTAS* s, int k, int n) {
    // Writes (npts + 1) × size / 4 words, one element per node plus one. For kind f (index 1),
    // state 1 and npts 1 that is 2 words: 0x02010000 and 0x02010001, as the layout test expects.
    CreateSt(s, ZStateKindBit(k), n);
    auto* words = ZStateElements<uint32_t>(s, k, n);
    const int count = (s->npts + 1) * ZStateElementSize(k) / 4;
    for (int i = 0; i < count; ++i) words[i] = 0x01000000u * (k + 1) + 0x10000u * n + static_cast<uint32_t>(i);
}

// Every kind, several states, some with elements and some without.
void BuildFullSet(ZSTAS* s) {
    // count = k % 3 + 1 gives 1 to 3 states above state 0. Frames are 100k + n, and only states
    // with n + k even get elements, so both flag values occur in every kind.
    for (int k = 0; k < kStateKindCount; ++k) {
        const int count = k % 3 + 1;
        CreateAst(s, ZStateKindBit(k), count);
        for (int n = 0; n <= count; ++n) {
            s->kind[k].states[n].frame = 100 * k + n;
            if ((n + k) % 2 == 0) FillState(s, k, n);
        }
    }
}

// After the 60-byte header, each present kind in kind order writes each state as reserved, frame,
// then a flag word of 1 if it has elements, followed by those elements. Kind f writes (0, 7, 0)
// and (0, -2, 1, two words); mat with count 0 writes one empty record (0, 0, 0).
TEST(StateSetFile, LayoutIsFieldByFieldWithFlagWordsOfOne) {
    Set set(1);
    CreateAst(set.s, ZST_F, 1);
    CreateAst(set.s, ZST_MAT, 0);
    FillState(set.s, ZSK_F, 1);
    set.s->kind[ZSK_F].states[0].frame = 7;
    set.s->kind[ZSK_F].states[1].frame = -2;
    const Bytes expected = Header(1, {{ZSK_F, {1, 1}}, {ZSK_MAT, {0, 1}}})
                               .w(0).w(7).w(0)
                               .w(0).w(static_cast<uint32_t>(-2)).w(1).w(0x02010000u).w(0x02010001u)
                               .w(0).w(0).w(0)
                               .bytes;
    EXPECT_EQ(WrittenSet(set.s), expected);
    EXPECT_EQ(kStasHeaderBytes, 60);
}

// The target starts with npts 0; a successful load takes npts from the file and consumes exactly
// the whole image.
TEST(StateSetFile, FullSetRoundTripsByteForByte) {
    Set set(3);
    BuildFullSet(set.s);
    const Bytes first = WrittenSet(set.s);
    Set back(0);
    const LoadResult r = Load(first, back.s);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.position, static_cast<long>(first.size()));
    EXPECT_EQ(back.s->npts, 3);
    for (int k = 0; k < kStateKindCount; ++k) {
        ASSERT_EQ(back.s->kind[k].count, set.s->kind[k].count);
        for (int n = 0; n <= set.s->kind[k].count; ++n) {
            EXPECT_EQ(back.s->kind[k].states[n].frame, set.s->kind[k].states[n].frame);
            const auto* want = ZStateElements<unsigned char>(set.s, k, n);
            const auto* got = ZStateElements<unsigned char>(back.s, k, n);
            ASSERT_EQ(got == nullptr, want == nullptr) << "kind " << k << " state " << n;
            if (want != nullptr) {
                EXPECT_EQ(std::memcmp(got, want, 4 * ZStateElementSize(k)), 0);
            }
        }
    }
    EXPECT_EQ(WrittenSet(back.s), first);
}

// CreateSt zero-fills elements. Dyn is 288 bytes per node, and npts 2 means 3 nodes: 3 × 288 / 4 =
// 216 words, written as 3 × 72.
TEST(StateSetFile, NewStatesWriteZeroElements) {
    Set set(2);
    CreateAst(set.s, ZST_DYN, 0);
    CreateSt(set.s, ZST_DYN, 0);
    const Bytes bytes = WrittenSet(set.s);
    const Bytes expected = Header(2, {{ZSK_DYN, {0, 1}}}).w(0).w(0).w(1).words(0, 3 * 72).bytes;
    EXPECT_EQ(bytes, expected);
}

// A count of 0 still means one record, state 0, which must come back present with no elements and
// frame 0.
TEST(StateSetFile, KindOfCountZeroWithOneEmptyStateReadsBack) {
    Set set(4);
    CreateAst(set.s, ZST_V, 0);
    const Bytes bytes = WrittenSet(set.s);
    Set back(0);
    ASSERT_EQ(Load(bytes, back.s).result, 1);
    ASSERT_NE(back.s->kind[ZSK_V].states, nullptr);
    EXPECT_EQ(back.s->kind[ZSK_V].count, 0);
    EXPECT_EQ(back.s->kind[ZSK_V].states[0].elements, nullptr);
    EXPECT_EQ(back.s->kind[ZSK_V].states[0].frame, 0);
    EXPECT_EQ(WrittenSet(back.s), bytes);
}

struct PresentCase {
    int kinds;
    const char* message;
};

class StateSetFilePresentKind : public testing::TestWithParam<PresentCase> {};

// The reader refuses before reading anything: position 0. The message names the first present kind
// in i, f, v, m, top, dyn, mat order, so f|mat names f and m|v names v.
TEST_P(StateSetFilePresentKind, LoadIntoASetWithAPresentKindReadsNothing) {
    Set source(1);
    CreateAst(source.s, ZST_I, 0);
    const Bytes bytes = WrittenSet(source.s);
    Set set(1);
    CreateAst(set.s, GetParam().kinds, 0);
    const LoadResult r = Load(bytes, set.s);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, GetParam().message);
    EXPECT_EQ(r.position, 0);
}

INSTANTIATE_TEST_SUITE_P(FirstPresentKindIsNamed, StateSetFilePresentKind,
                         testing::Values(PresentCase{ZST_I, "ZLoadStas: bad asti\n"},
                                         PresentCase{ZST_F | ZST_MAT, "ZLoadStas: bad astf\n"},
                                         PresentCase{ZST_M | ZST_V, "ZLoadStas: bad astv\n"},
                                         PresentCase{ZST_M, "ZLoadStas: bad astm\n"},
                                         PresentCase{ZST_DYN | ZST_TOP, "ZLoadStas: bad asttop\n"},
                                         PresentCase{ZST_DYN | ZST_MAT, "ZLoadStas: bad astdyn\n"},
                                         PresentCase{ZST_MAT, "ZLoadStas: bad astmat\n"}));

// Every cut from 0 bytes to one byte short is refused with the same single line. npts stays 9 and
// all kinds stay absent, so nothing partial survives a failed load.
TEST(StateSetFile, EveryTruncationIsRefusedWithOneLineAndAnEmptySet) {
    Set source(1);
    CreateAst(source.s, ZST_I | ZST_TOP, 1);
    FillState(source.s, ZSK_I, 1);
    FillState(source.s, ZSK_TOP, 0);
    const Bytes full = WrittenSet(source.s);
    for (size_t cut = 0; cut < full.size(); ++cut) {
        Set set(9);
        const LoadResult r = Load(Bytes(full.begin(), full.begin() + cut), set.s);
        EXPECT_EQ(r.result, 0) << "cut " << cut;
        EXPECT_EQ(r.message, "ZLoadStas: short file\n") << "cut " << cut;
        EXPECT_EQ(set.s->npts, 9) << "cut " << cut;
        ExpectEveryKindAbsent(set.s);
    }
}

struct BadCase {
    const char* name;
    Bytes bytes;
    const char* message;
};

class StateSetFileBad : public testing::TestWithParam<BadCase> {};

// Refused files leave npts 5 and every kind absent, including kinds read before the failure.
TEST_P(StateSetFileBad, IsRefusedWithoutAllocatingOrChangingTheSet) {
    Set set(5);
    const LoadResult r = Load(GetParam().bytes, set.s);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.message, GetParam().message);
    EXPECT_EQ(set.s->npts, 5);
    ExpectEveryKindAbsent(set.s);
}

// A count of 100000 passes the plausibility check but fails against the bytes left ("short file"),
// while 0x7FFFFFFF and the cap itself are "bad count" even with no body. MoreStatesThanTheStream
// needs 2 + 4 records of 3 words, 18 in all, and gets 15. In the last case kind i reads fully (2
// words, 5 and 6), but mat needs 2 × 48 / 4 = 24 words and gets 12.
INSTANTIATE_TEST_SUITE_P(
    Files, StateSetFileBad,
    testing::Values(
        BadCase{"HugeCount", Header(1, {{ZSK_DYN, {0x7FFFFFFF, 1}}}).w(0).w(0).w(0).bytes, "ZLoadStas: bad count\n"},
        BadCase{"CountBeyondTheStream", Header(1, {{ZSK_DYN, {100000, 1}}}).w(0).w(0).w(0).bytes,
                "ZLoadStas: short file\n"},
        BadCase{"CountAboveTheCap", Header(1, {{ZSK_I, {static_cast<int32_t>(zl::kMaxLoadElements), 1}}}).bytes,
                "ZLoadStas: bad count\n"},
        BadCase{"HugeNpts", Header(0x7FFFFFF0, {}).bytes, "ZLoadStas: bad npts\n"},
        BadCase{"NegativeNpts", Header(-2, {{ZSK_I, {0, 1}}}).w(0).w(0).w(0).bytes, "ZLoadStas: bad npts\n"},
        BadCase{"NptsBeyondTheStream", Header(1000000, {{ZSK_DYN, {0, 1}}}).w(0).w(0).w(1).words(0, 72).bytes,
                "ZLoadStas: short file\n"},
        BadCase{"MoreStatesThanTheStream", Header(1, {{ZSK_V, {1, 1}}, {ZSK_M, {3, 1}}}).words(0, 3 * 5).bytes,
                "ZLoadStas: short file\n"},
        BadCase{"ElementsMissingInALaterKind",
                Header(1, {{ZSK_I, {0, 1}}, {ZSK_MAT, {0, 1}}}).w(0).w(1).w(1).w(5).w(6).w(0).w(2).w(1).words(0, 12)
                    .bytes,
                "ZLoadStas: short file\n"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

// Kind v has count -3 and is flagged present, yet it stays absent with count 0 and reads no bytes.
// Kind i reads 0, 4, 1, 11, 12 (npts 1 gives 2 words), and the position lands at the end.
TEST(StateSetFile, NegativeCountLeavesTheKindAbsentAndReadsNothingForIt) {
    const Bytes bytes = Header(1, {{ZSK_I, {0, 1}}, {ZSK_V, {-3, 1}}}).w(0).w(4).w(1).w(11).w(12).bytes;
    Set set(0);
    const LoadResult r = Load(bytes, set.s);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.position, static_cast<long>(bytes.size()));
    EXPECT_EQ(set.s->kind[ZSK_V].states, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_V].count, 0);
    const auto* i = ZStateElements<int32_t>(set.s, ZSK_I, 0);
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_I].states[0].frame, 4);
    EXPECT_EQ(i[0], 11);
    EXPECT_EQ(i[1], 12);
}

// Both the presence word 0xDEADBEEF and the flag 0x80000000 count as present. With npts 0 the one
// element word is 0x3F800000, which is 1.0f. Writing back normalises both to 1.
TEST(StateSetFile, AnyNonZeroFlagWordMeansPresent) {
    const Bytes bytes = Header(0, {{ZSK_F, {1, 0xDEADBEEFu}}}).w(0).w(3).w(0x80000000u).w(0x3F800000u).w(0).w(9).w(0)
                            .bytes;
    Set set(0);
    ASSERT_EQ(Load(bytes, set.s).result, 1);
    const auto* f0 = ZStateElements<float>(set.s, ZSK_F, 0);
    ASSERT_NE(f0, nullptr);
    EXPECT_EQ(f0[0], 1.0f);
    EXPECT_EQ(set.s->kind[ZSK_F].states[1].elements, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_F].states[1].frame, 9);
    const Bytes again = Header(0, {{ZSK_F, {1, 1}}}).w(0).w(3).w(1).w(0x3F800000u).w(0).w(9).w(0).bytes;
    EXPECT_EQ(WrittenSet(set.s), again);
}

// A pipe holding bytes, read end returned as a stream that cannot tell its length.
FILE* PipeOf(const Bytes& bytes) {
    int fds[2];
    if (OpenPipe(fds) != 0) return nullptr;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fds[1], bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    close(fds[1]);
    return fdopen(fds[0], "rb");
}

// With no length known (remaining() is -1), a valid file still loads byte for byte. A huge count
// is still refused by the cap alone, and the kinds stay absent.
TEST(StateSetFile, PipeLoadsAValidFileAndCapsCounts) {
    Set source(2);
    BuildFullSet(source.s);
    const Bytes good = WrittenSet(source.s);
    ASSERT_LT(good.size(), 16000u);  // fits a pipe's buffer
    FILE* f = PipeOf(good);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(zl::LeReader(f).remaining(), -1);
    Set set(0);
    CaptureStderr();
    EXPECT_EQ(ZLoadStas(f, set.s), 1);
    EXPECT_EQ(GetCapturedStderr(), "");
    std::fclose(f);
    EXPECT_EQ(WrittenSet(set.s), good);

    f = PipeOf(Header(1, {{ZSK_TOP, {0x7FFFFFFF, 1}}}).w(0).w(0).w(0).bytes);
    ASSERT_NE(f, nullptr);
    Set refused(1);
    CaptureStderr();
    EXPECT_EQ(ZLoadStas(f, refused.s), 0);
    EXPECT_EQ(GetCapturedStderr(), "ZLoadStas: bad count\n");
    std::fclose(f);
    ExpectEveryKindAbsent(refused.s);
}

// ZWriteASt over all kinds is the whole image minus its header, and one kind equals its states
// written one by one. States -1 and 99 lie outside 0..count and write nothing.
TEST(StateSetFile, SingleKindsAndStatesWriteTheirPartOfTheSet) {
    Set set(1);
    BuildFullSet(set.s);
    const Bytes whole = WrittenSet(set.s);
    const Bytes kinds = Written([&](FILE* f) { ZWriteASt(f, set.s, kStateAllKinds); });
    EXPECT_EQ(Bytes(whole.begin() + kStasHeaderBytes, whole.end()), kinds);
    const Bytes dynOnly = Written([&](FILE* f) {
        for (int n = 0; n <= set.s->kind[ZSK_DYN].count; ++n) ZWriteSt(f, set.s, ZST_DYN, n);
    });
    EXPECT_EQ(Written([&](FILE* f) { ZWriteASt(f, set.s, ZST_DYN); }), dynOnly);
    EXPECT_TRUE(Written([&](FILE* f) {
                    ZWriteSt(f, set.s, kStateAllKinds, -1);
                    ZWriteSt(f, set.s, kStateAllKinds, 99);
                }).empty());
}

// The dyn kind is absent, with only its count set. ZLoadASt creates it with that count and reads
// it back. A negative count returns 1 having read nothing (ftell 0) and leaves the kind absent.
TEST(StateSetFile, LoadAStCreatesAbsentKindsWithTheCountTheSetHolds) {
    Set source(1);
    BuildFullSet(source.s);
    const Bytes dyn = Written([&](FILE* f) { ZWriteASt(f, source.s, ZST_DYN); });
    Set set(1);
    set.s->kind[ZSK_DYN].count = source.s->kind[ZSK_DYN].count;
    FILE* f = OpenBytes(dyn);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ZLoadASt(f, set.s, ZST_DYN), 1);
    std::fclose(f);
    EXPECT_EQ(Written([&](FILE* out) { ZWriteASt(out, set.s, ZST_DYN); }), dyn);

    Set skipped(1);
    skipped.s->kind[ZSK_I].count = -1;
    f = OpenBytes(dyn);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ZLoadASt(f, skipped.s, ZST_I), 1);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    EXPECT_EQ(skipped.s->kind[ZSK_I].states, nullptr);
}

// npts 1 means 2 nodes of 72 words for dyn. State 0 already has elements and is refused, mat is
// absent, and state 1 gets elements for only one node, so it stays empty with frame 0. A full
// 144-word record then loads and sets frame 5.
TEST(StateSetFile, LoadStChecksTheStateAndKeepsItOnAShortRead) {
    Set set(1);
    CreateAst(set.s, ZST_DYN, 1);
    CreateSt(set.s, ZST_DYN, 0);
    const Bytes record = Image().w(0).w(5).w(1).words(0, 72).bytes;  // elements for one node of two
    FILE* f = OpenBytes(record);
    ASSERT_NE(f, nullptr);
    CaptureStderr();
    EXPECT_EQ(ZLoadSt(f, set.s, ZST_DYN, 0), 0);
    EXPECT_EQ(ZLoadSt(f, set.s, ZST_MAT, 0), 0);
    EXPECT_EQ(ZLoadSt(f, set.s, ZST_DYN, 1), 0);
    EXPECT_EQ(GetCapturedStderr(), "ZLoadSt: bad  stdyn\nZLoadSt: bad astmat\nZLoadSt: short file\n");
    std::fclose(f);
    EXPECT_EQ(set.s->kind[ZSK_DYN].states[1].elements, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_DYN].states[1].frame, 0);

    f = OpenBytes(Image().w(0).w(5).w(1).words(0, 72 * 2).bytes);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(ZLoadSt(f, set.s, ZST_DYN, 1), 1);
    std::fclose(f);
    EXPECT_NE(set.s->kind[ZSK_DYN].states[1].elements, nullptr);
    EXPECT_EQ(set.s->kind[ZSK_DYN].states[1].frame, 5);
}

}  // namespace
