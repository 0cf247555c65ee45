// A typed argument of a call made by name on a plug-in: null, int, float, bool, string, a map of
// strings, or a map of further parameters.
#pragma once

#include <map>
#include <string>

namespace engine::plugin {

class PluginParam {
public:
    enum ParamType {
        kParamTypeNull = 0,
        kParamTypeInt,
        kParamTypeFloat,
        kParamTypeBool,
        kParamTypeString,
        kParamTypeStringMap,
        kParamTypeMap,
    };

    PluginParam();
    explicit PluginParam(int nValue);
    explicit PluginParam(float fValue);
    explicit PluginParam(bool bValue);
    explicit PluginParam(const char* strValue);
    explicit PluginParam(std::map<std::string, std::string> strMapValue);
    // The map is copied; the parameters it points to are not owned.
    explicit PluginParam(std::map<std::string, PluginParam*> mapValue);

    ParamType getCurrentType() const { return _type; }
    int getIntValue() const { return _intValue; }
    float getFloatValue() const { return _floatValue; }
    bool getBoolValue() const { return _boolValue; }
    const char* getStringValue() const { return _strValue.c_str(); }
    const std::map<std::string, PluginParam*>& getMapValue() const { return _mapValue; }
    const std::map<std::string, std::string>& getStrMapValue() const { return _strMapValue; }

private:
    ParamType _type = kParamTypeNull;
    int _intValue = 0;
    float _floatValue = 0.0f;
    bool _boolValue = false;
    std::string _strValue;
    std::map<std::string, PluginParam*> _mapValue;  // weak: the callers own the parameters
    std::map<std::string, std::string> _strMapValue;
};

}  // namespace engine::plugin
