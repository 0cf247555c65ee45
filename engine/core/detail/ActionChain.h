// Builds a two-action composite (sequence or spawn) from a NULL-terminated argument list: a
// left-nested chain of pairs, with a single action paired with an ExtraAction.
#pragma once

#include "CCFiniteTimeAction.h"
#include "ExtraAction.h"

#include <cstdarg>

namespace engine::detail {

// `Pair` has createWithTwoActions(first, second). The caller owns `params` (va_start / va_end).
// Null when `first` is null.
template <class Pair>
Pair* chainActions(CCFiniteTimeAction* first, va_list params) {
    if (first == nullptr) {
        return nullptr;
    }
    CCFiniteTimeAction* prev = first;
    bool oneAction = true;
    while (CCFiniteTimeAction* now = va_arg(params, CCFiniteTimeAction*)) {
        prev = Pair::createWithTwoActions(prev, now);
        oneAction = false;
    }
    if (oneAction) {
        return Pair::createWithTwoActions(prev, ExtraAction::create());
    }
    return static_cast<Pair*>(prev);
}

}  // namespace engine::detail
