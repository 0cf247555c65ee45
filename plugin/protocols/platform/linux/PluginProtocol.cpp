// Calls by name on a plug-in's platform instance.
#include "PluginProtocol.h"

#include "CCString.h"
#include "HostObject.h"
#include "PluginUtils.h"

#include <cstdarg>
#include <cstdio>

namespace engine::plugin {
namespace {

// The argument of a call with parameters: the one parameter itself, or a dictionary of them
// under "Param1", "Param2", ... in list order. New reference, or null.
json_t* argumentOf(const std::vector<PluginParam*>& params) {
    // A single parameter is passed as itself, not wrapped in a dictionary.
    if (params.size() == 1) {
        return PluginUtils::paramToObjC(params[0]);
    }
    std::map<std::string, PluginParam*> allParams;
    // The loop stops at the first null, so a vector {a, null, b} gives only "Param1".
    for (size_t i = 0; i < params.size() && params[i] != nullptr; ++i) {
        char key[32];
        // Keys count from 1: the first parameter is "Param1" and the third is "Param3".
        std::snprintf(key, sizeof key, "Param%zu", i + 1);
        allParams[key] = params[i];
    }
    // tempParam only borrows the pointers; it lives until the conversion below returns.
    PluginParam tempParam(allParams);
    return PluginUtils::paramToObjC(&tempParam);
}

std::vector<PluginParam*> collect(PluginParam* param, va_list args) {
    std::vector<PluginParam*> params;
    // The named parameter comes first and the rest come from va_arg up to a null; a null first
    // parameter gives an empty list and so a call with no argument.
    for (PluginParam* p = param; p != nullptr; p = va_arg(args, PluginParam*)) {
        params.push_back(p);
    }
    return params;
}

// Text that lives until the current autorelease pool is drained.
const char* frameText(const std::string& text) {
    // The text is copied into a pooled string, so the pointer stays valid after the local
    // std::string is gone.
    return CCString::create(text)->getCString();
}

}  // namespace

PluginProtocol::~PluginProtocol() = default;

const char* PluginProtocol::getSDKVersion() {
    _PluginOCData* pData = PluginUtils::getOCData(this);
    // Without bound data, or with no instance in it, "" is returned and nothing is called.
    if (pData == nullptr || pData->obj == nullptr) {
        PluginUtils::outputLog("Plugin %s not right initilized", getPluginName());
        return "";
    }
    // The selector is checked first, so a class without it logs a line and gives "" rather than
    // being called.
    if (!pData->obj->respondsToSelector("getSDKVersion")) {
        PluginUtils::outputLog("Can't find function 'getSDKVersion' in class '%s'", pData->className.c_str());
        return "";
    }
    return frameText(PluginUtils::callObjCStringMethod(this, "getSDKVersion"));
}

void PluginProtocol::setDebugMode(bool bDebug) {
    // json_boolean gives a reference that is released once the call returns.
    json_t* flag = json_boolean(bDebug);
    PluginUtils::callObjCMethodWithArg(this, "setDebugMode", flag);
    json_decref(flag);
}

void PluginProtocol::callFuncWithParam(const char* funcName, PluginParam* param, ...) {
    va_list args;
    va_start(args, param);
    std::vector<PluginParam*> params = collect(param, args);
    va_end(args);
    callFuncWithParamVector(funcName, params);
}

void PluginProtocol::callFuncWithParamVector(const char* funcName, const std::vector<PluginParam*>& params) {
    // Without bound data nothing is called.
    if (PluginUtils::getOCData(this) == nullptr) {
        PluginUtils::outputLog("Can't find OC data for plugin : %s", getPluginName());
        return;
    }
    // With no parameters the method is called with no argument.
    if (params.empty()) {
        PluginUtils::callObjCMethod(this, funcName);
        return;
    }
    json_t* arg = argumentOf(params);
    PluginUtils::callObjCMethodWithArg(this, funcName, arg);
    // The reference from argumentOf is released after the call.
    json_decref(arg);
}

const char* PluginProtocol::callStringFuncWithParam(const char* funcName, PluginParam* param, ...) {
    va_list args;
    va_start(args, param);
    std::vector<PluginParam*> params = collect(param, args);
    va_end(args);
    return callStringFuncWithParamVector(funcName, params);
}

const char* PluginProtocol::callStringFuncWithParamVector(const char* funcName,
                                                          const std::vector<PluginParam*>& params) {
    if (PluginUtils::getOCData(this) == nullptr) {
        PluginUtils::outputLog("Can't find OC data for plugin : %s", getPluginName());
        return "";
    }
    if (params.empty()) {
        return frameText(PluginUtils::callObjCStringMethod(this, funcName));
    }
    json_t* arg = argumentOf(params);
    // The result is copied into a std::string before the argument is released, then copied again
    // into pooled text.
    std::string text = PluginUtils::callObjCStringMethodWithArg(this, funcName, arg);
    json_decref(arg);
    return frameText(text);
}

}  // namespace engine::plugin
