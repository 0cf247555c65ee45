// The client's two sides. The main thread sends requests and delivers responses; the worker only
// performs transfers. The worker never creates, retains, releases or destroys an engine object:
// reference counts and object ids are main-thread values, so a request's queue reference is handed
// on to the main thread with the result, and the response object is made on the main thread.
#include "CCHttpClient.h"

#include "CCArray.h"
#include "CCCommon.h"
#include "CCDirector.h"
#include "CCScheduler.h"
#include "ccMacros.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <utility>

namespace engine::extension {
namespace detail {

// What the worker reads of the client's settings, copied under the request-queue lock.
struct HttpTransferSettings {
    int timeoutForConnect = 0;
    int timeoutForRead = 0;
    std::string caCertificateFile;
};

// One finished transfer on its way to the main thread.
struct HttpResult {
    CCHttpRequest* request = nullptr;  // the reference the request queue held, released on delivery
    bool succeed = false;
    int responseCode = -1;
    std::vector<char> responseData;
    std::vector<char> responseHeader;
    std::string errorText;
};

// Where libcurl's body or header bytes go, and how many may come.
struct HttpSink {
    std::vector<char>* bytes = nullptr;
    size_t limit = 0;
    bool overflowed = false;
};

// One libcurl transfer, worker thread only.
struct HttpTransfer {
    CURL* curl = nullptr;           // owned by the caller of configureTransfer
    curl_slist* headers = nullptr;  // owned by the caller of configureTransfer
    const CCHttpRequest* request = nullptr;
    const HttpTransferSettings* settings = nullptr;
    char* errorBuffer = nullptr;
    std::atomic<bool>* quit = nullptr;  // the client's quit flag
    HttpResult* result = nullptr;
    HttpSink body;
    HttpSink header;
    CURLcode performCode = CURLE_OK;
};

}  // namespace detail

namespace {

static_assert(CURL_ERROR_SIZE == 256, "the client's error buffer is sized for libcurl's error text");

CCHttpClient* s_pHttpClient = nullptr;  // owned: destroyed by purgeSharedHttpClient
bool s_bCurlInitialised = false;

// A chain of redirects is cut off after this many, so no server can keep a transfer bouncing.
constexpr long kMaxRedirects = 10;

// The most header bytes of one response (every redirect's headers together).
constexpr size_t kMaxResponseHeaderSize = size_t{64} << 10;

template <typename T>
bool setOption(CURL* curl, CURLoption option, T value) {
    return curl_easy_setopt(curl, option, value) == CURLE_OK;
}

bool hasHttpsScheme(const std::string& url) {
    static const char kScheme[] = "https://";
    if (url.size() < sizeof kScheme - 1) return false;
    for (size_t i = 0; i < sizeof kScheme - 1; ++i) {
        if (std::tolower(static_cast<unsigned char>(url[i])) != kScheme[i]) return false;
    }
    return true;
}

// libcurl's progress callback: a non-zero answer breaks the transfer off.
int checkQuit(void* quit, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<std::atomic<bool>*>(quit)->load() ? 1 : 0;
}

// The options of each method; only GET and DELETE follow redirects.
bool configureMethod(detail::HttpTransfer& transfer) {
    CURL* curl = transfer.curl;
    const std::vector<char>& body = transfer.request->getRequestData();
    switch (transfer.request->getRequestType()) {
        case CCHttpRequestType::Get:
            return setOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
        case CCHttpRequestType::Post:
            return setOption(curl, CURLOPT_POST, 1L) && setOption(curl, CURLOPT_POSTFIELDS, body.data()) &&
                   setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        case CCHttpRequestType::Put:
            return setOption(curl, CURLOPT_CUSTOMREQUEST, "PUT") && setOption(curl, CURLOPT_POSTFIELDS, body.data()) &&
                   setOption(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
        case CCHttpRequestType::Delete:
            return setOption(curl, CURLOPT_CUSTOMREQUEST, "DELETE") && setOption(curl, CURLOPT_FOLLOWLOCATION, 1L);
        case CCHttpRequestType::Unknown:
            break;
    }
    return false;
}

}  // namespace

CCHttpClient* CCHttpClient::sharedHttpClient() {
    if (s_pHttpClient == nullptr) {
        // libcurl's global set-up is not thread-safe: it runs once, here on the main thread,
        // before the worker exists.
        if (!s_bCurlInitialised) {
            const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
            if (code != CURLE_OK) {
                CCLog("CCHttpClient: curl_global_init failed (%s); every request will fail", curl_easy_strerror(code));
            }
            s_bCurlInitialised = true;
        }
        s_pHttpClient = new CCHttpClient();
    }
    return s_pHttpClient;
}

void CCHttpClient::purgeSharedHttpClient() {
    CCHttpClient* client = s_pHttpClient;
    if (client == nullptr) return;
    s_pHttpClient = nullptr;
    client->unscheduleDelivery();
    client->release();
}

CCHttpClient::CCHttpClient()
    : m_nTimeoutForConnect(30),
      m_nTimeoutForRead(60),
      m_pScheduler(nullptr),
      m_nPendingCount(0),
      m_bWorkerStarted(false),
      m_bDeliveryPaused(true),
      m_pRequestQueue(nullptr),
      m_pResponseQueue(nullptr),
      m_bQuit(false),
      m_errorBuffer{} {
    scheduleDelivery();
}

CCHttpClient::~CCHttpClient() {
    m_bQuit = true;
    if (m_bWorkerStarted) {
        {
            std::lock_guard<std::mutex> sleep(m_sleepMutex);
            m_sleepCondition.notify_all();
        }
        // A transfer in progress notices the quit flag in its progress check and ends at once.
        m_worker.join();
        // What was not performed or not delivered is let go here, on the main thread.
        CC_SAFE_RELEASE_NULL(m_pRequestQueue);
        for (detail::HttpResult& result : *m_pResponseQueue) CC_SAFE_RELEASE(result.request);
        delete m_pResponseQueue;
        m_pResponseQueue = nullptr;
    }
    CC_SAFE_RELEASE(m_pScheduler);
    if (s_pHttpClient == this) s_pHttpClient = nullptr;
}

// The delivery callback runs every frame while it is resumed; it stays registered, paused,
// whenever no response is pending, so an idle client costs the frame loop nothing.
void CCHttpClient::scheduleDelivery() {
    m_pScheduler = CCDirector::sharedDirector()->getScheduler();
    CC_SAFE_RETAIN(m_pScheduler);
    if (m_pScheduler == nullptr) {
        CCLog("CCHttpClient: the director has no scheduler; responses cannot be delivered");
        return;
    }
    m_pScheduler->scheduleSelector(static_cast<ScheduleHandler>(&CCHttpClient::deliverNextResponse), this, 0, false);
    pauseDelivery();
}

void CCHttpClient::resumeDelivery() {
    m_bDeliveryPaused = false;
    if (m_pScheduler != nullptr) m_pScheduler->resumeTarget(this);
}

void CCHttpClient::pauseDelivery() {
    m_bDeliveryPaused = true;
    if (m_pScheduler != nullptr) m_pScheduler->pauseTarget(this);
}

void CCHttpClient::unscheduleDelivery() {
    m_bDeliveryPaused = true;
    if (m_pScheduler == nullptr) return;
    m_pScheduler->unscheduleSelector(static_cast<ScheduleHandler>(&CCHttpClient::deliverNextResponse), this);
    CC_SAFE_RELEASE_NULL(m_pScheduler);
}

void CCHttpClient::setTimeoutForConnect(int seconds) {
    std::lock_guard<std::mutex> lock(m_requestQueueMutex);
    m_nTimeoutForConnect = seconds;
}

void CCHttpClient::setTimeoutForRead(int seconds) {
    std::lock_guard<std::mutex> lock(m_requestQueueMutex);
    m_nTimeoutForRead = seconds;
}

void CCHttpClient::setCaCertificateFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(m_requestQueueMutex);
    m_sCaCertificateFile = path;
}

void CCHttpClient::ensureWorkerStarted() {
    if (m_bWorkerStarted) return;
    m_pRequestQueue = new CCArray();
    m_pResponseQueue = new std::deque<detail::HttpResult>();
    m_bQuit = false;
    m_worker = std::thread(&CCHttpClient::workerThreadMain, this);
    m_bWorkerStarted = true;
}

void CCHttpClient::send(CCHttpRequest* request) {
    ensureWorkerStarted();
    if (request == nullptr) {
        CCLog("CCHttpClient::send: the request is null; nothing is sent (make one with new CCHttpRequest)");
        return;
    }
    ++m_nPendingCount;
    {
        std::lock_guard<std::mutex> lock(m_requestQueueMutex);
        m_pRequestQueue->addObject(request);
    }
    resumeDelivery();
    std::lock_guard<std::mutex> sleep(m_sleepMutex);
    m_sleepCondition.notify_one();
}

void CCHttpClient::deliverNextResponse(float /*dt*/) {
    detail::HttpResult result;
    bool delivered = false;
    {
        std::lock_guard<std::mutex> lock(m_responseQueueMutex);
        if (m_pResponseQueue != nullptr && !m_pResponseQueue->empty()) {
            result = std::move(m_pResponseQueue->front());
            m_pResponseQueue->pop_front();
            delivered = true;
        }
    }
    // A handler may purge the client; it stays alive until this delivery is over.
    retain();
    if (delivered) {
        --m_nPendingCount;
        CCHttpResponse* response = new CCHttpResponse(result.request);
        result.request->release();  // the queue's reference, handed over by the worker
        response->setSucceed(result.succeed);
        response->setResponseCode(result.responseCode);
        response->setResponseData(std::move(result.responseData));
        response->setResponseHeader(std::move(result.responseHeader));
        response->setErrorBuffer(result.errorText.c_str());
        CCHttpRequest* request = response->getHttpRequest();
        CCObject* target = request->getTarget();
        HttpResponseHandler selector = request->getSelector();
        if (target != nullptr && selector != nullptr) (target->*selector)(this, response);
        response->release();
    }
    if (m_nPendingCount == 0) pauseDelivery();
    release();
}

bool CCHttpClient::requestQueueIsEmpty() {
    std::lock_guard<std::mutex> lock(m_requestQueueMutex);
    return m_pRequestQueue->count() == 0;
}

void CCHttpClient::workerThreadMain() {
    while (!m_bQuit) {
        CCHttpRequest* request = nullptr;
        detail::HttpTransferSettings settings;
        {
            std::lock_guard<std::mutex> lock(m_requestQueueMutex);
            if (m_pRequestQueue->count() > 0) {
                request = static_cast<CCHttpRequest*>(m_pRequestQueue->objectAtIndex(0));
                // Not released: the queue's reference travels on with the result.
                m_pRequestQueue->removeObjectAtIndex(0, false);
                settings.timeoutForConnect = m_nTimeoutForConnect;
                settings.timeoutForRead = m_nTimeoutForRead;
                settings.caCertificateFile = m_sCaCertificateFile;
            }
        }
        if (request == nullptr) {
            // The sleep lock is held from the check to the wait, and send signals under it, so a
            // request queued in between is never missed.
            std::unique_lock<std::mutex> sleep(m_sleepMutex);
            while (!m_bQuit && requestQueueIsEmpty()) m_sleepCondition.wait(sleep);
            continue;
        }
        detail::HttpResult result;
        result.request = request;
        performRequest(request, settings, result);
        std::lock_guard<std::mutex> lock(m_responseQueueMutex);
        m_pResponseQueue->push_back(std::move(result));
    }
}

void CCHttpClient::performRequest(CCHttpRequest* request, const detail::HttpTransferSettings& settings,
                                  detail::HttpResult& result) {
    // No text of an earlier transfer may reach this response.
    m_errorBuffer[0] = '\0';
    if (request->getRequestType() == CCHttpRequestType::Unknown) {
        result.errorText = "unsupported request type: set Get, Post, Put or Delete before sending";
        return;
    }
    detail::HttpTransfer transfer;
    transfer.curl = curl_easy_init();
    if (transfer.curl == nullptr) {
        result.errorText = "cannot create a libcurl handle";
        return;
    }
    transfer.request = request;
    transfer.settings = &settings;
    transfer.errorBuffer = m_errorBuffer;
    transfer.quit = &m_bQuit;
    transfer.result = &result;
    transfer.body = {&result.responseData, request->getMaxResponseSize(), false};
    transfer.header = {&result.responseHeader, kMaxResponseHeaderSize, false};

    const bool configured = configureTransfer(transfer) && configureMethod(transfer);
    result.succeed = configured && performTransfer(transfer);
    if (transfer.body.overflowed || transfer.header.overflowed || transfer.performCode == CURLE_FILESIZE_EXCEEDED) {
        // Nothing of an answer that was too long is handed on.
        result.succeed = false;
        result.responseData.clear();
        result.responseData.shrink_to_fit();
        result.errorText =
            transfer.header.overflowed
                ? "the response headers were longer than " + std::to_string(kMaxResponseHeaderSize) + " bytes"
                : "the response body was longer than the " + std::to_string(request->getMaxResponseSize()) +
                      " bytes the request accepts";
    } else if (!result.succeed) {
        result.errorText = m_errorBuffer;
        if (result.errorText.empty()) {
            if (!configured) {
                // libcurl refuses, for instance, a URL longer than it accepts; the text names
                // the start of it.
                result.errorText = "libcurl refused an option for '" + std::string(request->getUrl()).substr(0, 100) +
                                   "'; check the URL and the client's settings";
            } else if (transfer.performCode != CURLE_OK) {
                result.errorText = curl_easy_strerror(transfer.performCode);
            }
        }
    }
    curl_easy_cleanup(transfer.curl);
    curl_slist_free_all(transfer.headers);
}

bool CCHttpClient::configureTransfer(detail::HttpTransfer& transfer) {
    CURL* curl = transfer.curl;
    const detail::HttpTransferSettings& settings = *transfer.settings;
    const std::string url = transfer.request->getUrl();
    if (!setOption(curl, CURLOPT_ERRORBUFFER, transfer.errorBuffer) ||
        !setOption(curl, CURLOPT_TIMEOUT, static_cast<long>(settings.timeoutForRead)) ||
        !setOption(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(settings.timeoutForConnect)) ||
        !setOption(curl, CURLOPT_SSL_VERIFYPEER, 1L) || !setOption(curl, CURLOPT_SSL_VERIFYHOST, 2L) ||
        !setOption(curl, CURLOPT_SSLVERSION, static_cast<long>(CURL_SSLVERSION_TLSv1_2))) {
        return false;
    }
    if (!settings.caCertificateFile.empty() && !setOption(curl, CURLOPT_CAINFO, settings.caCertificateFile.c_str())) {
        return false;
    }
    // Signals cannot serve time-outs on a worker thread; only web addresses are fetched, and a
    // redirect never leaves https for plain http.
    if (!setOption(curl, CURLOPT_NOSIGNAL, 1L) || !setOption(curl, CURLOPT_PROTOCOLS_STR, "http,https") ||
        !setOption(curl, CURLOPT_REDIR_PROTOCOLS_STR, hasHttpsScheme(url) ? "https" : "http,https") ||
        !setOption(curl, CURLOPT_MAXREDIRS, kMaxRedirects)) {
        return false;
    }
    const std::vector<std::string>& headers = transfer.request->getHeaders();
    if (!headers.empty()) {
        for (const std::string& header : headers) {
            curl_slist* appended = curl_slist_append(transfer.headers, header.c_str());
            if (appended == nullptr) return false;
            transfer.headers = appended;
        }
        if (!setOption(curl, CURLOPT_HTTPHEADER, transfer.headers)) return false;
    }
    using WriteFunction = size_t (*)(char*, size_t, size_t, void*);
    return setOption(curl, CURLOPT_URL, url.c_str()) &&
           setOption(curl, CURLOPT_WRITEFUNCTION, static_cast<WriteFunction>(&CCHttpClient::appendBytes)) &&
           setOption(curl, CURLOPT_WRITEDATA, static_cast<void*>(&transfer.body)) &&
           setOption(curl, CURLOPT_HEADERFUNCTION, static_cast<WriteFunction>(&CCHttpClient::appendBytes)) &&
           setOption(curl, CURLOPT_HEADERDATA, static_cast<void*>(&transfer.header)) &&
           // A declared length above the limit is refused before the body comes.
           setOption(curl, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(transfer.body.limit)) &&
           // The progress check lets a client that is being destroyed break off its transfer.
           setOption(curl, CURLOPT_NOPROGRESS, 0L) && setOption(curl, CURLOPT_XFERINFOFUNCTION, &checkQuit) &&
           setOption(curl, CURLOPT_XFERINFODATA, static_cast<void*>(transfer.quit));
}

bool CCHttpClient::performTransfer(detail::HttpTransfer& transfer) {
    transfer.performCode = curl_easy_perform(transfer.curl);
    if (transfer.performCode != CURLE_OK) return false;
    long code = -1;
    if (curl_easy_getinfo(transfer.curl, CURLINFO_RESPONSE_CODE, &code) != CURLE_OK) return false;
    transfer.result->responseCode = static_cast<int>(code);
    return code == 200;
}

size_t CCHttpClient::appendBytes(char* data, size_t size, size_t count, void* sink) {
    auto* to = static_cast<detail::HttpSink*>(sink);
    const size_t length = size * count;
    if (length > to->limit - std::min(to->limit, to->bytes->size())) {
        // A count other than the one given breaks the transfer off.
        to->overflowed = true;
        return length == 0 ? 1 : 0;
    }
    to->bytes->insert(to->bytes->end(), data, data + length);
    return length;
}

}  // namespace engine::extension
