// The version resource of zelloid.dll as Windows reads it back: the module
// the engine runs in, found by its file name.
#include "version_resource_fixture.h"

#include "zelloid.h"

namespace {

// SetUp runs before each test: it stops the test when g_pZL is null, then has the fixture read the
// version resource of the module loaded as zelloid.dll, which every check below then reads.
class VersionResource : public VersionResourceFixture {
protected:
    void SetUp() override {
        ASSERT_NE(g_pZL, nullptr);  // the engine is loaded
        ASSERT_NO_FATAL_FAILURE(readVersionResource(GetModuleHandleA("zelloid.dll")));
    }
};

TEST_F(VersionResource, FixedFileAndProductVersions) {
    const VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_NO_FATAL_FAILURE(readFixedFileInfo(&fixed));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010001u);     // 1.1
    EXPECT_EQ(fixed->dwFileVersionLS, 0x0000000eu);     // 0.14
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00020001u);  // 2.1
    EXPECT_EQ(fixed->dwProductVersionLS, 0x0000000eu);  // 0.14
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
}

TEST_F(VersionResource, OneTranslationUsEnglishUnicode) {
    expectOneTranslationUsEnglishUnicode();
}

TEST_F(VersionResource, StringsReadBackAsWritten) {
    expectStrings({
        {"Comments", "Dynamics DLL for PC"},
        {"FileDescription", "Zelloid DLL"},
        {"FileVersion", "1, 1, 0, 14"},
        {"InternalName", "Zelloid"},
        {"LegalTrademarks", "Zelloid"},
        {"OriginalFilename", "Zelloid.DLL"},
        {"ProductName", "Zelloid Dynamic Link Library"},
        {"ProductVersion", "2, 1, 0, 14"},
    });
}

// These four names must not appear in the string table the fixture read.
TEST_F(VersionResource, NoCompanyAndNoRightsNotice) {
    expectNoStrings({"CompanyName", "LegalCopyright", "PrivateBuild", "SpecialBuild"});
}

}  // namespace
