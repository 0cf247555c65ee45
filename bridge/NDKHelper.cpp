// The engine end of the message bridge: the callback list, request sending, answer delivery and
// the conversions between engine containers and JSON.
#include "NDKHelper.h"

#include "CCArray.h"
#include "CCCallFuncND.h"
#include "CCDictionary.h"
#include "CCNode.h"
#include "CCSequence.h"
#include "CCString.h"
#include "HostLog.h"
#include "LinuxNDKHelper.h"
#include "ccMacros.h"

#include <sstream>

namespace engine {
namespace {

// Never destroyed: objects with static storage (a game source's file-scope helpers) are destroyed
// at exit after any list made on first use, and each one's destruction still looks its records up.
std::vector<NDKCallback>& callbackList() {
    static auto* list = new std::vector<NDKCallback>();
    return *list;
}

void removeAt(size_t index) {
    std::vector<NDKCallback>& list = callbackList();
    list[index] = list.back();
    list.pop_back();
}

// A target that goes away takes its records with it, so no answer reaches a dead object.
void forgetDestroyedTarget(CCObject* object) {
    std::vector<NDKCallback>& list = callbackList();
    for (size_t i = list.size(); i-- > 0;) {
        if (list[i].getTarget() == object) {
            removeAt(i);
        }
    }
}

void watchTargets() {
    detail::setObjectDestroyedHook(callbackList().empty() ? nullptr : &forgetDestroyedTarget);
}

// The delivery action of an answer: it holds the answer's parameters, so they outlive the
// callback's return however many frames pass before the target runs it, and go with the action.
class AnswerCall : public CCCallFuncND {
public:
    // New, autoreleased; takes over the caller's reference of `data` (may be null).
    static AnswerCall* create(CCObject* target, CallFuncNDHandler selector, CCObject* data,
                              std::function<void()> onDelivered) {
        auto* call = new AnswerCall(data, std::move(onDelivered));
        call->initWithTargetSelectorAndData(target, selector, data);
        call->autorelease();
        return call;
    }
    ~AnswerCall() override {
        if (data_ != nullptr) {
            data_->release();
        }
    }
    void execute() override {
        CCCallFuncND::execute();
        // Taken out first: whatever the sender does in it, it runs once.
        std::function<void()> delivered = std::move(onDelivered_);
        onDelivered_ = nullptr;
        if (delivered) {
            delivered();
        }
    }

private:
    AnswerCall(CCObject* data, std::function<void()> onDelivered) : data_(data), onDelivered_(std::move(onDelivered)) {}
    CCObject* data_;                     // retained: the converted answer parameters
    std::function<void()> onDelivered_;  // the sender's, told once the callback has returned
};

}  // namespace

void NDKHelper::addCallback(const char* groupName, const char* name, CallFuncNDHandler selector, CCObject* target) {
    callbackList().emplace_back(selector, name, groupName, target);
    watchTargets();
}

void NDKHelper::removeCallbacksInGroup(const char* groupName) {
    const std::string group = groupName != nullptr ? groupName : "";
    std::vector<NDKCallback>& list = callbackList();
    for (size_t i = 0; i < list.size();) {
        if (list[i].getGroup() == group) {
            removeAt(i);  // the moved-in last record is examined next
        } else {
            ++i;
        }
    }
    watchTargets();
}

void NDKHelper::removeCallbackAtIndex(int index) {
    if (index < 0 || static_cast<size_t>(index) >= callbackList().size()) {
        CCLog("NDKHelper::removeCallbackAtIndex: index %d is outside the %zu callbacks; nothing removed", index,
              callbackList().size());
        return;
    }
    removeAt(static_cast<size_t>(index));
    watchTargets();
}

const std::vector<NDKCallback>& NDKHelper::callbacks() {
    return callbackList();
}

void NDKHelper::sendMessage(const std::string& methodName, CCObject* methodParams) {
    if (methodName.empty()) {
        return;
    }
    json_t* name = json_string(methodName.c_str());
    json_t* params = objectToJson(methodParams);
    deliverMessageToReceiver(name, params);
    json_decref(name);
    json_decref(params);
}

bool NDKHelper::handleMessage(json_t* methodName, json_t* methodParams, std::function<void()> onDelivered) {
    if (!json_is_string(methodName)) {
        return false;
    }
    const std::string name = json_string_value(methodName);
    for (const NDKCallback& record : callbackList()) {
        if (record.getName() != name) {
            continue;
        }
        auto* node = dynamic_cast<CCNode*>(record.getTarget());
        if (node == nullptr) {
            CCLog("NDKHelper: the target of \"%s\" is not a node; the answer is dropped",
                  host::escapeLogText(name).c_str());
            return false;
        }
        CCObject* data = jsonToObject(methodParams);
        node->runAction(
            CCSequence::create(AnswerCall::create(node, record.getSelector(), data, std::move(onDelivered)), nullptr));
        return true;
    }
    // Its receiver has gone (a dialog closed before the answer came) or never asked.
    CCLog("NDKHelper: no callback for \"%s\"; the answer is dropped", host::escapeLogText(name).c_str());
    return false;
}

json_t* NDKHelper::objectToJson(CCObject* obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    if (auto* dict = dynamic_cast<CCDictionary*>(obj)) {
        json_t* result = json_object();
        if (dict->getKeyType() == CCDictionary::kCCDictStr) {
            CCDictElement* element = nullptr;
            CCDICT_FOREACH(dict, element) {
                if (json_t* value = objectToJson(element->getObject())) {
                    json_object_set_new(result, element->getStrKey(), value);
                }
            }
        }
        return result;
    }
    if (auto* array = dynamic_cast<CCArray*>(obj)) {
        json_t* result = json_array();
        CCObject* element = nullptr;
        CCARRAY_FOREACH(array, element) {
            if (json_t* value = objectToJson(element)) {
                json_array_append_new(result, value);
            }
        }
        return result;
    }
    if (auto* text = dynamic_cast<CCString*>(obj)) {
        return json_string(text->getCString());  // null for text that is not valid UTF-8
    }
    return nullptr;
}

CCObject* NDKHelper::jsonToObject(json_t* obj) {
    if (obj == nullptr) {
        return nullptr;
    }
    switch (json_typeof(obj)) {
        case JSON_OBJECT: {
            auto* dict = new CCDictionary();
            const char* key = nullptr;
            json_t* value = nullptr;
            json_object_foreach(obj, key, value) {
                if (CCObject* element = jsonToObject(value)) {
                    element->autorelease();
                    dict->setObject(element, key);
                }
            }
            return dict;
        }
        case JSON_ARRAY: {
            auto* array = new CCArray();
            array->init();
            size_t index = 0;
            json_t* value = nullptr;
            json_array_foreach(obj, index, value) {
                if (CCObject* element = jsonToObject(value)) {
                    element->autorelease();
                    array->addObject(element);
                }
            }
            return array;
        }
        case JSON_STRING:
            return new CCString(std::string(json_string_value(obj), json_string_length(obj)));
        case JSON_INTEGER:
            return new CCString(std::to_string(static_cast<long long>(json_integer_value(obj))));
        case JSON_REAL: {
            std::ostringstream text;
            text << json_real_value(obj);
            return new CCString(text.str());
        }
        case JSON_TRUE:
            return new CCString("1");
        case JSON_FALSE:
            return new CCString("0");
        default:
            return nullptr;
    }
}

}  // namespace engine
