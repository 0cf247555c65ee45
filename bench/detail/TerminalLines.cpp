#include "TerminalLines.h"

#include <algorithm>
#include <cstdarg>
#include <vector>

namespace bench {

namespace {

// The text that `format` makes of `args`.
std::string formattedList(const char* format, va_list args) {
    va_list measure;
    va_copy(measure, args);
    const int size = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string text(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    std::vsnprintf(&text[0], text.size() + 1, format, args);
    return text;
}

// A word of the text with the spaces before it, and how good a place it is to begin a line.
struct Word {
    enum class Break { Anywhere, BeforeParenthesis, AfterClause };
    std::string gap;
    std::string text;
    Break before = Break::Anywhere;
};

std::vector<Word> words(const std::string& text, std::string* leading) {
    std::vector<Word> out;
    size_t at = text.find_first_not_of(' ');
    *leading = text.substr(0, std::min(at, text.size()));
    int depth = 0;        // the parentheses open before the word
    bool quoted = false;  // the word is inside double quotes (a name)
    size_t gapFrom = at;
    while (at != std::string::npos) {
        const size_t end = std::min(text.find(' ', at), text.size());
        Word word;
        word.text = text.substr(at, end - at);
        if (!out.empty()) {
            word.gap = text.substr(gapFrom, at - gapFrom);
            const char last = out.back().text.back();
            const bool outside = depth == 0 && !quoted;
            if (outside && (last == ',' || last == ';')) {
                word.before = Word::Break::AfterClause;
            } else if (outside && word.text.front() == '(') {
                word.before = Word::Break::BeforeParenthesis;
            }
        }
        for (const char c : word.text) {
            if (c == '(') ++depth;
            if (c == ')' && depth > 0) --depth;
            if (c == '"') quoted = !quoted;
        }
        out.push_back(word);
        gapFrom = end;
        at = text.find_first_not_of(' ', end);
    }
    return out;
}

}  // namespace

std::string wrapped(const std::string& text, size_t indent) {
    std::string leading;
    const std::vector<Word> all = words(text, &leading);
    std::string result;
    std::string start = leading;  // what the line begins with, before its first word
    size_t first = 0;             // the line's first word
    // The width of the line from its first word up to (not with) the word `end`.
    const auto widthBefore = [&](size_t end) {
        size_t width = start.size() + all[first].text.size();
        for (size_t k = first + 1; k < end; ++k) width += all[k].gap.size() + all[k].text.size();
        return width;
    };
    for (size_t i = first + 1; i < all.size(); ++i) {
        if (widthBefore(i) + all[i].gap.size() + all[i].text.size() <= kTerminalColumns) continue;
        // The line ends before the word that begins its last clause, else before its last
        // parenthesis, so long as it is left a quarter of a line wide or more; else here.
        size_t next = i;
        for (const Word::Break kind : {Word::Break::AfterClause, Word::Break::BeforeParenthesis}) {
            size_t j = i;
            while (j > first + 1 && all[j].before != kind) --j;
            if (all[j].before == kind && widthBefore(j) >= kTerminalColumns / 4) {
                next = j;
                break;
            }
        }
        result += start + all[first].text;
        for (size_t k = first + 1; k < next; ++k) result += all[k].gap + all[k].text;
        result += '\n';
        start.assign(indent, ' ');
        first = next;
        // The words carried over, and this one, are measured again on the new line.
        i = first;
    }
    if (!all.empty()) {
        result += start + all[first].text;
        for (size_t k = first + 1; k < all.size(); ++k) result += all[k].gap + all[k].text;
    } else {
        result += leading;
    }
    return result + '\n';
}

std::string formatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = formattedList(format, args);
    va_end(args);
    return text;
}

void printWrapped(std::FILE* out, size_t indent, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = formattedList(format, args);
    va_end(args);
    std::fputs(wrapped(text, indent).c_str(), out);
}

}  // namespace bench
