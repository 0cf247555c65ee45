// The HTTP client: requests are performed one at a time by one worker thread through libcurl, and
// each response is handed back on the main thread, one per frame, to its request's target.
#pragma once

#include "CCHttpRequest.h"
#include "CCHttpResponse.h"
#include "CCObject.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

namespace engine {
class CCArray;
class CCScheduler;
}  // namespace engine

namespace engine::extension {

namespace detail {
struct HttpResult;
struct HttpTransfer;
struct HttpTransferSettings;
}  // namespace detail

class CCHttpClient : public CCObject {
public:
    // The client, made on the first call, which must be on the main thread; its delivery is
    // registered with the director's scheduler. Not autoreleased: the instance lives until
    // purgeSharedHttpClient.
    static CCHttpClient* sharedHttpClient();
    // Stops the worker (a transfer in progress is broken off), drops the responses not yet
    // delivered without calling their targets, and destroys the client. Main thread only.
    static void purgeSharedHttpClient();

    // Queues `request` (retained until its response is delivered) and wakes the worker. The first
    // call starts the worker. A null request is ignored. Main thread only.
    void send(CCHttpRequest* request);

    // Seconds allowed to establish a connection.
    int getTimeoutForConnect() const { return m_nTimeoutForConnect; }
    void setTimeoutForConnect(int seconds);
    // Seconds allowed for a whole transfer, connection included.
    int getTimeoutForRead() const { return m_nTimeoutForRead; }
    void setTimeoutForRead(int seconds);

    // A PEM file of certificate authorities to trust instead of the system's; empty for the
    // system's. Peer and host-name verification stay on either way.
    const std::string& getCaCertificateFile() const { return m_sCaCertificateFile; }
    void setCaCertificateFile(const std::string& path);

    // Requests sent and not yet delivered.
    int getPendingCount() const { return m_nPendingCount; }
    // True while no response is pending: the delivery callback then costs nothing per frame.
    bool isDeliveryPaused() const { return m_bDeliveryPaused; }

    // Run by the scheduler every frame while responses are pending: delivers at most one response
    // and pauses itself when none is pending any more.
    void deliverNextResponse(float dt);

private:
    CCHttpClient();
    ~CCHttpClient() override;

    void scheduleDelivery();
    void resumeDelivery();
    void pauseDelivery();
    void unscheduleDelivery();
    void ensureWorkerStarted();
    void workerThreadMain();
    bool requestQueueIsEmpty();
    void performRequest(CCHttpRequest* request, const detail::HttpTransferSettings& settings,
                        detail::HttpResult& result);
    static bool configureTransfer(detail::HttpTransfer& transfer);
    static bool performTransfer(detail::HttpTransfer& transfer);
    static size_t appendBytes(char* data, size_t size, size_t count, void* sink);

    int m_nTimeoutForConnect;  // seconds
    int m_nTimeoutForRead;     // seconds
    std::string m_sCaCertificateFile;

    // Main thread only.
    CCScheduler* m_pScheduler;  // retained: the director's scheduler when the client was made
    int m_nPendingCount;
    bool m_bWorkerStarted;
    bool m_bDeliveryPaused;

    // Shared with the worker. The request queue is touched only under m_requestQueueMutex, the
    // response queue only under m_responseQueueMutex; m_sleepMutex with m_sleepCondition lets the
    // idle worker wait without missing a request. Lock order: m_sleepMutex before
    // m_requestQueueMutex; m_responseQueueMutex is never held with another lock. The settings
    // above are written under m_requestQueueMutex, where the worker reads them.
    CCArray* m_pRequestQueue;                          // retained; each request retained by the queue
    std::deque<detail::HttpResult>* m_pResponseQueue;  // owned; each result holds its request's reference
    std::mutex m_requestQueueMutex;
    std::mutex m_responseQueueMutex;
    std::mutex m_sleepMutex;
    std::condition_variable m_sleepCondition;
    std::atomic<bool> m_bQuit;
    std::thread m_worker;

    // Worker thread only: libcurl writes its error text here during a transfer.
    static constexpr size_t kErrorBufferSize = 256;
    char m_errorBuffer[kErrorBufferSize];
};

}  // namespace engine::extension
