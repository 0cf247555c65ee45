// The host's system-font text drawing: fonts found by name through fontconfig, measured and drawn
// with FreeType into premultiplied RGBA pixels, with word wrap, alignment, stroke and shadow.
// "Helvetica" and "Arial" are Liberation Sans here; characters a font lacks (Chinese, Japanese,
// Korean) are drawn from a font that has them, Noto CJK on this host.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace engine::host {

// Colour components as fractions from 0 to 1.
struct TextColour {
    float red = 1.f;
    float green = 1.f;
    float blue = 1.f;
};

enum class TextAlignment { Left, Center, Right };

struct TextStyle {
    TextColour fill;
    bool stroke = false;
    TextColour strokeColour;
    float strokeSize = 0.f;  // pixels: the width of a line centred on the glyph outlines
    bool shadow = false;
    // A black shadow at one third opacity, as the platform's default shadow is: offset in pixels,
    // x to the right and y upwards, blurred over about blur pixels.
    float shadowOffsetX = 0.f;
    float shadowOffsetY = 0.f;
    float shadowBlur = 0.f;
};

// Premultiplied RGBA pixels that text is drawn into (not owned), rows top first.
struct TextCanvas {
    unsigned char* pixels = nullptr;
    int width = 0;   // pixels
    int height = 0;  // pixels
};

// A rectangle on a canvas in pixels, y growing downwards from the top row.
struct TextRect {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
};

class HostFont {
public:
    virtual ~HostFont() = default;

    virtual const std::string& familyName() const = 0;
    virtual float size() const = 0;        // pixels per em
    virtual float lineHeight() const = 0;  // pixels from one baseline to the next

    // The size the text takes when laid out with word wrap at maxWidth: the widest line and the
    // height of the lines that fit within maxHeight (always at least one), both rounded up to
    // whole pixels. Line feeds start new lines; an empty text measures as one empty line. Measuring
    // takes memory by the text's length, never by its size in pixels. False (warned) when there is
    // no memory for it.
    virtual bool measure(const std::string& utf8, float maxWidth, float maxHeight, float& width,
                         float& height) const = 0;

    // Draws the text laid out as measure does at the rectangle's width, from its top, each line
    // aligned within the rectangle; lines that do not fit in its height are left out (the first
    // is always drawn). Pixels outside the canvas are clipped. The blocks of the size of the canvas
    // that drawing needs (the glyphs' coverage, the shadow) come from allocateTextBlock: false
    // (warned) when one cannot be had, the canvas then partly drawn.
    virtual bool draw(TextCanvas& canvas, const std::string& utf8, const TextRect& rect, TextAlignment alignment,
                      const TextStyle& style) const = 0;
};

class TextRenderer {
public:
    virtual ~TextRenderer() = default;

    // The font with this family, full or PostScript name at size pixels; a folder or a file
    // extension in the name are not ignored here. Null when no installed font has the name.
    virtual std::unique_ptr<HostFont> fontWithName(const std::string& name, float size) = 0;

    // The system font (Liberation Sans) at size pixels; null only when the host has no font at all.
    virtual std::unique_ptr<HostFont> systemFont(float size) = 0;
};

// The real renderer: fontconfig and FreeType.
class FreeTypeTextRenderer final : public TextRenderer {
public:
    std::unique_ptr<HostFont> fontWithName(const std::string& name, float size) override;
    std::unique_ptr<HostFont> systemFont(float size) override;
};

// The renderer in use: the FreeType renderer unless one was installed.
TextRenderer& textRenderer();

// Installs a renderer (not owned; it must outlive its use) or, with null, restores the real one.
void setTextRenderer(TextRenderer* renderer);

// The blocks as large as a text picture (its pixels, its glyphs' coverage, its shadow): a text
// picture may be as large as a texture, a gigabyte, so a block that cannot be had is a refusal to
// give, never an end of the program. Blocks are zeroed and freed with std::free.
struct TextBlockFree {
    void operator()(void* block) const { std::free(block); }
};
template <class T>
using TextBlock = std::unique_ptr<T[], TextBlockFree>;

// Same contract as std::calloc of one element: zeroed bytes, null when they cannot be had.
using TextBlockAllocator = void* (*)(std::size_t bytes);

// Installs the allocator of text blocks (tests make one fail with it); null restores std::calloc.
// Returns the previous one.
TextBlockAllocator setTextBlockAllocator(TextBlockAllocator allocator);

// `bytes` zeroed bytes from the installed allocator; null when they cannot be had.
void* allocateTextBytes(std::size_t bytes);

// `count` zeroed elements; null when they cannot be had or their bytes pass size_t.
template <class T>
TextBlock<T> allocateTextBlock(std::size_t count) {
    if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
    return TextBlock<T>(static_cast<T*>(allocateTextBytes(count * sizeof(T))));
}

}  // namespace engine::host
