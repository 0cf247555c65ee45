// Observers of the audio engine's notifications.
#include "detail/AudioNotifications.h"

#include <vector>

#include "HostMainQueue.h"

namespace audio::detail {
namespace {

struct Observer {
    const void* owner;
    std::string name;
    std::function<void()> handler;
};

// Main thread only.
std::vector<Observer>& observers() {
    static std::vector<Observer> list;
    return list;
}

}  // namespace

void addAudioObserver(const void* owner, const std::string& name, std::function<void()> handler) {
    observers().push_back(Observer{owner, name, std::move(handler)});
}

void removeAudioObserver(const void* owner) {
    auto& list = observers();
    std::vector<Observer> kept;
    for (Observer& o : list) {
        if (o.owner != owner) kept.push_back(std::move(o));
    }
    list.swap(kept);
}

void postAudioNotification(const std::string& name) {
    if (!engine::host::isMainThread()) {
        engine::host::postToMainQueue([name] { postAudioNotification(name); });
        return;
    }
    // A snapshot of the handlers: an observer may remove itself or others while being told.
    std::vector<std::function<void()>> handlers;
    for (const Observer& o : observers()) {
        if (o.name == name) handlers.push_back(o.handler);
    }
    for (auto& handler : handlers) handler();
}

}  // namespace audio::detail
