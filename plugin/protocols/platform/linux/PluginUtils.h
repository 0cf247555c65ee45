// The glue between engine-side plug-in wrappers and their platform-side instances: which instance
// each wrapper is bound to, conversion of call arguments to platform values (JSON values on this
// host), calls by selector text, and the framework's log.
#pragma once

#include "PluginParam.h"

#include <jansson.h>

#include <map>
#include <string>

namespace engine::host {
class HostObject;
}

namespace engine::plugin {

class PluginProtocol;

// A wrapper's binding: the platform instance and its class name.
struct _PluginOCData {
    host::HostObject* obj = nullptr;  // owned: made by the factory, deleted when unbound
    std::string className;
};

class PluginUtils {
public:
    // Binds a new instance (ownership passes to the binding) to a wrapper.
    static void bindObjCInstance(PluginProtocol* pPlugin, host::HostObject* pObj, const char* className);
    static void setOCData(PluginProtocol* pKeyObj, _PluginOCData* pData);
    static _PluginOCData* getOCData(PluginProtocol* pKeyObj);
    static PluginProtocol* getPluginForObjCInstance(host::HostObject* pObj);
    // Unbinds a wrapper and deletes its instance; nothing when it is not bound.
    static void eraseOCData(PluginProtocol* pKeyObj);

    // New JSON values owned by the caller; null for a null or untyped parameter, or a null map.
    static json_t* paramToObjC(PluginParam* param);
    static json_t* stringMapToDictionary(std::map<std::string, std::string>* paramMap);

    // Calls by selector: "name:" with the argument (borrowed), or "name" without one. The object
    // forms return the method's result as a new reference (null on any failure); the string forms
    // return its text, "" when it is not a string.
    static void callObjCMethodWithArg(PluginProtocol* pPlugin, const char* funcName, json_t* arg);
    static void callObjCMethod(PluginProtocol* pPlugin, const char* funcName);
    static json_t* callObjCObjectMethodWithArg(PluginProtocol* pPlugin, const char* funcName, json_t* arg);
    static json_t* callObjCObjectMethod(PluginProtocol* pPlugin, const char* funcName);
    static std::string callObjCStringMethodWithArg(PluginProtocol* pPlugin, const char* funcName, json_t* arg);
    static std::string callObjCStringMethod(PluginProtocol* pPlugin, const char* funcName);

    // "Plugin: " and the message (cut to 255 characters) on standard output.
    static void outputLog(const char* pFormat, ...) __attribute__((format(printf, 1, 2)));
};

}  // namespace engine::plugin
