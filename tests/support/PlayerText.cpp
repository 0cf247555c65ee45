// Finding the Latin-letter words of a text a player reads.
#include "PlayerText.h"

namespace engine::test {
namespace {

bool isLatinLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The game's name as its title shows it.
const char* const kGameName = "Quorlin";

}  // namespace

std::vector<std::string> latinOnlyWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    // A byte of a multi-byte UTF-8 character is never an ASCII letter, so it ends a run too.
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && isLatinLetter(text[i])) {
            word += text[i];
            continue;
        }
        if (!word.empty() && word != kGameName) words.push_back(word);
        word.clear();
    }
    return words;
}

bool hasChineseCharacter(const std::string& text) {
    // U+4000 to U+9FFF (the unified ideographs and the end of their first extension) take three
    // bytes in UTF-8, the first from 0xE4 to 0xE9.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xE4 && lead <= 0xE9 && (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) & 0xC0) == 0x80) {
            return true;
        }
    }
    return false;
}

}  // namespace engine::test
