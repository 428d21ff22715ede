// Common set-up of the about box's tests: the library-wide state as after a
// fresh load (module handle kept, no box open, empty buffer).
#pragma once

#include <gtest/gtest.h>

#include "about_box.h"
#include "module_handle.h"

class AboutBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        DllMain(ModuleOfAddress(reinterpret_cast<const void*>(&OpenAboutBox)), DLL_PROCESS_ATTACH, nullptr);
        twkabout::g_open = 0;
        twkabout::g_text[0] = '\0';
    }
    void TearDown() override { twkabout::g_open = 0; }
};
