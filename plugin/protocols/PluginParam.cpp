// Constructors of the typed plug-in call argument.
#include "PluginParam.h"

#include <utility>

namespace engine::plugin {

PluginParam::PluginParam() = default;

// Each constructor sets only its own field and the type; the rest keep their defaults of 0, 0.0f,
// false and empty.
PluginParam::PluginParam(int nValue) : _type(kParamTypeInt), _intValue(nValue) {}

PluginParam::PluginParam(float fValue) : _type(kParamTypeFloat), _floatValue(fValue) {}

PluginParam::PluginParam(bool bValue) : _type(kParamTypeBool), _boolValue(bValue) {}

// Null becomes "", so getStringValue never returns a null pointer.
PluginParam::PluginParam(const char* strValue)
    : _type(kParamTypeString), _strValue(strValue != nullptr ? strValue : "") {}

PluginParam::PluginParam(std::map<std::string, std::string> strMapValue)
    : _type(kParamTypeStringMap), _strMapValue(std::move(strMapValue)) {}

// Only the pointers are held; the parameters they point to must outlive this one.
PluginParam::PluginParam(std::map<std::string, PluginParam*> mapValue)
    : _type(kParamTypeMap), _mapValue(std::move(mapValue)) {}

}  // namespace engine::plugin
