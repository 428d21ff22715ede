// Geometry models: the library ships none; models registered through the
// internal hook are checked (size, offset, checksum, counts, indices, name)
// and turned into a finished mesh.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "geo_model_fixture.h"
#include "geometry/geo_models.h"
#include "geometry/gobject.h"
#include "platform/module_resource_stand_in.h"
#include "zelloid.h"

namespace {

// Clears the model registry before and after each test, so a model registered by one test can
// never be found by the next one.
class GeoModels : public testing::Test {
protected:
    void SetUp() override { ZClearGeoModels(); }
    void TearDown() override { ZClearGeoModels(); }
};

// Counts newline characters, so one message ending in '\n' counts 1 and an unterminated message
// counts 0.
int Lines(const std::string& s) { return static_cast<int>(std::count(s.begin(), s.end(), '\n')); }

// With nothing registered, every identifier from 0 to 299 makes the handle's create return 0 and
// leaves it without points.
TEST_F(GeoModels, TheShippedLibraryHasNone) {
    for (unsigned id = 0; id < 300; ++id) {
        CZLGeoObject h;
        EXPECT_EQ(h.create(id, 1, 0u), 0) << id;
        EXPECT_EQ(h.getNPts(), 0);
    }
}

TEST_F(GeoModels, ARegisteredModelBecomesAFinishedMesh) {
    // RegisterModel also stores the payload CRC under 138, so the checksum check passes and the
    // remaining expectations test only the conversion into a mesh.
    RegisterModel(138, ModelBytes(SampleModel()));
    GObject g;
    testing::internal::CaptureStderr();
    ASSERT_EQ(g.createFromResource(138, 4, 9), 1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_STREQ(g.name, "wedge");
    EXPECT_EQ(g.geon, 4);
    EXPECT_EQ(g.userData, 9u);
    EXPECT_EQ(g.stateFlags, 8);
    EXPECT_EQ(g.transformFlags, 10);
    EXPECT_EQ(g.groupBits, 10u);
    EXPECT_EQ(g.isInGroup(-3), 8);
    EXPECT_EQ(g.isInGeo(-3), 1);
    EXPECT_EQ(g.timeStep, 0.033333335f);
    EXPECT_EQ(g.MGeln, 0);
    EXPECT_EQ(g.nPts, 4);
    EXPECT_EQ(g.nL2, 0);
    // Triangle (0, 1, 2) becomes (1, 3, 2); quads are only moved to 1-based.
    EXPECT_EQ(g.triangles[1].node[0], 1);
    EXPECT_EQ(g.triangles[1].node[1], 3);
    EXPECT_EQ(g.triangles[1].node[2], 2);
    // Each 0-based quad index plus one: (0, 1, 3, 2) gives (1, 2, 4, 3).
    const int quad[4] = {1, 2, 4, 3};
    for (int c = 0; c < 4; ++c) EXPECT_EQ(g.quads[1].node[c], quad[c]);
    // Finished: current points from the base points, the mean edge length.
    // Transform flags 10 hold flag 2: T0 (identity) applies.
    EXPECT_EQ(g.points[4].x, 3.0f);
    EXPECT_EQ(g.points[4].y, 4.0f);
    EXPECT_FLOAT_EQ(g.meanEdge, (3.0f + 5.0f) / 2.0f);
}

#if !defined(_WIN32)
// Where there is no Win32 the module's resources are the stand-in table's.
TEST_F(GeoModels, AModelOfTheEnginesOwnModuleIsFoundAmongItsResources) {
    // Static so the byte vector, and the table entries that hold pointers into it, outlive this
    // test.
    static const std::vector<unsigned char> bytes = ModelBytes(SampleModel());
    // The same bytes are listed under two module names; both ids get a valid checksum below, so
    // the refusal of 40001 comes from its module, not from its checksum.
    static const ZStandInResource entries[] = {
        {"other.dll", "GMODEL", 40001, bytes.data(), static_cast<uint32_t>(bytes.size())},
        {"zelloid.dll", "GMODEL", 40000, bytes.data(), static_cast<uint32_t>(bytes.size())}};
    // A nonzero result means the entries were accepted.
    ASSERT_NE(ZAddStandInResources(entries, 2), 0);
    ZRegisterGeoModelChecksum(40000, PayloadCrc(bytes));
    ZRegisterGeoModelChecksum(40001, PayloadCrc(bytes));
    GObject g;
    ASSERT_EQ(g.createFromResource(40000, 4, 0), 1);
    EXPECT_STREQ(g.name, "wedge");
    EXPECT_EQ(g.nPts, 4);
    GObject other;
    EXPECT_EQ(other.createFromResource(40001, 4, 0), 0) << "another module's model is not the engine's";
}
#endif

TEST_F(GeoModels, ThePayloadMayStartAfterAGap) {
    // A gap of 12 puts 12 zero bytes after the header and makes word 0 the header size plus 12, so
    // the loader has to follow word 0 to find the payload; basePoints[2] is the second point (3,
    // 0, 0).
    ModelDescription d = SampleModel();
    d.gap = 12;
    RegisterModel(140, ModelBytes(d));
    GObject g;
    ASSERT_EQ(g.createFromResource(140, 1, 0), 1);
    EXPECT_EQ(g.basePoints[2].x, 3.0f);
}

TEST_F(GeoModels, TheChecksumTableIsKeyedByTheWholeIdentifier) {
    const std::vector<unsigned char> bytes = ModelBytes(SampleModel());
    RegisterModel(139, bytes);
    // For each id, the create's expected result; every case, refused or not, must print nothing.
    struct Case {
        unsigned id;
        int result;
    };
    // 139 + 65536 names the same resource (low 16 bits) but has no value.
    for (const Case c : {Case{139, 1}, Case{139 + 65536, 0}, Case{141, 0}}) {
        GObject g;
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.createFromResource(c.id, 1, 0), c.result) << c.id;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << c.id;
    }
    // With a checksum under the full id 65675 (139 + 65536), the resource at low bits 139 loads.
    ZRegisterGeoModelChecksum(139 + 65536, PayloadCrc(bytes));
    GObject g;
    EXPECT_EQ(g.createFromResource(139 + 65536, 1, 0), 1);
}

TEST_F(GeoModels, AWrongChecksumRefusesTheModelSilently) {
    std::vector<unsigned char> bytes = ModelBytes(SampleModel());
    // Registered directly so that the checksum can be wrong: XOR 1 flips its lowest bit.
    ZRegisterGeoModel(142, bytes.data(), bytes.size());
    ZRegisterGeoModelChecksum(142, PayloadCrc(bytes) ^ 1u);
    GObject g;
    testing::internal::CaptureStderr();
    EXPECT_EQ(g.createFromResource(142, 1, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(g.points, nullptr);
    // A changed payload byte under the old checksum: refused too.
    const uint32_t good = PayloadCrc(bytes);
    // Flips the top byte of the last quad index 2 (little-endian), making it 0x40000002; the
    // payload CRC no longer matches the one kept in good.
    bytes.back() ^= 0x40;
    ZRegisterGeoModel(142, bytes.data(), bytes.size());
    ZRegisterGeoModelChecksum(142, good);
    EXPECT_EQ(g.createFromResource(142, 1, 0), 0);
}

// RegisterModel computes each model's checksum from its own bytes, so every refusal here comes
// from the structure checks, not the CRC.
TEST_F(GeoModels, BadModelsAreRefusedWithOneLineAndNothingAllocated) {
    const std::vector<unsigned char> good = ModelBytes(SampleModel());
    // Copies the good bytes and overwrites one 4-byte header word.
    auto patched = [&](size_t at, uint32_t v) {
        std::vector<unsigned char> b = good;
        PutWord(b, at, v);
        return b;
    };
    // Bytes 20 to 275 become 'n', leaving no zero byte in that span of the name field.
    std::vector<unsigned char> longName = good;
    std::fill(longName.begin() + 20, longName.begin() + 276, 'n');
    ModelDescription badTri = SampleModel();
    // Index 4 is one past the last of the four 0-based points.
    badTri.triangles = {{0, 1, 4}};
    ModelDescription badQuad = SampleModel();
    badQuad.quads = {{0, 1, 3, 0xFFFFFFFFu}};
    // 0xFFFFFFF0 is an offset far past the end; 0x7FFFFFFF triangles would need about 2.6e10
    // bytes; 0xFFFFFFFF read as a signed count is -1.
    const std::vector<std::vector<unsigned char>> models = {
        std::vector<unsigned char>(good.begin(), good.begin() + 275),  // short header
        std::vector<unsigned char>(20, 0),
        patched(0, static_cast<uint32_t>(good.size() + 1)),  // offset past the end
        patched(0, 0xFFFFFFF0u),
        patched(4, 5),                        // one point more than stored
        patched(8, 0x7FFFFFFF),               // counts past the end
        patched(12, 0xFFFFFFFFu),             // a negative count
        std::vector<unsigned char>(good.begin(), good.end() - 1),  // last quad cut
        ModelBytes(badTri),
        ModelBytes(badQuad),
        longName,
    };
    for (size_t i = 0; i < models.size(); ++i) {
        // Cleared inside the loop so each bad model is the only one under id 150.
        ZClearGeoModels();
        RegisterModel(150, models[i]);
        GObject g;
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.createFromResource(150, 1, 0), 0) << i;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(Lines(err), 1) << i << ": " << err;
        // rfind with position 0 matches only at the start, so this checks that the message begins
        // with the prefix.
        EXPECT_EQ(err.rfind("GObject::createFromResource: ", 0), 0u) << err;
        EXPECT_EQ(g.points, nullptr) << i;
        EXPECT_EQ(g.otree, nullptr) << i;
        EXPECT_EQ(g.nPts, 0) << i;
    }
}

// Messages of the description create still come through: an empty name is only warned about
// (result 1), while geon 0 is refused (result 0).
TEST_F(GeoModels, TheDescriptionCreateMessagesStillAppear) {
    ModelDescription unnamed = SampleModel();
    unnamed.name = "";
    RegisterModel(144, ModelBytes(unnamed));
    RegisterModel(145, ModelBytes(SampleModel()));
    struct Case {
        unsigned id;
        int geon;
        int result;
        std::string message;
    };
    const Case cases[] = {
        {144, 2, 1, "GObject::GObject:  Geo Name too short (zlgeo 2)\n"},
        {145, 0, 0, "GObject::GObject:  bad Geo Number (zlgeo 0)\n"},
    };
    for (const Case& c : cases) {
        GObject g;
        testing::internal::CaptureStderr();
        EXPECT_EQ(g.createFromResource(c.id, c.geon, 0), c.result);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.message);
    }
}

}  // namespace
