// Default overloads: a visitor that does not care about a class treats it as a plain object.
#include "CCDataVisitor.h"

#include "CCArray.h"
#include "CCBool.h"
#include "CCDictionary.h"
#include "CCDouble.h"
#include "CCFloat.h"
#include "CCInteger.h"
#include "CCSet.h"
#include "CCString.h"

namespace engine {

void CCDataVisitor::visit(const CCBool* value) {
    visitObject(value);
}
void CCDataVisitor::visit(const CCInteger* value) {
    visitObject(value);
}
void CCDataVisitor::visit(const CCFloat* value) {
    visitObject(value);
}
void CCDataVisitor::visit(const CCDouble* value) {
    visitObject(value);
}
void CCDataVisitor::visit(const CCString* value) {
    visitObject(value);
}
void CCDataVisitor::visit(const CCArray* value) {
    visitObject(value);
}
void CCDataVisitor::visit(const CCDictionary* value) {
    visitObject(value);
}
void CCDataVisitor::visit(const CCSet* value) {
    visitObject(value);
}

}  // namespace engine
