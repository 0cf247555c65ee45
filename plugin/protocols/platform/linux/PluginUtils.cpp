// Bindings, argument conversion and calls by selector text for the plug-in framework.
#include "PluginUtils.h"

#include "HostObject.h"
#include "PluginProtocol.h"

#include <cstdarg>
#include <cstdio>

namespace engine::plugin {
namespace {

// Built on first use and kept for the process.
std::map<PluginProtocol*, _PluginOCData*>& pluginToData() {
    // Maps each wrapper to its binding; the bindings in it are deleted by eraseOCData, which also
    // runs before setOCData stores a new one for the same wrapper.
    static std::map<PluginProtocol*, _PluginOCData*> table;
    return table;
}

// Reverse map from instance to wrapper, kept in step with pluginToData by setOCData and
// eraseOCData, so a platform callback that only has its instance can reach the wrapper.
std::map<host::HostObject*, PluginProtocol*>& instanceToPlugin() {
    static std::map<host::HostObject*, PluginProtocol*> table;
    return table;
}

// The instance that answers `selector`, or null after logging why there is none.
host::HostObject* receiverFor(PluginProtocol* pPlugin, const std::string& selector) {
    _PluginOCData* pData = PluginUtils::getOCData(pPlugin);
    // A wrapper that was never bound and one bound to a null instance get the same log line; the
    // null check on pPlugin keeps the format argument valid.
    if (pData == nullptr || pData->obj == nullptr) {
        PluginUtils::outputLog("Plugin %s not right initilized", pPlugin != nullptr ? pPlugin->getPluginName() : "");
        return nullptr;
    }
    // The selector is checked first, so a missing method is logged here and never performed.
    if (!pData->obj->respondsToSelector(selector)) {
        PluginUtils::outputLog("Can't find function '%s' in class '%s'", selector.c_str(), pData->className.c_str());
        return nullptr;
    }
    return pData->obj;
}

json_t* perform(PluginProtocol* pPlugin, const char* funcName, bool withArg, json_t* arg) {
    // A null or empty name returns null without any log line.
    if (funcName == nullptr || *funcName == '\0') {
        return nullptr;
    }
    std::string selector = funcName;
    // Example: funcName "showAds" with an argument becomes the selector "showAds:", and without
    // one stays "showAds".
    if (withArg) {
        selector += ':';
    }
    host::HostObject* obj = receiverFor(pPlugin, selector);
    return obj != nullptr ? obj->performSelector(selector, arg) : nullptr;
}

std::string textOf(json_t* result) {
    // Any non-string result, including null, gives "".
    std::string text = json_is_string(result) ? json_string_value(result) : "";
    // The result is released here, so the string forms never pass a JSON reference to their
    // caller.
    json_decref(result);
    return text;
}

}  // namespace

void PluginUtils::bindObjCInstance(PluginProtocol* pPlugin, host::HostObject* pObj, const char* className) {
    auto* pData = new _PluginOCData();
    pData->obj = pObj;
    pData->className = className != nullptr ? className : "";
    setOCData(pPlugin, pData);
}

void PluginUtils::setOCData(PluginProtocol* pKeyObj, _PluginOCData* pData) {
    if (pKeyObj == nullptr || pData == nullptr) {
        return;
    }
    // Erasing first deletes any earlier instance bound to this wrapper and removes its reverse
    // entry.
    eraseOCData(pKeyObj);
    pluginToData().insert({pKeyObj, pData});
    instanceToPlugin().insert({pData->obj, pKeyObj});
}

_PluginOCData* PluginUtils::getOCData(PluginProtocol* pKeyObj) {
    auto it = pluginToData().find(pKeyObj);
    return it != pluginToData().end() ? it->second : nullptr;
}

PluginProtocol* PluginUtils::getPluginForObjCInstance(host::HostObject* pObj) {
    auto it = instanceToPlugin().find(pObj);
    return it != instanceToPlugin().end() ? it->second : nullptr;
}

void PluginUtils::eraseOCData(PluginProtocol* pKeyObj) {
    auto it = pluginToData().find(pKeyObj);
    if (it == pluginToData().end()) {
        return;
    }
    _PluginOCData* pData = it->second;
    pluginToData().erase(it);
    if (pData != nullptr) {
        auto back = instanceToPlugin().find(pData->obj);
        // The reverse entry is removed only while it still points at this wrapper, so a reverse
        // entry that names another wrapper stays.
        if (back != instanceToPlugin().end() && back->second == pKeyObj) {
            instanceToPlugin().erase(back);
        }
        // The map entry is removed before the deletes, so the binding is no longer reachable once
        // it is freed.
        delete pData->obj;
        delete pData;
    }
}

json_t* PluginUtils::paramToObjC(PluginParam* param) {
    if (param == nullptr) {
        return nullptr;
    }
    switch (param->getCurrentType()) {
        case PluginParam::kParamTypeInt:
            return json_integer(param->getIntValue());
        case PluginParam::kParamTypeFloat:
            return json_real(param->getFloatValue());
        case PluginParam::kParamTypeBool:
            return json_boolean(param->getBoolValue());
        case PluginParam::kParamTypeString:
            return json_string(param->getStringValue());
        case PluginParam::kParamTypeStringMap: {
            // The local copy gives stringMapToDictionary the non-const pointer it takes.
            std::map<std::string, std::string> copy = param->getStrMapValue();
            return stringMapToDictionary(&copy);
        }
        case PluginParam::kParamTypeMap: {
            json_t* dict = json_object();
            for (const auto& entry : param->getMapValue()) {
                // Entries that convert to null, such as untyped parameters, are left out of the
                // object rather than failing the whole map.
                if (json_t* value = paramToObjC(entry.second)) {
                    // json_object_set_new takes over the value's reference, so nothing is released
                    // here.
                    json_object_set_new(dict, entry.first.c_str(), value);
                }
            }
            return dict;
        }
        default:
            return nullptr;
    }
}

json_t* PluginUtils::stringMapToDictionary(std::map<std::string, std::string>* paramMap) {
    if (paramMap == nullptr) {
        return nullptr;
    }
    json_t* dict = json_object();
    for (const auto& entry : *paramMap) {
        json_object_set_new(dict, entry.first.c_str(), json_string(entry.second.c_str()));
    }
    return dict;
}

void PluginUtils::callObjCMethodWithArg(PluginProtocol* pPlugin, const char* funcName, json_t* arg) {
    // The method's result is released at once; a null result from a failed call is accepted by
    // json_decref.
    json_decref(perform(pPlugin, funcName, true, arg));
}

void PluginUtils::callObjCMethod(PluginProtocol* pPlugin, const char* funcName) {
    json_decref(perform(pPlugin, funcName, false, nullptr));
}

json_t* PluginUtils::callObjCObjectMethodWithArg(PluginProtocol* pPlugin, const char* funcName, json_t* arg) {
    // The returned reference belongs to the caller, who must release it.
    return perform(pPlugin, funcName, true, arg);
}

json_t* PluginUtils::callObjCObjectMethod(PluginProtocol* pPlugin, const char* funcName) {
    return perform(pPlugin, funcName, false, nullptr);
}

std::string PluginUtils::callObjCStringMethodWithArg(PluginProtocol* pPlugin, const char* funcName, json_t* arg) {
    return textOf(perform(pPlugin, funcName, true, arg));
}

std::string PluginUtils::callObjCStringMethod(PluginProtocol* pPlugin, const char* funcName) {
    return textOf(perform(pPlugin, funcName, false, nullptr));
}

void PluginUtils::outputLog(const char* pFormat, ...) {
    char buffer[256];
    va_list args;
    va_start(args, pFormat);
    std::vsnprintf(buffer, sizeof buffer, pFormat, args);
    va_end(args);
    std::printf("Plugin: %s\n", buffer);
    std::fflush(stdout);
}

}  // namespace engine::plugin
