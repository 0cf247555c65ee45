// The main-thread queue and background operations.
#include "HostMainQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace engine::host;

TEST(HostMainQueue, TasksRunInOrderOnTheDrainAndTasksTheyPostWaitForTheNext) {
    // Emptied first so that tasks left queued by an earlier test do not change the counts below.
    drainMainQueue();
    std::vector<int> order;
    postToMainQueue([&] { order.push_back(1); });
    postToMainQueue([&] {
        order.push_back(2);
        postToMainQueue([&] { order.push_back(3); });
    });
    EXPECT_TRUE(order.empty());
    // The drain runs only the two tasks queued when it began; task 3, posted during it, stays
    // pending.
    EXPECT_EQ(drainMainQueue(), 2u);
    EXPECT_EQ(order, (std::vector<int>{1, 2}));
    EXPECT_EQ(pendingMainQueueTasks(), 1u);
    EXPECT_EQ(drainMainQueue(), 1u);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(HostMainQueue, OperationsRunOffTheMainThreadAndHandResultsBack) {
    drainMainQueue();
    const std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> ranElsewhere{0};
    std::thread::id deliveredOn;
    for (int i = 0; i < 4; ++i) {
        runOnOperationQueue([&] {
            if (std::this_thread::get_id() != mainThread) ++ranElsewhere;
            postToMainQueue([&] { deliveredOn = std::this_thread::get_id(); });
        });
    }
    // All four operations finish here, so their four posted tasks are queued before the drain
    // below.
    waitForOperationQueues();
    EXPECT_EQ(ranElsewhere.load(), 4);
    EXPECT_EQ(drainMainQueue(), 4u);
    // The posted tasks run on whichever thread drains, here the test's main thread.
    EXPECT_EQ(deliveredOn, mainThread);
}

}  // namespace
