// The main-thread task queue and the background operation threads.
#include "HostMainQueue.h"

#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace engine::host {
namespace {

// Static initialisation runs on the thread that starts the program.
const std::thread::id g_mainThread = std::this_thread::get_id();

// Guards g_mainTasks; every read or write of the deque in this file takes this lock first.
std::mutex g_mainMutex;
std::deque<std::function<void()>> g_mainTasks;

// Joins the remaining operation threads when the process ends.
struct OperationThreads {
    std::mutex mutex;
    std::vector<std::thread> threads;
    ~OperationThreads() { joinAll(); }
    void joinAll() {
        // The threads are swapped out under the lock and joined outside it, so a running task can
        // still call runOnOperationQueue without blocking on this lock; threads added during the
        // joins wait for the next joinAll.
        std::vector<std::thread> running;
        {
            std::lock_guard<std::mutex> lock(mutex);
            running.swap(threads);
        }
        for (std::thread& t : running) t.join();
    }
};

OperationThreads& operations() {
    // Made on first use and destroyed at process exit, when its destructor joins whatever threads
    // remain.
    static OperationThreads threads;
    return threads;
}

}  // namespace

void postToMainQueue(std::function<void()> task) {
    if (!task) return;
    std::lock_guard<std::mutex> lock(g_mainMutex);
    g_mainTasks.push_back(std::move(task));
}

size_t drainMainQueue() {
    std::deque<std::function<void()>> batch;
    {
        std::lock_guard<std::mutex> lock(g_mainMutex);
        // The swap empties the shared queue, and the batch then runs without the lock, so a task
        // may post more tasks; those run on the next drain, not this one.
        batch.swap(g_mainTasks);
    }
    for (auto& task : batch) task();
    // The number of tasks run: three posted before the call gives 3.
    return batch.size();
}

bool isMainThread() {
    return std::this_thread::get_id() == g_mainThread;
}

size_t pendingMainQueueTasks() {
    std::lock_guard<std::mutex> lock(g_mainMutex);
    return g_mainTasks.size();
}

void runOnOperationQueue(std::function<void()> task) {
    if (!task) return;
    OperationThreads& ops = operations();
    std::lock_guard<std::mutex> lock(ops.mutex);
    // Each task gets its own thread, which starts here, before this function returns.
    ops.threads.emplace_back(std::move(task));
}

void waitForOperationQueues() {
    operations().joinAll();
}

}  // namespace engine::host
