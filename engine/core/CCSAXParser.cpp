// The SAX-style parser: tinyxml2 parses the whole document, then a visitor walks it in document
// order and forwards each event to the delegate.
#include "CCSAXParser.h"

#include <tinyxml2.h>

#include <cstring>
#include <vector>

#include "CCFileUtils.h"
#include "ccMacros.h"

namespace engine {

// Forwards a depth-first walk of a parsed document to the parser's delegate. Declarations,
// comments and unknown nodes send nothing.
class XmlSaxHander : public tinyxml2::XMLVisitor {
public:
    explicit XmlSaxHander(CCSAXParser* parser) : parser_(parser) {}

    bool VisitEnter(const tinyxml2::XMLDocument&) override { return true; }
    bool VisitExit(const tinyxml2::XMLDocument&) override { return true; }

    bool VisitEnter(const tinyxml2::XMLElement& element, const tinyxml2::XMLAttribute* firstAttribute) override {
        std::vector<const char*> attributes;
        for (const tinyxml2::XMLAttribute* a = firstAttribute; a; a = a->Next()) {
            attributes.push_back(a->Name());
            attributes.push_back(a->Value());
        }
        attributes.push_back(nullptr);
        if (CCSAXDelegator* d = parser_->delegator_) d->startElement(parser_, element.Value(), attributes.data());
        return true;
    }

    bool VisitExit(const tinyxml2::XMLElement& element) override {
        if (CCSAXDelegator* d = parser_->delegator_) d->endElement(parser_, element.Value());
        return true;
    }

    bool Visit(const tinyxml2::XMLDeclaration&) override { return true; }

    bool Visit(const tinyxml2::XMLText& text) override {
        if (CCSAXDelegator* d = parser_->delegator_) {
            d->textHandler(parser_, text.Value(), static_cast<int>(std::strlen(text.Value())));
        }
        return true;
    }

    bool Visit(const tinyxml2::XMLComment&) override { return true; }
    bool Visit(const tinyxml2::XMLUnknown&) override { return true; }

private:
    CCSAXParser* parser_;  // weak: the parser outlives the walk
};

bool CCSAXParser::init(const char* /*encoding*/) {
    return true;
}

void CCSAXParser::setDelegator(CCSAXDelegator* delegator) {
    delegator_ = delegator;
}

bool CCSAXParser::parse(const char* xmlData, unsigned int dataLength) {
    if (!xmlData || dataLength == 0) return false;
    tinyxml2::XMLDocument document(true, tinyxml2::PRESERVE_WHITESPACE);
    if (document.Parse(xmlData, dataLength) != tinyxml2::XML_SUCCESS) {
        CC_FAIL_RETURN(false, "cannot parse the XML: %s; no event was sent", document.ErrorStr());
    }
    // tinyxml2 accepts several top-level elements; a well-formed document has exactly one.
    const tinyxml2::XMLElement* root = document.RootElement();
    if (!root || root->NextSiblingElement()) {
        CC_FAIL_RETURN(false, "cannot parse the XML: a document needs exactly one root element; no event was sent");
    }
    XmlSaxHander handler(this);
    return document.Accept(&handler);
}

bool CCSAXParser::parse(const char* file) {
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(file, "rt", &size);
    if (!data || size == 0) {
        delete[] data;
        CC_FAIL_RETURN(false, "cannot read the XML file '%s': missing or empty", file ? file : "(null)");
    }
    const bool parsed = parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    delete[] data;
    return parsed;
}

}  // namespace engine
