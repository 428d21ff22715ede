// Included by one file of a test program that draws with GL: checks for
// leaks after the last test, while the GL driver is still loaded, so that the
// suppressions can name Mesa's own allocations (the check at process exit
// would see them only as unknown modules).
#pragma once

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

class EarlyLeakCheck : public ::testing::Environment {
public:
    void TearDown() override {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_do_leak_check();
#endif
    }
};

inline const ::testing::Environment* const kEarlyLeakCheck =
    ::testing::AddGlobalTestEnvironment(new EarlyLeakCheck);
