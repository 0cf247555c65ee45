// Requests performed on the platform receiver by selector text; answers handed to the engine end.
#include "LinuxNDKHelper.h"

#include "HostLog.h"
#include "HostObject.h"
#include "NDKHelper.h"

#include <cstdio>
#include <cstdlib>
#include <exception>

namespace engine {
namespace {
// Null until SetNDKReciever is called; while it is null, deliverMessageToReceiver drops every
// request without logging.
host::HostObject* g_receiver = nullptr;  // weak: the application controller, alive for the process
}

void LinuxNDKHelper::SetNDKReciever(host::HostObject* receiver) {
    g_receiver = receiver;
}

host::HostObject* LinuxNDKHelper::receiver() {
    return g_receiver;
}

// The parameters are dumped to text and parsed back, so the engine side gets its own JSON tree
// rather than the caller's borrowed one. If either step fails, false is returned before
// handleMessage is called, so onDelivered is destroyed without running.
bool LinuxNDKHelper::SendMessage(const std::string& methodName, json_t* parameters, std::function<void()> onDelivered) {
    json_t* name = json_string(methodName.c_str());
    json_t* params = nullptr;
    if (parameters != nullptr) {
        // The platform writes the dictionary as readable JSON; the engine end parses that text.
        char* text = json_dumps(parameters, JSON_INDENT(2) | JSON_PRESERVE_ORDER);
        if (text == nullptr) {
            json_decref(name);
            return false;
        }
        json_error_t error;
        params = json_loads(text, 0, &error);
        std::free(text);
        if (params == nullptr) {
            // The parse error is printed with the line number jansson reports, and the name
            // reference is freed before returning.
            std::fprintf(stderr, "error: on line %d: %s\n", error.line, error.text);
            json_decref(name);
            return false;
        }
    }
    const bool received = NDKHelper::handleMessage(name, params, std::move(onDelivered));
    json_decref(name);
    // params is null when there were no parameters; jansson's json_decref does nothing for null.
    json_decref(params);
    return received;
}

void deliverMessageToReceiver(json_t* methodName, json_t* methodParams) {
    if (g_receiver == nullptr || !json_is_string(methodName)) {
        return;
    }
    // The receiver's selectors take one argument, so a name such as "startBuy" is looked up as
    // "startBuy:".
    const std::string selector = std::string(json_string_value(methodName)) + ":";
    bool answers = false;
    try {
        answers = g_receiver->respondsToSelector(selector);
    } catch (const std::exception&) {
        // A lookup that throws drops the request after logging the escaped selector.
        host::hostLog("Exception trying to find selector to be called : %s", host::escapeLogText(selector).c_str());
        return;
    }
    if (!answers) {
        host::hostLog("Reciever won't respond to selector : %s", host::escapeLogText(selector).c_str());
        return;
    }
    json_t* dictionary = nullptr;
    if (methodParams != nullptr) {
        // A compact ASCII dump reloaded as a fresh object gives the receiver a dictionary separate
        // from the caller's borrowed parameters. A failed dump or parse drops the request
        // silently.
        char* text = json_dumps(methodParams, JSON_COMPACT | JSON_ENSURE_ASCII | JSON_PRESERVE_ORDER);
        if (text == nullptr) {
            return;
        }
        json_error_t error;
        dictionary = json_loads(text, 0, &error);
        std::free(text);
        if (dictionary == nullptr) {
            return;
        }
    } else {
        // With no parameters the selector still receives a dictionary, an empty one.
        dictionary = json_object();
    }
    // The selector's result is not used; its reference is released at once, and then the
    // dictionary's.
    json_decref(g_receiver->performSelector(selector, dictionary));
    json_decref(dictionary);
}

}  // namespace engine
