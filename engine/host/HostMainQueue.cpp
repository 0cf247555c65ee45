// The main-thread task queue and the background operation threads.
#include "HostMainQueue.h"

#include "HostClock.h"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine::host {
namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id g_mainThread = std::this_thread::get_id();

// Guards g_mainTasks, g_delayedTasks and g_delayedOrder alike, so each post and each drain sees
// all three in one consistent state.
std::mutex g_mainMutex;
std::deque<std::function<void()>> g_mainTasks;

struct DelayedTask {
    int64_t due;     // host-clock microseconds
    // Breaks ties in the drain's sort, so tasks due at the same microsecond run in the order they
    // were posted.
    uint64_t order;  // posting order among tasks due at the same time
    std::function<void()> task;
};
std::vector<DelayedTask> g_delayedTasks;
uint64_t g_delayedOrder = 0;

// Joins the remaining operation threads when the process ends.
struct OperationThreads {
    std::mutex mutex;
    std::vector<std::thread> threads;
    ~OperationThreads() { joinAll(); }
    void joinAll() {
        // The list is swapped out under the lock and joined outside it, so a running task can
        // still start another operation; threads added during the join wait for the next joinAll.
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.swap(threads);
        }
        for (std::thread& t : running) t.join();
    }
};

OperationThreads& operations() {
    // Built on first use and destroyed at exit, when its destructor joins whatever threads remain.
    static OperationThreads threads;
    return threads;
}

}  // namespace

void postToMainQueue(std::function<void()> task) {
    if (!task) return;
    std::lock_guard<std::mutex> lock(g_mainMutex);
    g_mainTasks.push_back(std::move(task));
}

void postToMainQueueAfter(double seconds, std::function<void()> task) {
    if (!task) return;
    // Truncated to whole microseconds: 0.25 s gives 250000, and zero or negative gives 0, due at
    // once.
    const int64_t delay = seconds > 0 ? static_cast<int64_t>(seconds * 1e6) : 0;
    const int64_t due = clock().nowMicroseconds() + delay;
    std::lock_guard<std::mutex> lock(g_mainMutex);
    g_delayedTasks.push_back(DelayedTask{due, g_delayedOrder++, std::move(task)});
}

size_t drainMainQueue() {
    // Tasks are moved out under the lock and run after it is released, so a task may post again
    // without deadlock; what it posts waits for the next drain.
    std::deque<std::function<void()>> batch;
    std::vector<DelayedTask> due;
    {
        const int64_t now = clock().nowMicroseconds();
        std::lock_guard<std::mutex> lock(g_mainMutex);
        batch.swap(g_mainTasks);
        // Due tasks move to the front in their stored order; the rest stay behind for later
        // drains.
        auto notDue = std::stable_partition(g_delayedTasks.begin(), g_delayedTasks.end(),
                                            [now](const DelayedTask& t) { return t.due <= now; });
        due.assign(std::make_move_iterator(g_delayedTasks.begin()), std::make_move_iterator(notDue));
        g_delayedTasks.erase(g_delayedTasks.begin(), notDue);
    }
    std::sort(due.begin(), due.end(), [](const DelayedTask& a, const DelayedTask& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& task : batch) task();
    for (auto& task : due) task.task();
    return batch.size() + due.size();
}

bool isMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

size_t pendingMainQueueTasks() {
    std::lock_guard<std::mutex> lock(g_mainMutex);
    // Counts delayed tasks that are not yet due as well.
    return g_mainTasks.size() + g_delayedTasks.size();
}

void runOnOperationQueue(std::function<void()> task) {
    if (!task) return;
    OperationThreads& ops = operations();
    std::lock_guard<std::mutex> lock(ops.mutex);
    // Constructing the std::thread starts the task at once; the thread is kept only so it can be
    // joined.
    ops.threads.emplace_back(std::move(task));
}

void waitForOperationQueues() {
    operations().joinAll();
}

}  // namespace engine::host
