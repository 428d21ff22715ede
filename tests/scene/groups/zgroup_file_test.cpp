// zgroup_file_test.cpp - the group file: the count and the gel records in
// list order, loading into a group (new gels, new handles, glue partners
// found again), byte-exact round trips, and files that cannot be read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "form/form.h"
#include "gel_group_fixture.h"
#include "groups/zgroup.h"
#include "handles/gel_group_access.h"
#include "solver/astate.h"
#include "states/state_sets.h"

namespace {

using zltest::FreedGels;
using zltest::Gel;
using zltest::NewBareGel;
using zltest::NewGroupGel;

using Bytes = std::vector<unsigned char>;

std::vector<int> Order(const ZGroup& g) {
    std::vector<int> out;
    for (const ZObject* o = g.head; o != nullptr; o = o->next) out.push_back(o->geln);
    return out;
}

std::vector<const ZObject*> Gels(const ZGroup& g) {
    std::vector<const ZObject*> out;
    for (const ZObject* o = g.head; o != nullptr; o = o->next) out.push_back(o);
    return out;
}

Bytes WriteGroup(ZGroup& g) {
    FILE* f = std::tmpfile();
    g.write(f);
    Bytes out(static_cast<size_t>(std::ftell(f)));
    std::rewind(f);
    if (!out.empty()) {
        EXPECT_EQ(std::fread(out.data(), 1, out.size(), f), out.size());
    }
    std::fclose(f);
    return out;
}

/// A stream holding bytes, at its start.
FILE* Stream(const Bytes& b) {
    FILE* f = std::tmpfile();
    if (!b.empty()) std::fwrite(b.data(), 1, b.size(), f);
    std::rewind(f);
    return f;
}

/// Loads bytes into the group; the diagnostics written meanwhile.
std::string LoadBytes(ZGroup& g, const Bytes& b, bool withHandles, int* result = nullptr) {
    FILE* f = Stream(b);
    testing::internal::CaptureStderr();
    const int r = g.load(f, withHandles);
    std::string diag = testing::internal::GetCapturedStderr();
    std::fclose(f);
    if (result != nullptr) *result = r;
    return diag;
}

void PutWord(Bytes& b, size_t at, uint32_t w) {
    for (int k = 0; k < 4; ++k) b[at + k] = static_cast<unsigned char>(w >> (8 * k));
}

/// A two-gel group file (gels 3 and 5) and the size of the first record.
Bytes TwoGelFile(size_t* firstRecord = nullptr) {
    ZGroup g;
    g.addToZList(NewBareGel(3, 2, false));
    const size_t one = WriteGroup(g).size() - 4;
    g.addToZList(NewBareGel(5, 2, false));
    if (firstRecord != nullptr) *firstRecord = one;
    return WriteGroup(g);
}

TEST(GelGroupFile, EmptyGroupWritesAZeroCountAndLoadingItEmpties) {
    ZGroup empty;
    const Bytes b = WriteGroup(empty);
    EXPECT_EQ(b, (Bytes{0, 0, 0, 0}));
    ZGroup g;
    g.addToZList(NewBareGel(1, 2, false));
    g.addToZList(NewBareGel(2, 2, false));
    int r = -1;
    EXPECT_EQ(LoadBytes(g, b, false, &r), "");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(g.getNumGels(), 0);
    EXPECT_EQ(g.head, nullptr);
    // The emptied group takes gels at its tail again.
    g.addToZList(NewBareGel(4, 2, false));
    g.addToZList(NewBareGel(5, 2, false));
    EXPECT_EQ(Order(g), (std::vector<int>{4, 5}));
    // A null stream writes nothing and empties the group.
    empty.write(nullptr);
    EXPECT_EQ(g.load(nullptr, false), 0);
    EXPECT_EQ(g.head, nullptr);
}

// A file cut short before its count is complete (what a save in place leaves
// when its writer is killed after opening the file, or when the disk is
// full), or a count below 0, says nothing of any gels: the group keeps its
// own, and the loader says why in one line.
struct CountCase {
    const char* name;
    Bytes bytes;
};

class GelGroupFileCount : public testing::TestWithParam<CountCase> {};

TEST_P(GelGroupFileCount, LeavesTheGroupUnchangedWithOneLine) {
    CZLGelGroup group;
    ZGroup* g = ZGelGroupAccess::get(&group);
    CZLGelObject* h1 = NewGroupGel(1, 2, true);
    CZLGelObject* h2 = NewGroupGel(2, 2, true);
    group.addToZList(h1);
    group.addToZList(h2);
    const std::vector<const ZObject*> before = Gels(*g);
    const Bytes bytesBefore = WriteGroup(*g);
    int r = -1;
    const std::string diag = LoadBytes(*g, GetParam().bytes, true, &r);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(Gels(*g), before);
    EXPECT_EQ(group.getZObject(1), h1);
    EXPECT_EQ(group.getZObject(2), h2);
    EXPECT_EQ(WriteGroup(*g), bytesBefore);
    EXPECT_EQ(diag.rfind("ZGroup::load: ", 0), 0u) << diag;
    EXPECT_EQ(std::count(diag.begin(), diag.end(), '\n'), 1) << diag;
    // The handle's load keeps them as well.
    FILE* f = Stream(GetParam().bytes);
    testing::internal::CaptureStderr();
    group.load(f);
    testing::internal::GetCapturedStderr();
    std::fclose(f);
    EXPECT_EQ(Gels(*g), before);
    EXPECT_EQ(group.getZObject(1), h1);
}

INSTANTIATE_TEST_SUITE_P(
    ShortOrNegative, GelGroupFileCount,
    testing::Values(CountCase{"NoBytes", Bytes{}}, CountCase{"OneByte", Bytes{1}}, CountCase{"TwoBytes", Bytes{1, 0}},
                    CountCase{"ThreeBytes", Bytes{0, 0, 0}},
                    CountCase{"MinusOne", Bytes{0xff, 0xff, 0xff, 0xff}},
                    CountCase{"Lowest", Bytes{0, 0, 0, 0x80}}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST(GelGroupFile, ListOrderAndRecordsSurviveAndLoadedGelsArePhysical) {
    ZGroup g;
    for (int k : {3, 1, 2}) g.addToZList(NewBareGel(k, 2, false));
    g.getZObject(1)->setName(const_cast<char*>("middle"));
    const int fps = g.getZObject(3)->clock.fps;
    const Bytes b = WriteGroup(g);
    int32_t count = 0;
    std::memcpy(&count, b.data(), 4);
    EXPECT_EQ(count, 3);
    ZGroup h;
    int r = 0;
    EXPECT_EQ(LoadBytes(h, b, false, &r), "");
    EXPECT_EQ(r, 1);
    EXPECT_EQ(Order(h), (std::vector<int>{3, 1, 2}));
    EXPECT_STREQ(h.getZObject(1)->name, "middle");
    for (const ZObject* o : Gels(h)) {
        EXPECT_NE(o->solver, nullptr) << o->geln;
        EXPECT_EQ(o->npts, 8);
        EXPECT_EQ(o->clock.fps, fps);
        EXPECT_GT(o->faces, 0);
    }
    // The reader restarts each gel's clock (sub-frame, current frame, ...),
    // so the bytes of a loaded group are a fixed point: write, load, write
    // gives the same file.
    const Bytes once = WriteGroup(h);
    EXPECT_EQ(once.size(), b.size());
    ZGroup k;
    LoadBytes(k, once, false);
    EXPECT_EQ(WriteGroup(k), once);
    // The loaded group animates on from the stored states.
    const int frame = h.getZObject(3)->clock.getCurrentFrame();
    h.animate(-1, nullptr);
    EXPECT_EQ(h.getZObject(3)->clock.getCurrentFrame(), frame + 1);
}

TEST(GelGroupFile, GelOfNoNodesLoadsBackWithTheOthers) {
    // A gel built with no nodes writes sets and masks of count 0; the group
    // must still load every gel it wrote.
    ZGroup g;
    g.addToZList(NewBareGel(3, 2, false));
    auto* none = new ZObject(2, 0, 9, 30, 0, 0);
    none->setName("no nodes");
    g.addToZList(none);
    g.addToZList(NewBareGel(5, 2, false));
    const Bytes b = WriteGroup(g);
    ZGroup h;
    int r = 0;
    EXPECT_EQ(LoadBytes(h, b, false, &r), "");
    EXPECT_EQ(r, 1);
    ASSERT_EQ(Order(h), (std::vector<int>{3, 9, 5}));
    const ZObject* back = h.getZObject(9);
    EXPECT_EQ(back->npts, 0);
    EXPECT_STREQ(back->name, "no nodes");
    EXPECT_EQ(back->solver, nullptr);
    EXPECT_NE(h.getZObject(5)->solver, nullptr);
    // Its bytes are a fixed point (the reader restarts the clocks), and the
    // loaded group animates.
    const Bytes once = WriteGroup(h);
    ZGroup k;
    LoadBytes(k, once, false);
    EXPECT_EQ(Order(k), (std::vector<int>{3, 9, 5}));
    EXPECT_EQ(WriteGroup(k), once);
    h.animate(-1, nullptr);
    EXPECT_EQ(h.getZObject(5)->clock.getCurrentFrame(), 1);
}

TEST(GelGroupFile, HandleLoadReplacesOldGelsAndHandlesByNewOnes) {
    CZLGelGroup group;
    ZGroup* g = ZGelGroupAccess::get(&group);
    FreedGels freed;
    std::vector<ZObject*> old;
    for (int k : {4, 6}) {
        CZLGelObject* h = NewGroupGel(k, 2, true);
        old.push_back(Gel(h));
        freed.watch(Gel(h));
        group.addToZList(h);
    }
    const Bytes b = TwoGelFile();
    FILE* f = Stream(b);
    group.load(f);
    std::fclose(f);
    for (ZObject* o : old) EXPECT_TRUE(freed.wasFreed(o));
    EXPECT_EQ(Order(*g), (std::vector<int>{3, 5}));
    for (int k : {3, 5}) {
        CZLGelObject* h = group.getZObject(k);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(Gel(h), g->getZObject(k));
        EXPECT_EQ(g->getZObject(k)->owner, h);
    }
    // The group's destructor deletes the new handles with their gels (ASan: no leak).
}

TEST(GelGroupFile, FileThatCannotBeReadWholeLeavesTheGroupUnchanged) {
    size_t one = 0;
    const Bytes good = TwoGelFile(&one);
    std::vector<Bytes> bad;
    // Truncated at every byte past the count.
    for (size_t len = 4; len < good.size(); ++len) bad.emplace_back(good.begin(), good.begin() + len);
    // A huge count, and a count larger than the records present.
    for (uint32_t n : {0x7fffffffu, 0x10000000u, 3u}) {
        Bytes b = good;
        PutWord(b, 0, n);
        bad.push_back(b);
    }
    // A second record whose node count the gel reader refuses.
    Bytes refused = good;
    PutWord(refused, 4 + one + 4 * 8, 0xfffffff0u);
    bad.push_back(refused);

    CZLGelGroup group;
    ZGroup* g = ZGelGroupAccess::get(&group);
    CZLGelObject* h7 = NewGroupGel(7, 2, true);
    CZLGelObject* h8 = NewGroupGel(8, 2, true);
    group.addToZList(h7);
    group.addToZList(h8);
    const std::vector<const ZObject*> before = Gels(*g);
    for (size_t c = 0; c < bad.size(); ++c) {
        FILE* f = Stream(bad[c]);
        testing::internal::CaptureStderr();
        group.load(f);
        const std::string diag = testing::internal::GetCapturedStderr();
        std::fclose(f);
        EXPECT_NE(diag.find("ZGroup::load"), std::string::npos) << "case " << c;
        ASSERT_EQ(Gels(*g), before) << "case " << c;
        EXPECT_EQ(group.getZObject(7), h7);
        EXPECT_EQ(group.getZObject(8), h8);
    }
    EXPECT_EQ(Gel(h7)->owner, h7);
}

/// A physical n x n x n gel of spacing 1 moved by dx along x.
ZObject* PlacedGel(int geln, float dx) {
    ZCUBE cube = {2, 2, 2, 1.0f, 1.0f, 1.0f, 1.0f};
    ZForm form(&cube);
    form.fill();
    ZObject* g = form.createGel(geln, 30, 0, 0, nullptr);
    ZVECTOR c{dx, 0.0f, 0.0f};
    g->translate(0, &c);
    g->translate(ZSTATE_REST, &c);
    g->createAState(0);
    return g;
}

int Word15(const ZObject* g, int node) { return ZStateElements<ZTOPREC>(g->mainSet, ZSK_TOP, 0)[node].gluePartner; }

TEST(GelGroupFile, GlueLinksReadBackToTheirPartnerGels) {
    ZGroup g;
    ZObject* a = PlacedGel(1, 0.0f);
    ZObject* b = PlacedGel(2, 1.3f);
    g.addToZList(a);
    g.addToZList(b);
    g.setGlue(1, 2, 1, 1, 1, 0.35f);
    int links = 0;
    for (int i = 1; i <= a->npts; ++i) links += a->solver->gluePartner[i] != 0 ? 1 : 0;
    ASSERT_GT(links, 0);
    // A partner beyond gel 1's partner's node range on a node that is not glued.
    int loose = 0;
    for (int i = 1; i <= a->npts && loose == 0; ++i)
        if (a->solver->gluePartner[i] == 0) loose = i;
    ASSERT_NE(loose, 0);
    ZStateElements<ZTOPREC>(a->mainSet, ZSK_TOP, 0)[loose].gluePartner = 999;
    const Bytes bytes = WriteGroup(g);

    ZGroup h;
    LoadBytes(h, bytes, false);
    ZObject* a2 = h.getZObject(1);
    ZObject* b2 = h.getZObject(2);
    ASSERT_NE(a2, nullptr);
    ASSERT_NE(b2, nullptr);
    for (int i = 1; i <= a->npts; ++i) {
        if (i == loose) continue;
        const int j = a->solver->gluePartner[i];
        EXPECT_EQ(a2->solver->gluePartner[i], j) << i;
        EXPECT_EQ(h.gluePartnerGel(a2, i), j != 0 ? 2 : 0) << i;
        if (j != 0) {
            EXPECT_EQ(h.gluePartnerGel(b2, j), 1) << i;
        }
    }
    // A word whose partner gel cannot be found stays as read; it is no link.
    EXPECT_EQ(a2->solver->gluePartner[loose], 999);
    EXPECT_EQ(Word15(a2, loose), 999);
    EXPECT_EQ(h.gluePartnerGel(a2, loose), 0);
}

/// True when some gel of the group other than node `node` of gel itself
/// has node `partner` naming `node` back.
bool NamedBack(const ZGroup& g, const ZObject* gel, int node, int partner) {
    for (const ZObject* o = g.head; o != nullptr; o = o->next) {
        if (partner < 1 || partner > o->npts || (o == gel && partner == node)) continue;
        if (o->solver->gluePartner[partner] == node) return true;
    }
    return false;
}

// setGlue's scan order leaves one-sided partner words (a node within reach
// of several nodes ends glued to the last, the earlier ones keep naming it).
// Loading keeps every word as stored, so write, load, write gives the same
// bytes; a one-sided word finds no partner gel and is never sustained.
TEST(GelGroupFileGlueWords, OneSidedWordsSurviveARoundTripAndAreNotSustained) {
    ZGroup g;
    g.addToZList(PlacedGel(1, 0.0f));
    g.addToZList(PlacedGel(2, 1.3f));
    g.setGlue(1, 2, 1, 1, 1, 1.7f);
    std::vector<std::vector<int>> words;
    int oneSided = 0;
    for (const ZObject* o = g.head; o != nullptr; o = o->next) {
        words.emplace_back();
        for (int i = 1; i <= o->npts; ++i) {
            words.back().push_back(Word15(o, i));
            if (Word15(o, i) != 0 && !NamedBack(g, o, i, Word15(o, i))) ++oneSided;
        }
    }
    ASSERT_GT(oneSided, 0);
    const Bytes once = WriteGroup(g);

    ZGroup h;
    LoadBytes(h, once, false);
    EXPECT_EQ(WriteGroup(h), once);
    size_t k = 0;
    for (ZObject* o = h.head; o != nullptr; o = o->next, ++k) {
        ASSERT_LT(k, words.size());
        for (int i = 1; i <= o->npts; ++i) {
            EXPECT_EQ(Word15(o, i), words[k][static_cast<size_t>(i - 1)]) << o->geln << " " << i;
            EXPECT_EQ(o->solver->gluePartner[i], words[k][static_cast<size_t>(i - 1)]) << o->geln << " " << i;
        }
    }
    // Only nodes of mutual links are pulled.
    for (ZObject* o = h.head; o != nullptr; o = o->next)
        for (int i = 1; i <= o->npts; ++i) o->dispX[i] = o->dispY[i] = o->dispZ[i] = 0.0f;
    h.sustainGlue(-1, -1, 1, 1);
    int moved = 0;
    for (ZObject* o = h.head; o != nullptr; o = o->next) {
        for (int i = 1; i <= o->npts; ++i) {
            const int j = o->solver->gluePartner[i];
            const bool still = o->dispX[i] == 0.0f && o->dispY[i] == 0.0f && o->dispZ[i] == 0.0f;
            if (j != 0 && !NamedBack(h, o, i, j)) {
                EXPECT_EQ(h.gluePartnerGel(o, i), 0) << o->geln << " " << i;
                EXPECT_TRUE(still) << o->geln << " " << i;
            }
            moved += still ? 0 : 1;
        }
    }
    EXPECT_GT(moved, 0);
}

}  // namespace
