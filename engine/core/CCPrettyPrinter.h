// Renders a tree of boxed values and containers as indented text, for diagnostics.
#pragma once

#include "CCDataVisitor.h"

#include <string>

namespace engine {

class CCPrettyPrinter : public CCDataVisitor {
public:
    explicit CCPrettyPrinter(int indentLevel = 0);

    void visitObject(const CCObject* p) override;
    void visit(const CCBool* p) override;
    void visit(const CCInteger* p) override;
    void visit(const CCFloat* p) override;
    void visit(const CCDouble* p) override;
    void visit(const CCString* p) override;
    void visit(const CCArray* p) override;
    void visit(const CCDictionary* p) override;
    void visit(const CCSet* p) override;

    // Empties the text built so far.
    virtual void clear();
    virtual std::string getResult();

    // The nesting level; the indent text is that many tab characters.
    void setIndentLevel(int indentLevel);

private:
    int _indentLevel;
    std::string _indentStr;
    std::string _result;
};

}  // namespace engine
