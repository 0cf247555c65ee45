// Work handed to the main thread, and work run off it. Any thread may post a task to the main
// queue; the director drains the queue once per frame on the main thread, so a task runs on a
// later frame, never inline in the call that posted it. Background operations run each on a
// thread of its own.
#pragma once

#include <cstddef>
#include <functional>

namespace engine::host {

// Queues a task for the main thread. Safe from any thread.
void postToMainQueue(std::function<void()> task);

// Queues a task for the main thread that runs at the first drain when the host clock has moved on
// by `seconds` (a negative delay counts as none). Safe from any thread.
void postToMainQueueAfter(double seconds, std::function<void()> task);

// Runs, in posting order, the tasks queued before this call, then the delayed tasks that are due,
// earliest first; tasks they post wait for the next drain. Returns how many ran. Main thread only
// (the director calls it once per frame).
size_t drainMainQueue();

// True on the process's main thread (the one that started the program).
bool isMainThread();

// Number of tasks waiting, delayed ones included.
size_t pendingMainQueueTasks();

// Starts a task on a new background thread (the stand-in for a new operation queue).
void runOnOperationQueue(std::function<void()> task);

// Waits until every background task started so far has finished. Also done at process exit.
void waitForOperationQueues();

}  // namespace engine::host
