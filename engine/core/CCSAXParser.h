// A SAX-style stream of XML events (element start with its attributes, text, element end) over a
// document that tinyxml2 parses completely first.
#pragma once

namespace engine {

// Receives the events of a CCSAXParser; ctx is the parser that sends them.
class CCSAXDelegator {
public:
    // atts: name, value, name, value, ... in document order, closed by a null.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // s is not terminated at len.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;

protected:
    // Delegates are never deleted through this interface.
    ~CCSAXDelegator() = default;
};

class CCSAXParser {
public:
    CCSAXParser() = default;

    // The encoding is not used: the parser reads UTF-8.
    bool init(const char* encoding);

    // Parses dataLength bytes and sends their events to the delegate. False, with no event sent,
    // when the bytes are not well-formed XML.
    bool parse(const char* xmlData, unsigned int dataLength);

    // Reads the file through the file utilities and parses it; false when it cannot be read, is
    // empty or is not well-formed XML.
    bool parse(const char* file);

    void setDelegator(CCSAXDelegator* delegator);

private:
    friend class XmlSaxHander;

    CCSAXDelegator* delegator_ = nullptr;  // weak: owned by whoever parses
};

}  // namespace engine
