// The board description and its text form.
#include "BoardMap.h"

#include <cctype>
#include <sstream>
#include <vector>

// Splits the text into rows of tokens first and only then fills a local map, so `*out` is written
// only when the whole text is a board; a failed parse leaves the caller's map as it was, and the
// message goes to `error` only when one is given.
bool BoardMap::fromText(const std::string& text, BoardMap* out, std::string* error) {
    auto fail = [&](const std::string& message) {
        if (error) *error = message;
        return false;
    };
    // Lines that hold no token, such as a trailing newline or a line of blanks, are skipped and
    // neither counted nor numbered.
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::vector<std::string> tokens;
        for (std::string token; words >> token;) tokens.push_back(token);
        if (tokens.empty()) continue;
        if (tokens.size() != 8) {
            return fail("board line " + std::to_string(rows.size() + 1) + " has " + std::to_string(tokens.size()) +
                        " cells; every line needs 8");
        }
        rows.push_back(tokens);
    }
    // The count is checked after every line has passed the eight-token test, so a text of seven
    // good lines fails here, while a bad line fails above with its number.
    if (rows.size() != 8) return fail("a board needs 8 lines, not " + std::to_string(rows.size()));

    BoardMap map;
    for (int r = 0; r < 8; ++r) {
        for (int x = 0; x < 8; ++x) {
            const std::string& token = rows[r][x];
            BoardMapCell& cell = map.at(x, r);
            // Every cell starts playable; only a '.' turns it off, so "*" or "3" alone make
            // playable cells, and the characters of a token apply in order, a later block letter
            // overwriting an earlier one.
            cell.title = true;
            for (size_t i = 0; i < token.size(); ++i) {
                char c = token[i];
                // Reads the digits that follow position i, moving i onto the last one read, and
                // gives 0 when no digit follows; e.g. at the 'z' of "z12" (i = 0) it reads '1' and
                // '2', leaves i = 2 and returns 12.
                auto number = [&]() {
                    int n = 0;
                    while (i + 1 < token.size() && std::isdigit(static_cast<unsigned char>(token[i + 1]))) {
                        n = n * 10 + (token[++i] - '0');
                    }
                    return n;
                };
                switch (c) {
                    case '.':
                        cell.title = false;
                        break;
                    case '*':
                        break;
                    case 'S':
                        // Each marker also sets startProperties, which BoardModel::loadLevel needs
                        // before it reads any marker and which marks the column as used.
                        cell.startProperties = cell.start = true;
                        break;
                    case 'E':
                        cell.startProperties = cell.end = true;
                        break;
                    case 'F':
                        cell.startProperties = cell.fruitEnd = true;
                        break;
                    case 'G':
                        cell.startProperties = cell.begin = true;
                        break;
                    case 'i':
                        cell.iceGid = 4;
                        break;
                    case 'B':
                        cell.blockGid = 3;
                        break;
                    case 'X':
                        cell.blockGid = 2;
                        break;
                    case 'K':
                        cell.blockGid = 7;
                        break;
                    case '_':
                        cell.candyTile = true;
                        break;
                    case 'z':
                        cell.candyTile = true;
                        cell.candySleep = number();
                        // A "z" with no digits would make a sleeping candy of no colour.
                        if (cell.candySleep == 0) return fail("token '" + token + "': 'z' needs a colour");
                        break;
                    default:
                        if (std::isdigit(static_cast<unsigned char>(c))) {
                            // Steps back so that number() reads this digit too; e.g. in "S3" the
                            // '3' is at i = 1, i becomes 0, number() reads token[1] and leaves i =
                            // 1, so the loop moves on past it.
                            --i;
                            cell.candyTile = true;
                            cell.candyColor = number();
                        } else {
                            return fail("line " + std::to_string(r + 1) + ": unknown mark '" + std::string(1, c) +
                                        "' in token '" + token + "'");
                        }
                }
            }
        }
    }
    *out = map;
    return true;
}
