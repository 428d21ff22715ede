// worker_threads_main.cpp - a GoogleTest main that runs every test on the
// worker thread count that ZELLOID_THREADS asks for, set anew before each
// test: a test that tries its own counts and ends on one thread does not
// leave the tests after it on one thread.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "base/worker_pool.h"

namespace {

class ThreadsPerTest : public ::testing::EmptyTestEventListener {
public:
    explicit ThreadsPerTest(int threads) : threads_(threads) {}
    void OnTestStart(const ::testing::TestInfo&) override { zl::setWorkerThreadsForTesting(threads_); }

private:
    int threads_;
};

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    const int threads = zl::threadSetting(std::getenv("ZELLOID_THREADS"));
    std::printf("every test starts on %d worker thread%s (ZELLOID_THREADS)\n", threads, threads == 1 ? "" : "s");
    ::testing::UnitTest::GetInstance()->listeners().Append(new ThreadsPerTest(threads));
    return RUN_ALL_TESTS();
}
