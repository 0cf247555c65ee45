// The engine end of the message bridge: requests go to the platform side as a method name and a
// JSON dictionary; answers come back the same way and are delivered, on a later frame through a
// one-shot action, to the first game callback registered under their name.
#pragma once

#include "CCCallFunc.h"
#include "NDKCallback.h"

#include <jansson.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {

class CCObject;

class NDKHelper {
public:
    // Appends a record; duplicates are kept. The target must be a node (delivery runs an action
    // on it) and is not retained: when it is destroyed its records are removed with it.
    static void addCallback(const char* groupName, const char* name, CallFuncNDHandler selector, CCObject* target);
    // Removes every record of the group; the last record fills each freed place.
    static void removeCallbacksInGroup(const char* groupName);
    // Removes one record, moving the last record into its place; an index out of range does nothing.
    static void removeCallbackAtIndex(int index);

    // Sends a request; nothing for an empty name. The parameters (a dictionary of strings,
    // dictionaries and arrays) may be null.
    static void sendMessage(const std::string& methodName, CCObject* methodParams);
    // The entry of answers from the platform side; both values are borrowed. `onDelivered` (may be
    // empty) runs right after the receiver's callback has returned, on a later frame; never when
    // the answer is dropped (no receiver, or its target gone before the delivery). True when a
    // receiver was found.
    static bool handleMessage(json_t* methodName, json_t* methodParams, std::function<void()> onDelivered = nullptr);

    // Engine containers to JSON (a new reference, or null for no value) and back (a new object
    // holding one reference, not autoreleased, or null).
    static json_t* objectToJson(CCObject* obj);
    static CCObject* jsonToObject(json_t* obj);

    // The records in list order (tests and diagnostics).
    static const std::vector<NDKCallback>& callbacks();
};

}  // namespace engine
