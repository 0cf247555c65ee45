// A fixed-width text label whose characters are cells of a character-map image, in character-code
// order from a first character.
#pragma once

#include "CCAtlasNode.h"
#include "CCLabelProtocol.h"

#include <string>

namespace engine {

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    CCLabelAtlas();
    ~CCLabelAtlas() override;

    // A label over the character map of the file (cells of itemWidth x itemHeight points, the
    // first cell showing startCharMap), autoreleased; null when the map cannot be loaded.
    static CCLabelAtlas* create(const char* string, const char* charMapFile, unsigned int itemWidth,
                                unsigned int itemHeight, unsigned int startCharMap);

    // The same over the texture cache's texture of the file.
    bool initWithString(const char* string, const char* charMapFile, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);
    bool initWithString(const char* string, CCTexture2D* texture, unsigned int itemWidth, unsigned int itemHeight,
                        unsigned int startCharMap);

    // One quad per byte of the text: its cell's texture coordinates, its place on the line and the
    // displayed colour.
    void updateAtlasValues() override;

    // Grows the atlas when the text is longer than what it holds; the content size becomes one
    // item per byte. A null text counts as "".
    void setString(const char* label) override;
    const char* getString() override;

protected:
    std::string m_sString;         // the bytes shown
    unsigned int m_uMapStartChar;  // character code of the first cell
};

}  // namespace engine
