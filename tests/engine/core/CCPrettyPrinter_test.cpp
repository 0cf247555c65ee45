// The pretty printer's exact texts for values and nested containers.
#include "CCPrettyPrinter.h"
#include "CCArray.h"
#include "CCBool.h"
#include "CCDictionary.h"
#include "CCDouble.h"
#include "CCFloat.h"
#include "CCInteger.h"
#include "CCSet.h"
#include "CCString.h"
#include "EngineTest.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

using namespace engine;

namespace {

class CCPrettyPrinterTest : public engine::test::EngineTest {};

// A fresh printer is built on each call at the given indent level, so no text carries over between
// calls. The object dispatches itself to the printer's matching overload through acceptVisitor,
// and the text the printer gathered is returned.
std::string print(CCObject* obj, int level = 0) {
    CCPrettyPrinter printer(level);
    obj->acceptVisitor(printer);
    return printer.getResult();
}

// A visitor that names the overload each class reaches.
class OverloadRecorder : public CCDataVisitor {
public:
    // Each visit appends one word and a space, so the expected string ends with a trailing space.
    std::string seen;
    // Only a plain CCObject reaches this fallback; every other class below has its own typed
    // overload.
    void visitObject(const CCObject*) override { seen += "object "; }
    void visit(const CCBool*) override { seen += "bool "; }
    void visit(const CCInteger*) override { seen += "integer "; }
    void visit(const CCFloat*) override { seen += "float "; }
    void visit(const CCDouble*) override { seen += "double "; }
    void visit(const CCString*) override { seen += "string "; }
    void visit(const CCArray*) override { seen += "array "; }
    void visit(const CCDictionary*) override { seen += "dict "; }
    void visit(const CCSet*) override { seen += "set "; }
};

}  // namespace

TEST_F(CCPrettyPrinterTest, EachClassReachesItsOwnOverload) {
    OverloadRecorder recorder;
    // The array order matches the word order expected below, with the plain CCObject last. It is
    // autoreleased like the create() results so that drainPool frees it too.
    CCObject* objects[] = {CCBool::create(true),   CCInteger::create(1),  CCFloat::create(1.0f),
                           CCDouble::create(1.0),  CCString::create("s"), CCArray::create(),
                           CCDictionary::create(), CCSet::create(),       (new CCObject())->autorelease()};
    for (CCObject* o : objects) {
        o->acceptVisitor(recorder);
    }
    EXPECT_EQ(recorder.seen, "bool integer float double string array dict set object ");
    drainPool();
}

TEST_F(CCPrettyPrinterTest, Scalars) {
    EXPECT_EQ(print(CCBool::create(true)), "true");
    EXPECT_EQ(print(CCBool::create(false)), "false");
    EXPECT_EQ(print(CCInteger::create(-42)), "-42");
    // Floats and doubles print with six decimals, as with %f: 1.5f gives "1.500000" and 0.1 gives
    // "0.100000".
    EXPECT_EQ(print(CCFloat::create(1.5f)), "1.500000");
    EXPECT_EQ(print(CCDouble::create(0.1)), "0.100000");
    // Strings are printed without quotes or escaping, so the trailing tab comes out as it is.
    EXPECT_EQ(print(CCString::create("as is\t")), "as is\t");
    CCObject* plain = (new CCObject())->autorelease();
    char address[32];
    // A plain object prints as its address, so the expected text is formatted with the same %p.
    std::snprintf(address, sizeof address, "%p", static_cast<void*>(plain));
    EXPECT_EQ(print(plain), address);
    drainPool();
}

TEST_F(CCPrettyPrinterTest, ArrayDictionaryAndSet) {
    CCArray* arr = CCArray::create(CCString::create("a"), CCInteger::create(5), nullptr);
    // An array opens with a newline and its tag, and puts each element on its own line after a tab
    // and a two-digit index. It closes with no trailing newline.
    EXPECT_EQ(print(arr), "\n<array>\n\t00: a\n\t01: 5\n</array>");

    CCDictionary* dict = CCDictionary::create();
    dict->setObject(CCString::create("v"), "k");
    EXPECT_EQ(print(dict), "\n<dict>\n\tk: v\n</dict>");

    CCSet* set = CCSet::create();
    set->addObject(CCString::create("s"));
    // A set's text, unlike an array's or a dict's, ends with a newline after the closing tag, and
    // its elements carry no index or key.
    EXPECT_EQ(print(set), "\n<set>\n\ts\n</set>\n");

    // An empty array or dict still emits the newline that would end the elements, which leaves a
    // blank line between the tags.
    EXPECT_EQ(print(CCArray::create()), "\n<array>\n\n</array>");
    EXPECT_EQ(print(CCDictionary::create()), "\n<dict>\n\n</dict>");
    drainPool();
}

TEST_F(CCPrettyPrinterTest, NestingIndentsOneTabPerLevel) {
    CCDictionary* inner = CCDictionary::create();
    inner->setObject(CCBool::create(true), "on");
    inner->setObject(CCInteger::create(3), "n");
    CCArray* arr = CCArray::create(CCString::create("x"), inner, nullptr);
    CCDictionary* outer = CCDictionary::create();
    outer->setObject(arr, "list");
    outer->setObject(CCString::create("last"), "tail");

    // A nested container starts on a new line after "key: ". Its tags are one tab deeper than the
    // key that holds it, and its elements one tab deeper again. The dict entries come out in
    // insertion order here: on before n, list before tail.
    const std::string expected =
        "\n<dict>\n"
        "\tlist: \n"
        "\t<array>\n"
        "\t\t00: x\n"
        "\t\t01: \n"
        "\t\t<dict>\n"
        "\t\t\ton: true\n"
        "\t\t\tn: 3\n"
        "\t\t</dict>\n"
        "\t</array>\n"
        "\ttail: last\n"
        "</dict>";
    EXPECT_EQ(print(outer), expected);

    // A printer made at a deeper level indents its own container too.
    EXPECT_EQ(print(CCArray::create(CCString::create("y"), nullptr), 2), "\n\t\t<array>\n\t\t\t00: y\n\t\t</array>");
    drainPool();
}

TEST_F(CCPrettyPrinterTest, IntegerKeysPrintEmptyAndClearRestarts) {
    CCDictionary* dict = CCDictionary::create();
    // The key is the integer 9, and its printed line has an empty key part, "\t: v".
    dict->setObject(CCString::create("v"), 9);
    CCPrettyPrinter printer;
    dict->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "\n<dict>\n\t: v\n</dict>");
    // clear() empties the gathered text, so the same printer can be reused and the next visit
    // starts from "".
    printer.clear();
    EXPECT_EQ(printer.getResult(), "");
    CCBool::create(false)->acceptVisitor(printer);
    EXPECT_EQ(printer.getResult(), "false");
    drainPool();
}
