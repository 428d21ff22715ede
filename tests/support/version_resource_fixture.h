// version_resource_fixture.h - a DLL's version resource as Windows reads it
// back, for the tests of the two DLLs: the module's file found through its
// handle, read with GetFileVersionInfoA, its values looked up with
// VerQueryValueA. Both resource scripts write one translation, US English in
// Unicode, so every string lies in the block 040904b0.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <initializer_list>
#include <string>
#include <vector>

class VersionResourceFixture : public testing::Test {
protected:
    /// A string of the resource and the value it must read back as.
    struct VersionString {
        const char* name;
        const char* value;
    };

    /// Reads the version resource of the module's file (fatal failures when
    /// there is no module or no resource).
    void readVersionResource(HMODULE module) {
        ASSERT_NE(module, nullptr);
        char path[MAX_PATH] = "";
        ASSERT_GT(GetModuleFileNameA(module, path, MAX_PATH), 0u);
        DWORD handle = 0;
        const DWORD size = GetFileVersionInfoSizeA(path, &handle);
        ASSERT_GT(size, 0u);
        info_.resize(size);
        ASSERT_TRUE(GetFileVersionInfoA(path, 0, size, info_.data()));
    }

    /// The value under subBlock; false when there is none.
    bool query(const char* subBlock, void** value, UINT* length) {
        return VerQueryValueA(info_.data(), subBlock, value, length) != 0;
    }

    /// The fixed file information, its signature checked (fatal failures
    /// when it is missing or of another size).
    void readFixedFileInfo(const VS_FIXEDFILEINFO** fixed) {
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(query("\\", &value, &length));
        ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
        *fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
        EXPECT_EQ((*fixed)->dwSignature, 0xfeef04bdu);
    }

    /// The translation table holds the one translation, US English in Unicode.
    void expectOneTranslationUsEnglishUnicode() {
        void* value = nullptr;
        UINT length = 0;
        ASSERT_TRUE(query("\\VarFileInfo\\Translation", &value, &length));
        ASSERT_EQ(length, 4u);
        const auto* words = static_cast<const WORD*>(value);
        EXPECT_EQ(words[0], 0x0409);  // US English
        EXPECT_EQ(words[1], 1200);    // Unicode
    }

    /// Each string is there and reads back as its value.
    void expectStrings(std::initializer_list<VersionString> strings) {
        for (const VersionString& s : strings) {
            SCOPED_TRACE(s.name);
            void* value = nullptr;
            UINT length = 0;
            ASSERT_TRUE(query(stringBlock(s.name).c_str(), &value, &length));
            EXPECT_EQ(std::string(static_cast<const char*>(value)), s.value);
        }
    }

    /// None of the strings is there.
    void expectNoStrings(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            SCOPED_TRACE(name);
            void* value = nullptr;
            UINT length = 0;
            EXPECT_FALSE(query(stringBlock(name).c_str(), &value, &length));
        }
    }

private:
    static std::string stringBlock(const char* name) {
        return std::string("\\StringFileInfo\\040904b0\\") + name;
    }

    std::vector<char> info_;
};
