// The indented text form of values and containers. Nested containers start on a new line at their
// own indent; elements are rendered by a printer one level deeper.
#include "CCPrettyPrinter.h"

#include "CCArray.h"
#include "CCBool.h"
#include "CCDictionary.h"
#include "CCDouble.h"
#include "CCFloat.h"
#include "CCInteger.h"
#include "CCSet.h"
#include "CCString.h"

#include <cstdio>

namespace engine {

// The level is stored as given; setIndentLevel also builds the tab string, which is empty for a
// negative level.
CCPrettyPrinter::CCPrettyPrinter(int indentLevel) : _indentLevel(0) {
    setIndentLevel(indentLevel);
}

void CCPrettyPrinter::clear() {
    _result.clear();
}

std::string CCPrettyPrinter::getResult() {
    return _result;
}

void CCPrettyPrinter::setIndentLevel(int indentLevel) {
    _indentLevel = indentLevel;
    _indentStr.assign(indentLevel > 0 ? static_cast<size_t>(indentLevel) : 0, '\t');
}

void CCPrettyPrinter::visitObject(const CCObject* p) {
    char buf[50] = {0};
    // The fallback for objects with no specific overload: their address.
    std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(p));
    _result += buf;
}

void CCPrettyPrinter::visit(const CCBool* p) {
    _result += p->getValue() ? "true" : "false";
}

void CCPrettyPrinter::visit(const CCInteger* p) {
    char buf[50] = {0};
    std::snprintf(buf, sizeof buf, "%d", p->getValue());
    _result += buf;
}

void CCPrettyPrinter::visit(const CCFloat* p) {
    // %f of a large float needs more than a small buffer.
    char buf[64] = {0};
    std::snprintf(buf, sizeof buf, "%f", static_cast<double>(p->getValue()));
    _result += buf;
}

void CCPrettyPrinter::visit(const CCDouble* p) {
    char buf[512] = {0};
    // %lf prints a double just as %f does.
    std::snprintf(buf, sizeof buf, "%lf", p->getValue());
    _result += buf;
}

void CCPrettyPrinter::visit(const CCString* p) {
    // Inserted as is, with no quotes or escaping.
    _result += p->getCString();
}

void CCPrettyPrinter::visit(const CCArray* p) {
    // A container starts with a newline, so under an index or key prefix it begins on its own
    // line. An array of 1 and 2 at level 0 yields "\n<array>\n\t00: 1\n\t01: 2\n</array>".
    _result += "\n";
    _result += _indentStr;
    _result += "<array>\n";

    setIndentLevel(_indentLevel + 1);
    ccArray* data = p->data;
    char buf[50];
    // The loop stops at the first null entry, so later elements are not printed.
    for (unsigned int i = 0; i < data->num && data->arr[i] != nullptr; ++i) {
        if (i > 0) {
            _result += "\n";
        }
        std::snprintf(buf, sizeof buf, "%s%02u: ", _indentStr.c_str(), i);
        _result += buf;
        // The child printer starts at the raised level, so a nested container's tags line up with
        // this array's index prefixes.
        CCPrettyPrinter v(_indentLevel);
        data->arr[i]->acceptVisitor(v);
        _result += v.getResult();
    }
    // Restores the level so the closing tag matches the opening one.
    setIndentLevel(_indentLevel - 1);

    _result += "\n";
    _result += _indentStr;
    _result += "</array>";
}

void CCPrettyPrinter::visit(const CCDictionary* p) {
    _result += "\n";
    _result += _indentStr;
    _result += "<dict>\n";

    setIndentLevel(_indentLevel + 1);
    bool bFirstElement = true;
    // Each pair is printed as indent, key, ": " and the value rendered by a child printer.
    for (CCDictElement* pElement = p->firstElement(); pElement != nullptr; pElement = pElement->nextElement()) {
        if (!bFirstElement) {
            _result += "\n";
        }
        _result += _indentStr;
        _result += pElement->getStrKey();
        _result += ": ";
        CCPrettyPrinter v(_indentLevel);
        pElement->getObject()->acceptVisitor(v);
        _result += v.getResult();
        bFirstElement = false;
    }
    setIndentLevel(_indentLevel - 1);

    _result += "\n";
    _result += _indentStr;
    _result += "</dict>";
}

void CCPrettyPrinter::visit(const CCSet* p) {
    _result += "\n";
    _result += _indentStr;
    _result += "<set>\n";

    setIndentLevel(_indentLevel + 1);
    // Members are listed in address order, without an index.
    CCSet* pSet = const_cast<CCSet*>(p);
    bool bFirstElement = true;
    for (CCSetIterator it = pSet->begin(); it != pSet->end(); ++it) {
        // Null members are skipped, unlike an array, where a null ends the listing.
        if (*it == nullptr) {
            continue;
        }
        if (!bFirstElement) {
            _result += "\n";
        }
        _result += _indentStr;
        CCPrettyPrinter v(_indentLevel);
        (*it)->acceptVisitor(v);
        _result += v.getResult();
        bFirstElement = false;
    }
    setIndentLevel(_indentLevel - 1);

    _result += "\n";
    _result += _indentStr;
    // The closing tag ends with a newline, unlike array and dictionary.
    _result += "</set>\n";
}

}  // namespace engine
