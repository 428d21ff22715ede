// The version resource of twkabout.dll as Windows reads it back: the DLL
// loaded by its file name, its file found through the module, read with
// GetFileVersionInfoA.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

class VersionResource : public testing::Test {
protected:
    void SetUp() override {
        static HMODULE module = LoadLibraryA("twkabout.dll");
        ASSERT_NE(module, nullptr);
        char path[MAX_PATH] = "";
        ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(path, &handle);
        ASSERT_GT(size, 0u);
        info_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info_.data()));
    }
    // The value under subBlock; false when there is none.
    bool query(const char* subBlock, void** value, UINT* length) {
        return VerQueryValueA(info_.data(), subBlock, value, length) != 0;
    }
    std::vector<char> info_;
};

TEST_F(VersionResource, FixedFileAndProductVersions) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(query("\\", &value, &length));
    ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
    const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
    EXPECT_EQ(fixed->dwSignature, 0xfeef04bdu);
    EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);     // 1.0
    EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);     // 0.0
    EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);  // 1.0
    EXPECT_EQ(fixed->dwProductVersionLS, 0x00000000u);  // 0.0
    EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_DLL));
    EXPECT_EQ(fixed->dwFileOS, static_cast<DWORD>(VOS__WINDOWS32));
}

TEST_F(VersionResource, OneTranslationUsEnglishUnicode) {
    void* value = nullptr;
    UINT length = 0;
    ASSERT_TRUE(query("\\VarFileInfo\\Translation", &value, &length));
    ASSERT_EQ(length, 4u);
    const auto* words = static_cast<const WORD*>(value);
    EXPECT_EQ(words[0], 0x0409);  // US English
    EXPECT_EQ(words[1], 1200);    // Unicode
}

TEST_F(VersionResource, StringsReadBackAsWritten) {
    struct Entry {
        const char* name;
        const char* value;
    };
    const Entry entries[] = {
        {"Comments", "About box DLL for PC"},
        {"FileDescription", "Tarnwick about box DLL"},
        {"FileVersion", "1, 0, 0, 0"},
        {"InternalName", "twkabout"},
        {"OriginalFilename", "twkabout.dll"},
        {"ProductName", "Tarnwick"},
        {"ProductVersion", "1, 0, 0, 0"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        const std::string block = std::string("\\StringFileInfo\\040904b0\\") + e.name;
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(query(block.c_str(), &value, &length));
        EXPECT_EQ(std::string(static_cast<const char*>(value)), e.value);
    }
}

TEST_F(VersionResource, NoCompanyNoTrademarkAndNoRightsNotice) {
    for (const char* name : {"CompanyName", "LegalCopyright", "LegalTrademarks", "PrivateBuild", "SpecialBuild"}) {
        SCOPED_TRACE(name);
        const std::string block = std::string("\\StringFileInfo\\040904b0\\") + name;
        void* value = nullptr;
        UINT length = 0;
        EXPECT_FALSE(query(block.c_str(), &value, &length));
    }
}

// The dialog resource 101 is still there beside the version resource: both
// resource scripts are linked into the one DLL.
TEST_F(VersionResource, DialogResourceBesideIt) {
    HMODULE module = GetModuleHandleA("twkabout.dll");
    ASSERT_NE(module, nullptr);
    EXPECT_NE(FindResourceA(module, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(5)), nullptr);  // RT_DIALOG
}

}  // namespace
