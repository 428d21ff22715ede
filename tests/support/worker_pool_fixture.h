// worker_pool_fixture.h - tests run for each of several worker thread counts.
#ifndef ZELLOID_TESTS_WORKER_POOL_FIXTURE_H
#define ZELLOID_TESTS_WORKER_POOL_FIXTURE_H

#include <gtest/gtest.h>

#include "base/worker_pool.h"

/// Sets the thread count (the test's parameter) and registers one pool user
/// for the test's length.
class WorkerPoolThreads : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        zl::setWorkerThreadsForTesting(GetParam());
        zl::addPoolUser();
    }
    void TearDown() override {
        zl::removePoolUser();
        zl::setWorkerThreadsForTesting(1);
    }
};

#endif  // ZELLOID_TESTS_WORKER_POOL_FIXTURE_H
