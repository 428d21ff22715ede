// The version resource of twkabout.dll as Windows reads it back: the DLL
// loaded by its file name.
#include "version_resource_fixture.h"

namespace {

class VersionResource : public VersionResourceFixture {
protected:
    void SetUp() override {
        static HMODULE module = LoadLibraryA("twkabout.dll");
        ASSERT_NO_FATAL_FAILURE(readVersionResource(module));
    }
};

TEST_F(VersionResource, FixedFileAndProductVersions) {
    const VS_FIXEDFILEINFO* fixed = nullptr;
    ASSERT_NO_FATAL_FAILURE(readFixedFileInfo(&fixed));
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);     // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);     // 0.0
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);  // 0.0
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
}

TEST_F(VersionResource, OneTranslationUsEnglishUnicode) {
    expectOneTranslationUsEnglishUnicode();
}

TEST_F(VersionResource, StringsReadBackAsWritten) {
    expectStrings({
        {"Comments", "About box DLL for PC"},
        {"FileDescription", "Tarnwick about box DLL"},
        {"FileVersion", "1, 0, 0, 0"},
        {"InternalName", "twkabout"},
        {"OriginalFilename", "twkabout.dll"},
        {"ProductName", "Tarnwick"},
        {"ProductVersion", "1, 0, 0, 0"},
    });
}

TEST_F(VersionResource, NoCompanyNoTrademarkAndNoRightsNotice) {
    expectNoStrings({"CompanyName", "LegalCopyright", "LegalTrademarks", "PrivateBuild", "SpecialBuild"});
}

// The dialog resource 101 is still there beside the version resource: both
// resource scripts are linked into the one DLL.
TEST_F(VersionResource, DialogResourceBesideIt) {
    HMODULE module = GetModuleHandleA("twkabout.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5)), nullptr);  // RT_DIALOG
}

}  // namespace
