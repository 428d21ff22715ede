// The geometry file: its layout, writing and reading back, and the reader's
// refusal of damaged files (every failure: result 0, one diagnostic line,
// the object left as it was).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "base/le_stream.h"
#include "geo_mesh_fixture.h"
#include "geometry/gobject.h"
#include "os_pipe.h"

namespace {

// A file written word by word, for the reader's cases.
struct FileBuilder {
    int nPts = 0, nF3 = 0, nF4 = 0, nL2 = 0;
    std::vector<ZVECTOR> points;
    std::vector<uint32_t> assocWords;  // stored after the association count
    int assocCount = 0;
    std::vector<uint32_t> faceWords;   // triangles, quads and lines
    int blockCount[4] = {0, 0, 0, 0};
    std::vector<uint32_t> blockWords[4];
    int partCount = 0;
    std::vector<uint32_t> partWords;

    std::vector<unsigned char> bytes() const {
        std::vector<unsigned char> b(8 + 300, 0);
        std::memcpy(&b[8], "built", 5);
        PutWord(b, 8 + 20, 3);   // geon
        PutWord(b, 8 + 24, 2);   // group bits
        PutWord(b, 8 + 40, static_cast<uint32_t>(nPts));
        PutWord(b, 8 + 44, static_cast<uint32_t>(nF3));
        PutWord(b, 8 + 48, static_cast<uint32_t>(nF4));
        PutWord(b, 8 + 52, static_cast<uint32_t>(nL2));
        for (int k = 0; k < 5; ++k)
            for (int d = 0; d < 3; ++d) {
                uint32_t one;
                const float f = 1.0f;
                std::memcpy(&one, &f, 4);
                PutWord(b, 8 + 60 + 48 * k + 12 + 16 * d, one);
            }
        for (const ZVECTOR& p : points) {
            AppendFloat(b, p.x);
            AppendFloat(b, p.y);
            AppendFloat(b, p.z);
        }
        AppendWord(b, static_cast<uint32_t>(assocCount));
        for (uint32_t w : assocWords) AppendWord(b, w);
        for (uint32_t w : faceWords) AppendWord(b, w);
        for (int k = 0; k < 4; ++k) {
            AppendWord(b, static_cast<uint32_t>(blockCount[k]));
            for (uint32_t w : blockWords[k]) AppendWord(b, w);
        }
        AppendWord(b, static_cast<uint32_t>(partCount));
        for (uint32_t w : partWords) AppendWord(b, w);
        return b;
    }
};

FileBuilder TenPointFile() {
    FileBuilder f;
    f.nPts = 10;
    for (int i = 0; i < 10; ++i) f.points.push_back(ZVECTOR{float(i % 4), float(i / 4), 0.0f});
    return f;
}

// What a refused stream must leave alone: the object's own lists (the same
// ones), its octree and everything it writes.
struct Kept {
    std::vector<const void*> lists;
    std::vector<unsigned char> bytes;
    float meanEdge;

    explicit Kept(GObject& g)
        : lists{g.points,  g.basePoints,    g.assocs,     g.triangles,  g.quads,
                g.lines,   g.triNeighbours, g.triVisible, g.quadNeighbours,
                g.quadVisible, g.velocities, g.parts,     g.viewCache,  g.otree},
          bytes(WrittenBytes(g)),
          meanEdge(g.meanEdge) {}
};

void ExpectKept(GObject& g, const Kept& before, const std::string& what) {
    const Kept now(g);
    EXPECT_EQ(now.lists, before.lists) << what;
    EXPECT_EQ(now.bytes, before.bytes) << what;
    EXPECT_EQ(now.meanEdge, before.meanEdge) << what;
}

// A mesh held before a refused read: points, faces, a line, ties, parts.
void MakeHeldMesh(GObject& g) {
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{{1, 2, 3}}}, {}, {{{1, 3}}}, 9);
    g.assocs[2] = ZMVECTOR{5, 7, 0.5f, 0.25f, 0.0f};
    g.parts[3] = 4;
    g.stateFlags = 4;
}

int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

TEST(GObjectFile, EmptyObjectWrites332BytesAndReadsBack) {
    GObject g;
    const std::vector<unsigned char> bytes = WrittenBytes(g);
    ASSERT_EQ(bytes.size(), 332u);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(bytes[i], 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[8])), "Unspecified");
    for (size_t i = 308; i < 332; ++i) EXPECT_EQ(bytes[i], 0) << i;  // six counts of 0
    GObject back;
    EXPECT_EQ(ReadBytes(back, bytes), 1);
    EXPECT_EQ(back.nPts, 0);
    EXPECT_EQ(back.points, nullptr);
    EXPECT_STREQ(back.name, "Unspecified");
    EXPECT_EQ(WrittenBytes(back), bytes);
}

TEST(GObjectFile, WriteAndReadBackKeepsTheMesh) {
    GObject g;
    MakeMesh(g, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0.5f, 1}},
             {{{1, 2, 5}}, {{2, 3, 5}}}, {{{1, 2, 3, 4}}}, {{{1, 5}}}, 12);
    g.assocs[2] = ZMVECTOR{4, 17, 0.25f, 0.5f, -1.0f};
    g.assocs[5] = ZMVECTOR{4, 3, 1.0f, 0.0f, 2.0f};
    g.parts[1] = 6;
    g.parts[4] = 0x80000000u;
    g.transformFlags = 2;
    g.T[2].t = ZVECTOR{1, 2, 3};
    g.timeStep = 0.25f;
    g.stateFlags = 6;
    const std::vector<unsigned char> bytes = WrittenBytes(g);
    // lead, header, 5 points, associations, 2 triangles, 1 quad, 1 line, blocks, parts
    EXPECT_EQ(bytes.size(), 8u + 300 + 60 + 4 + 100 + 24 + 16 + 8 + 16 + 4 + 20);
    GObject back;
    ASSERT_EQ(ReadBytes(back, bytes), 1);
    EXPECT_EQ(WrittenBytes(back), bytes);
    EXPECT_EQ(back.geon, 12);
    EXPECT_EQ(back.assocs[2].element, 17);
    EXPECT_EQ(back.assocs[5].w, 2.0f);
    EXPECT_EQ(back.parts[4], 0x80000000u);
    EXPECT_EQ(back.triangles[2].node[1], 3);
    EXPECT_EQ(back.lines[1].node[1], 5);
    EXPECT_EQ(back.T[2].t.z, 3.0f);
    // Neighbours are recomputed, not read.
    EXPECT_EQ(back.triNeighbours[1].node[1], 2);
    EXPECT_FLOAT_EQ(back.meanEdge, g.meanEdge);
}

TEST(GObjectFile, AMeshWithoutAssociationsOrPartsKeepsNoAssociationsAndGetsZeroedParts) {
    FileBuilder f = TenPointFile();
    f.nF3 = 1;
    f.faceWords = {1, 2, 5};
    GObject g;
    ASSERT_EQ(ReadBytes(g, f.bytes()), 1);
    EXPECT_EQ(g.assocs, nullptr);
    ASSERT_NE(g.parts, nullptr);
    for (int i = 0; i <= 10; ++i) EXPECT_EQ(g.parts[i], 0u) << i;
    // Written back: no association block, and a part block of ten zero words.
    FileBuilder expected = f;
    expected.partCount = 10;
    expected.partWords.assign(10, 0u);
    EXPECT_EQ(WrittenBytes(g), expected.bytes());
}

TEST(GObjectFile, PartsEditedAfterReadingAStreamWithoutPartsAreWrittenBack) {
    struct Case {
        int part, point;
        uint32_t word;  // the point's part word after setting the part
    };
    const Case cases[] = {{3, 4, 1u << 3}, {31, 10, 1u << 31}, {1, 1, 1u << 1}};
    for (const Case& c : cases) {
        FileBuilder f = TenPointFile();
        GObject g;
        ASSERT_EQ(ReadBytes(g, f.bytes()), 1);
        EXPECT_EQ(g.isInPart(c.part, c.point), 0);
        g.editPart(c.part, c.point, 1);
        EXPECT_EQ(g.isInPart(c.part, c.point), 1) << c.part << " " << c.point;
        GObject back;
        ASSERT_EQ(ReadBytes(back, WrittenBytes(g)), 1);
        EXPECT_EQ(back.isInPart(c.part, c.point), 1) << c.part << " " << c.point;
        ASSERT_NE(back.parts, nullptr);
        for (int i = 1; i <= 10; ++i) EXPECT_EQ(back.parts[i], i == c.point ? c.word : 0u) << i;
    }
}

TEST(GObjectFile, ElementsNamingPointsBelow0OrAboveNPtsAreZeroed) {
    // Point number 0 is the "no point" word and is kept as read.
    struct Case {
        int nF3, nF4, nL2;
        std::vector<uint32_t> words;
        std::vector<int> expected;  // the faces and lines as read
    };
    const uint32_t minus1 = static_cast<uint32_t>(-1);
    const uint32_t minus5 = static_cast<uint32_t>(-5);
    const Case cases[] = {
        {0, 1, 0, {1, 2, 3, 99}, {0, 0, 0, 0}},
        {0, 1, 0, {1, 2, 3, 10}, {1, 2, 3, 10}},
        {0, 1, 0, {1, 2, 3, 11}, {0, 0, 0, 0}},
        {0, 1, 0, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {0, 1, 0, {0, 2, 3, 4}, {0, 2, 3, 4}},
        {0, 1, 0, {1, 2, minus1, 4}, {0, 0, 0, 0}},
        {1, 0, 0, {1, 2, 11}, {0, 0, 0}},
        {1, 0, 0, {1, minus5, 2}, {0, 0, 0}},
        {1, 0, 0, {1, 2, 0}, {1, 2, 0}},
        {1, 0, 0, {minus1, 2, 3}, {0, 0, 0}},
        {0, 0, 1, {3, 99}, {0, 0}},
        {0, 0, 1, {0, 4}, {0, 4}},
        {0, 0, 1, {4, minus1}, {0, 0}},
        {1, 1, 1, {4, 5, 6, 1, 2, 3, 7, 8, 9}, {4, 5, 6, 1, 2, 3, 7, 8, 9}},
        {1, 1, 1, {0, 0, 0, 0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        FileBuilder f = TenPointFile();
        f.nF3 = c.nF3;
        f.nF4 = c.nF4;
        f.nL2 = c.nL2;
        f.faceWords = c.words;
        GObject g;
        ASSERT_EQ(ReadBytes(g, f.bytes()), 1);
        std::vector<int> got;
        for (int t = 1; t <= g.nF3; ++t) got.insert(got.end(), g.triangles[t].node, g.triangles[t].node + 3);
        for (int q = 1; q <= g.nF4; ++q) got.insert(got.end(), g.quads[q].node, g.quads[q].node + 4);
        for (int l = 1; l <= g.nL2; ++l) got.insert(got.end(), g.lines[l].node, g.lines[l].node + 2);
        EXPECT_EQ(got, c.expected);
    }
}

TEST(GObjectFile, BlocksLongerThanTheirListsReadWhatFits) {
    FileBuilder f = TenPointFile();
    f.nF3 = 1;
    f.faceWords = {1, 2, 5};
    f.assocCount = 12;  // two more than the points
    for (int i = 1; i <= 12; ++i) {
        const std::vector<uint32_t> mv = {7, uint32_t(i), 0, 0, 0};
        f.assocWords.insert(f.assocWords.end(), mv.begin(), mv.end());
    }
    f.blockCount[0] = 3;  // triangle neighbours: one triangle
    f.blockWords[0] = {9, 9, 9, 8, 8, 8, 7, 7, 7};
    f.blockCount[1] = 2;
    f.blockWords[1] = {1, 1};
    f.blockCount[3] = 1;  // quad visibility of a mesh without quads
    f.blockWords[3] = {1};
    f.partCount = 11;
    for (int i = 1; i <= 11; ++i) f.partWords.push_back(uint32_t(1) << i);
    GObject g;
    ASSERT_EQ(ReadBytes(g, f.bytes()), 1);
    EXPECT_EQ(g.assocs[10].element, 10);
    EXPECT_EQ(g.assocs[0].element, 0);
    EXPECT_EQ(g.parts[10], 1u << 10);
    EXPECT_EQ(g.parts[0], 0u);
    EXPECT_EQ(g.triVisible[1], 1);
    EXPECT_EQ(g.triNeighbours[1].node[0], 0);  // recomputed by closeSetElts
    // Written back with the counts the object holds.
    EXPECT_EQ(WrittenBytes(g).size(), 8u + 300 + 120 + 4 + 200 + 12 + 16 + 4 + 40);
}

TEST(GObjectFile, DamagedFilesAreRefusedWithOneLineAndLeaveTheObjectAsItWas) {
    auto withHeaderWord = [](FileBuilder f, size_t at, uint32_t v) {
        std::vector<unsigned char> b = f.bytes();
        PutWord(b, 8 + at, v);
        return b;
    };
    FileBuilder tenPoints = TenPointFile();
    FileBuilder hugeAssoc = TenPointFile();
    hugeAssoc.assocCount = 0x7FFFFFFF;
    FileBuilder negAssoc = TenPointFile();
    negAssoc.assocCount = -1;
    FileBuilder hugeBlock = TenPointFile();
    hugeBlock.blockCount[2] = 5000000;
    FileBuilder negBlock = TenPointFile();
    negBlock.blockCount[1] = -3;
    FileBuilder longBlock = TenPointFile();
    longBlock.blockCount[0] = 1000;  // more than the file holds
    FileBuilder hugeParts = TenPointFile();
    hugeParts.partCount = 0x40000000;
    const std::vector<std::vector<unsigned char>> files = {
        withHeaderWord(tenPoints, 40, 0x7FFFFFFF),
        withHeaderWord(tenPoints, 40, static_cast<uint32_t>(-1)),
        withHeaderWord(tenPoints, 44, 0x10000000),
        withHeaderWord(tenPoints, 48, static_cast<uint32_t>(-7)),
        withHeaderWord(tenPoints, 52, 3000000),
        withHeaderWord(tenPoints, 40, 11),  // one point more than stored
        hugeAssoc.bytes(),
        negAssoc.bytes(),
        hugeBlock.bytes(),
        negBlock.bytes(),
        longBlock.bytes(),
        hugeParts.bytes(),
    };
    for (size_t i = 0; i < files.size(); ++i) {
        GObject g;
        MakeHeldMesh(g);
        const Kept before(g);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadBytes(g, files[i]), 0) << i;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(err), 1) << i << err;
        EXPECT_EQ(err.rfind("GObject::createFromFile: ", 0), 0u) << err;
        ExpectKept(g, before, "file " + std::to_string(i));
    }
}

TEST(GObjectFile, TruncatedAtEveryByteIsRefused) {
    GObject src;
    MakeMesh(src, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{{1, 2, 3}}}, {{{1, 2, 3, 4}}},
             {{{2, 4}}});
    src.assocs[1] = ZMVECTOR{1, 2, 0.5f, 0.5f, 0.5f};
    const std::vector<unsigned char> bytes = WrittenBytes(src);
    // Short lead and short header included (n below 308): the object that
    // held a mesh keeps it whatever the point at which the stream ends.
    for (size_t n = 0; n < bytes.size(); ++n) {
        const std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + long(n));
        GObject g;
        MakeHeldMesh(g);
        const Kept before(g);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadBytes(g, cut), 0) << n;
        EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1) << n;
        ExpectKept(g, before, "cut at " + std::to_string(n));
    }
    GObject whole;
    MakeHeldMesh(whole);
    EXPECT_EQ(ReadBytes(whole, bytes), 1);
    EXPECT_EQ(WrittenBytes(whole), bytes);
}

// Reads bytes into g through a pipe (a stream that cannot tell its length),
// written by a thread of its own; the create's result.
int ReadThroughPipe(GObject& g, const std::vector<unsigned char>& bytes) {
    int fds[2];
    if (OpenPipe(fds) != 0) return -1;
    std::thread writer([&] {
        size_t done = 0;
        while (done < bytes.size()) {
            const auto n = write(fds[1], bytes.data() + done, static_cast<unsigned>(bytes.size() - done));
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        close(fds[1]);
    });
    FILE* f = fdopen(fds[0], "rb");
    EXPECT_EQ(zl::LeReader(f).remaining(), -1);
    const int r = g.createFromFile(f, 0);
    // Whatever the reader left unread, the writer must finish.
    char sink[4096];
    while (std::fread(sink, 1, sizeof sink, f) > 0) {
    }
    std::fclose(f);
    writer.join();
    return r;
}

TEST(GObjectFile, APipeDeliversAMeshLargerThanTheReadersFirstStepWhole) {
    // More points, triangles and lines than the lists hold at their first
    // step, so that each list grows as the pipe delivers its entries.
    const int n = 3000;
    std::vector<ZVECTOR> pts;
    std::vector<ZFACE3> tris;
    std::vector<ZLINE2> lines;
    for (int i = 0; i < n; ++i) pts.push_back(ZVECTOR{float(i), float(i % 7), float(i % 3)});
    for (int i = 1; i + 2 <= n; ++i) tris.push_back(ZFACE3{{i, i + 1, i + 2}});
    for (int i = 1; i < n; ++i) lines.push_back(ZLINE2{{i, i + 1}});
    GObject src;
    MakeMesh(src, pts, tris, {{{1, 2, 3, 4}}}, lines, 4);
    src.assocs[n] = ZMVECTOR{2, 9, 0.5f, 0.5f, 0.5f};
    src.parts[n - 1] = 12;
    const std::vector<unsigned char> bytes = WrittenBytes(src);
    GObject back;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ReadThroughPipe(back, bytes), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(back.nL2, n - 1);
    EXPECT_EQ(WrittenBytes(back), bytes);
}

TEST(GObjectFile, APipeClaimingMoreThanItHoldsIsRefusedWithoutSizingListsByTheClaim) {
    // Counts of 2^31 - 1 lines, points or triangles with a few entries behind
    // them: a reader that sized its lists by the claim would ask for 16 GB or
    // more; this one reads what arrives and stops at the end.
    for (size_t at : {size_t{40}, size_t{44}, size_t{52}}) {
        FileBuilder f = TenPointFile();
        std::vector<unsigned char> b = f.bytes();
        PutWord(b, 8 + at, 0x7FFFFFFF);
        GObject g;
        MakeHeldMesh(g);
        const Kept before(g);
        testing::internal::CaptureStderr();
        EXPECT_EQ(ReadThroughPipe(g, b), 0) << at;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(err), 1) << err;
        EXPECT_NE(err.find("short read"), std::string::npos) << err;
        ExpectKept(g, before, "pipe claim at " + std::to_string(at));
    }
}

TEST(GObjectFile, NullStream) {
    GObject g;
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.createFromFile(nullptr, 5), 0);
    EXPECT_EQ(Lines(testing::internal::GetCapturedStderr()), 1);
    EXPECT_EQ(g.userData, 5u);
    g.write(nullptr);
}

}  // namespace
