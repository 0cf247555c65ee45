// The host's file utilities and the conversion between XML property lists and the engine's
// containers.
#include "CCFileUtilsLinux.h"

#include <sys/stat.h>
#include <tinyxml2.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "CCArray.h"
#include "CCDictionary.h"
#include "CCString.h"
#include "HostFiles.h"
#include "ccMacros.h"

namespace engine {
namespace {

using tinyxml2::XMLElement;

bool pathExists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

const char* textOf(const XMLElement* element) {
    return element->GetText() ? element->GetText() : "";
}

// Numbers arrive as the text a person would write: integers in decimal, reals in the shortest form
// that reads back to the same value ("0.5", "1e+20"). A property list's integers are signed 64-bit
// values; text beyond that range is held to it (and logged) rather than wrapped into some other
// number.
std::string integerText(const char* text) {
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text, &end, 10);
    if (end == text) return "0";
    if (errno == ERANGE) {
        CC_WARN("the property-list integer '%.40s' is out of the 64-bit range; it reads as %lld", text, value);
    }
    return std::to_string(value);
}

std::string realText(const char* text) {
    const double value = std::strtod(text, nullptr);
    // The shortest text that reads back as the same value, written without an exponent where
    // one is possible: at precision 1, 10 would print as "1e+01", which reads as 1 by intValue.
    std::string shortest;
    char buffer[40];
    for (int precision = 1; precision <= 17; ++precision) {
        std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
        if (std::strtod(buffer, nullptr) != value) continue;
        if (!std::strchr(buffer, 'e')) return buffer;
        if (shortest.empty()) shortest = buffer;
    }
    return shortest.empty() ? std::string(buffer) : shortest;
}

CCDictionary* readDictionary(const XMLElement* element);
CCArray* readArray(const XMLElement* element);

// A new engine object (one reference, owned by the caller) for a property-list value, or null for
// kinds that are left out.
CCObject* readValue(const XMLElement* element) {
    const char* kind = element->Name();
    if (std::strcmp(kind, "dict") == 0) return readDictionary(element);
    if (std::strcmp(kind, "array") == 0) return readArray(element);
    if (std::strcmp(kind, "string") == 0) return new CCString(textOf(element));
    if (std::strcmp(kind, "integer") == 0) return new CCString(integerText(textOf(element)));
    if (std::strcmp(kind, "real") == 0) return new CCString(realText(textOf(element)));
    if (std::strcmp(kind, "true") == 0) return new CCString("1");
    if (std::strcmp(kind, "false") == 0) return new CCString("0");
    return nullptr;  // data, date
}

CCDictionary* readDictionary(const XMLElement* element) {
    auto* dict = new CCDictionary();
    for (const XMLElement* key = element->FirstChildElement(); key; key = key->NextSiblingElement()) {
        if (std::strcmp(key->Name(), "key") != 0) continue;
        const XMLElement* valueElement = key->NextSiblingElement();
        if (!valueElement) break;
        if (std::strcmp(valueElement->Name(), "key") == 0) continue;  // a key without a value
        if (CCObject* value = readValue(valueElement)) {
            dict->setObject(value, textOf(key));
            value->release();
        }
        key = valueElement;
    }
    return dict;
}

CCArray* readArray(const XMLElement* element) {
    auto* array = new CCArray();
    for (const XMLElement* child = element->FirstChildElement(); child; child = child->NextSiblingElement()) {
        if (CCObject* value = readValue(child)) {
            array->addObject(value);
            value->release();
        }
    }
    return array;
}

// The top value of a property list: the first element inside <plist>.
const XMLElement* readTopValue(CCFileUtils* utils, const std::string& filename, tinyxml2::XMLDocument& document,
                               std::string& fullPath) {
    fullPath = utils->fullPathForFilename(filename.c_str());
    unsigned long size = 0;
    unsigned char* data = utils->getFileData(fullPath.c_str(), "rb", &size);
    if (!data) return nullptr;
    const tinyxml2::XMLError status =
        size > 0 ? document.Parse(reinterpret_cast<const char*>(data), size) : tinyxml2::XML_ERROR_EMPTY_DOCUMENT;
    delete[] data;
    if (status != tinyxml2::XML_SUCCESS) {
        CC_WARN("cannot read the property list '%s': %s", fullPath.c_str(), document.ErrorStr());
        return nullptr;
    }
    const XMLElement* root = document.RootElement();
    if (root && std::strcmp(root->Name(), "plist") == 0) return root->FirstChildElement();
    return root;
}

void writeValue(tinyxml2::XMLPrinter& printer, CCObject* object);

void writeDictionary(tinyxml2::XMLPrinter& printer, CCDictionary* dict) {
    printer.OpenElement("dict");
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(dict, element) {
        CCObject* value = element->getObject();
        if (!dynamic_cast<CCDictionary*>(value) && !dynamic_cast<CCString*>(value) && !dynamic_cast<CCArray*>(value)) {
            continue;
        }
        const std::string key = dict->getKeyType() == CCDictionary::kCCDictInt ? std::to_string(element->getIntKey())
                                                                               : element->getStrKey();
        printer.OpenElement("key");
        printer.PushText(key.c_str());
        printer.CloseElement();
        writeValue(printer, value);
    }
    printer.CloseElement();
}

void writeValue(tinyxml2::XMLPrinter& printer, CCObject* object) {
    if (auto* dict = dynamic_cast<CCDictionary*>(object)) {
        writeDictionary(printer, dict);
    } else if (auto* text = dynamic_cast<CCString*>(object)) {
        printer.OpenElement("string");
        printer.PushText(text->getCString());
        printer.CloseElement();
    } else if (auto* array = dynamic_cast<CCArray*>(object)) {
        printer.OpenElement("array");
        CCObject* item = nullptr;
        CCARRAY_FOREACH(array, item) {
            if (dynamic_cast<CCDictionary*>(item) || dynamic_cast<CCString*>(item) || dynamic_cast<CCArray*>(item)) {
                writeValue(printer, item);
            }
        }
        printer.CloseElement();
    }
}

}  // namespace

CCFileUtils* CCFileUtils::sharedFileUtils() {
    if (!s_sharedFileUtils) {
        s_sharedFileUtils = new CCFileUtilsLinux();
        s_sharedFileUtils->init();
    }
    return s_sharedFileUtils;
}

std::string CCFileUtilsLinux::getWritablePath() {
    const std::string path = host::userDataDirectory();
    host::makeDirectories(path);
    return path;
}

bool CCFileUtilsLinux::isFileExist(const std::string& filePath) {
    if (filePath.empty()) return false;
    if (filePath[0] == '/') return pathExists(filePath);
    return pathExists(host::bundleDirectory() + filePath);
}

std::string CCFileUtilsLinux::getFullPathForDirectoryAndFilename(const std::string& directory,
                                                                 const std::string& filename) {
    const std::string path = (!directory.empty() && directory[0] == '/')
                                 ? directory + filename
                                 : host::bundleDirectory() + directory + filename;
    return pathExists(path) ? path : std::string();
}

CCDictionary* CCFileUtilsLinux::createCCDictionaryWithContentsOfFile(const std::string& filename) {
    tinyxml2::XMLDocument document;
    std::string fullPath;
    const XMLElement* top = readTopValue(this, filename, document, fullPath);
    if (!top) return nullptr;
    if (std::strcmp(top->Name(), "dict") != 0) {
        CC_FAIL_RETURN(nullptr, "the property list '%s' holds a <%s>, not a dictionary", fullPath.c_str(), top->Name());
    }
    return readDictionary(top);
}

CCArray* CCFileUtilsLinux::createCCArrayWithContentsOfFile(const std::string& filename) {
    tinyxml2::XMLDocument document;
    std::string fullPath;
    const XMLElement* top = readTopValue(this, filename, document, fullPath);
    if (!top) return new CCArray();
    if (std::strcmp(top->Name(), "array") != 0) {
        CC_WARN("the property list '%s' holds a <%s>, not an array; it reads as an empty array", fullPath.c_str(),
                top->Name());
        return new CCArray();
    }
    return readArray(top);
}

bool CCFileUtilsLinux::writeToFile(CCDictionary* dict, const std::string& fullPath) {
    tinyxml2::XMLPrinter printer;
    printer.PushDeclaration("xml version=\"1.0\" encoding=\"UTF-8\"");
    printer.OpenElement("plist");
    printer.PushAttribute("version", "1.0");
    if (dict) {
        writeDictionary(printer, dict);
    } else {
        printer.OpenElement("dict");
        printer.CloseElement();
    }
    printer.CloseElement();
    // The host layer logs a failed write; callers are told of success either way. What earlier
    // writes of the file left when the program was killed goes first.
    host::removeStaleTemporaries(fullPath);
    host::writeFileAtomically(fullPath, printer.CStr(), static_cast<size_t>(printer.CStrSize() - 1));
    return true;
}

}  // namespace engine
