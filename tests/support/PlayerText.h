// What a player reads must be Chinese: finds the words of a text that are written in Latin letters
// alone, the English that slipped onto a screen.
#pragma once

#include <string>
#include <vector>

namespace engine::test {

// Every run of Latin letters (A to Z, either case) in a UTF-8 text, in order, except the game's
// own name "Quorlin", which its title shows in Latin letters. Digits, punctuation and Chinese
// characters end a run, so "¥6", "3/5" and "下一关" have none; "(click to close)" has three.
std::vector<std::string> latinOnlyWords(const std::string& text);

// Whether a UTF-8 text holds at least one Chinese character.
bool hasChineseCharacter(const std::string& text);

}  // namespace engine::test
