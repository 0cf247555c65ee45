// The engine-side wrapper of a plug-in: a platform-side instance chosen by class name, whose
// methods are called by name with typed arguments.
#pragma once

#include "PluginParam.h"

#include <string>
#include <vector>

namespace engine::plugin {

class PluginProtocol {
public:
    virtual ~PluginProtocol();

    // The platform class name; the factory sets it.
    void setPluginName(const char* name) { _pluginName = name != nullptr ? name : ""; }
    const char* getPluginName() const { return _pluginName.c_str(); }

    // The instance's SDK version, or "" when it has none. The text stays valid until the current
    // autorelease pool is drained (the end of the frame).
    const char* getSDKVersion();

    void setDebugMode(bool bDebug);

    // Calls the method `funcName` with the parameters up to the first null (the list must end
    // with a null): none calls "funcName", one calls "funcName:" with it, more call "funcName:"
    // with a dictionary {"Param1": first, "Param2": second, ...}.
    void callFuncWithParam(const char* funcName, PluginParam* param, ...);
    void callFuncWithParamVector(const char* funcName, const std::vector<PluginParam*>& params);

    // The same, returning the text the method returns ("" on any failure). The text stays valid
    // until the current autorelease pool is drained.
    const char* callStringFuncWithParam(const char* funcName, PluginParam* param, ...);
    const char* callStringFuncWithParamVector(const char* funcName, const std::vector<PluginParam*>& params);

protected:
    PluginProtocol() = default;

private:
    std::string _pluginName;
};

}  // namespace engine::plugin
