// System-font text through fontconfig (finding fonts) and FreeType (outlines, strokes, coverage).
#include "HostTextRenderer.h"

#include "HostLog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_OUTLINE_H
#include FT_STROKER_H

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <new>
#include <tuple>
#include <utility>
#include <vector>

namespace engine::host {
namespace {

// The renderer textRenderer gives while none is installed; g_renderer is not owned, and null there
// means this one.
FreeTypeTextRenderer g_freeTypeRenderer;
TextRenderer* g_renderer = nullptr;

// The default block allocator: calloc gives zeroed bytes, and the coverage layers start from those
// zeros, since addSpans merges into whatever is already there.
void* callocBytes(std::size_t bytes) {
    return std::calloc(1, bytes);
}
// Replaced by setTextBlockAllocator and never null, because a null there restores callocBytes.
TextBlockAllocator g_blockAllocator = &callocBytes;

// The platform's default shadow colour is black at one third opacity.
constexpr float kShadowOpacity = 1.f / 3.f;
// The text height the layout uses when no constraint is given.
constexpr float kUnconstrained = 2147483648.f;

// Names are compared in this folded form, with spaces and underscores dropped and ASCII letters
// lowered, so "Times New Roman" and "times_newroman" both become "timesnewroman".
std::string foldName(const std::string& name) {
    std::string folded;
    for (char c : name) {
        if (c == ' ' || c == '_') continue;
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return folded;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// One installed font face as fontconfig lists it.
struct FontEntry {
    std::string file;
    int index = 0;
    std::vector<std::string> families;   // folded
    std::vector<std::string> fullNames;  // folded
    std::string postscriptName;          // folded
    std::string displayFamily;           // first family name as installed
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// Requested style, read from a name such as "Helvetica-BoldOblique".
struct StyleWish {
    bool bold = false;
    bool italic = false;
};

// Matches a substring anywhere in the folded word, so "semibold" or "boldmt" ask for bold and
// "blackitalic" asks for both; any other word leaves the wish regular and upright.
StyleWish styleFromWord(const std::string& folded) {
    StyleWish wish;
    wish.bold = folded.find("bold") != std::string::npos || folded.find("black") != std::string::npos ||
                folded.find("heavy") != std::string::npos;
    wish.italic = folded.find("italic") != std::string::npos || folded.find("oblique") != std::string::npos;
    return wish;
}

// Lower is closer: the gap between weights plus 1000 when the slant differs, so the slant
// outweighs any weight gap; wanting bold (200), a regular upright face (80) scores 120 and a bold
// italic one scores 1000.
int styleDistance(const FontEntry& entry, StyleWish wish) {
    const int wantedWeight = wish.bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const bool italic = entry.slant != FC_SLANT_ROMAN;
    return std::abs(entry.weight - wantedWeight) + (italic != wish.italic ? 1000 : 0);
}

// The FreeType library, the installed fonts and the open faces; one for the process, used on the
// main thread only. Faces are shared by every font of the same file and set to a font's size
// before each use.
class FontSystem {
public:
    // Built on first use and destroyed at exit, which closes every cached face and then the
    // library.
    static FontSystem& instance() {
        static FontSystem system;
        return system;
    }

    bool ready() const { return library_ != nullptr; }

    // Faces are cached by file and index, failures included as null, so a broken file is warned
    // about once and all fonts on the same file share one FT_Face; faces that are not scalable are
    // refused because glyphs are drawn from outlines.
    FT_Face openFace(const FontEntry& entry) {
        const std::string key = entry.file + "#" + std::to_string(entry.index);
        auto found = faces_.find(key);
        if (found != faces_.end()) return found->second;
        FT_Face face = nullptr;
        if (FT_New_Face(library_, entry.file.c_str(), entry.index, &face) != 0) {
            hostWarning("cannot open the font file '%s'", entry.file.c_str());
            face = nullptr;
        } else if (!FT_IS_SCALABLE(face)) {
            FT_Done_Face(face);
            face = nullptr;
        }
        faces_[key] = face;
        return face;
    }

    // The lookup order is the exact PostScript name, then any full name, then the name taken as a
    // family, nearest to the wish.
    const FontEntry* findByName(const std::string& name, StyleWish wish) const {
        const std::string folded = foldName(name);
        for (const FontEntry& entry : fonts_) {
            if (entry.postscriptName == folded) return &entry;
        }
        for (const FontEntry& entry : fonts_) {
            if (std::find(entry.fullNames.begin(), entry.fullNames.end(), folded) != entry.fullNames.end()) {
                return &entry;
            }
        }
        return findFamily(name, wish);
    }

    // The face of the family closest to the wished style.
    const FontEntry* findFamily(const std::string& family, StyleWish wish) const {
        const std::string folded = foldName(family);
        const FontEntry* best = nullptr;
        for (const FontEntry& entry : fonts_) {
            if (std::find(entry.families.begin(), entry.families.end(), folded) == entry.families.end()) continue;
            // Strict less-than keeps the earliest of equally close entries, and fonts_ is sorted
            // by file and index, so ties resolve the same way every run; null when no entry lists
            // the family.
            if (!best || styleDistance(entry, wish) < styleDistance(*best, wish)) best = &entry;
        }
        return best;
    }

    // A face that has the character, for text the requested font cannot show; null when none has.
    FT_Face faceForCharacter(char32_t c) {
        // Each character's answer is cached, a null answer too, so a character that no font has
        // costs one fontconfig query for the process.
        auto cached = fallbacks_.find(c);
        if (cached != fallbacks_.end()) return cached->second;
        FT_Face face = nullptr;
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* charset = FcCharSetCreate();
        FcCharSetAddChar(charset, static_cast<FcChar32>(c));
        FcPatternAddCharSet(pattern, FC_CHARSET, charset);
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        // Han characters are drawn in their simplified Chinese forms: the game's texts are Chinese.
        if ((c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
            (c >= 0x20000 && c <= 0x3FFFF)) {
            FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
        }
        // Both substitution steps run before FcFontMatch, as fontconfig's matching expects, so the
        // configured aliases and defaults are filled in.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        FcPattern* match = FcFontMatch(nullptr, pattern, &result);
        if (match) {
            FcCharSet* matchCharset = nullptr;
            FcChar8* file = nullptr;
            int index = 0;
            // FcFontMatch returns its best face even when none covers the character, so the
            // match's charset is checked here, and the face's own character map below, before the
            // face is used.
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &matchCharset) == FcResultMatch &&
                FcCharSetHasChar(matchCharset, static_cast<FcChar32>(c)) &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
                FcPatternGetInteger(match, FC_INDEX, 0, &index);
                FontEntry entry;
                entry.file = reinterpret_cast<const char*>(file);
                entry.index = index;
                face = openFace(entry);
                // A face that lacks the character stays cached in faces_ by openFace; only this
                // character's fallback becomes null.
                if (face && FT_Get_Char_Index(face, c) == 0) face = nullptr;
            }
            FcPatternDestroy(match);
        }
        FcCharSetDestroy(charset);
        FcPatternDestroy(pattern);
        fallbacks_[c] = face;
        return face;
    }

    FT_Library library() const { return library_; }

private:
    // When either library fails to start, library_ stays null and ready() is false, so
    // fontWithName and systemFont give no font.
    FontSystem() {
        if (FT_Init_FreeType(&library_) != 0) {
            hostWarning("cannot start FreeType: system-font text cannot be drawn");
            library_ = nullptr;
            return;
        }
        if (!FcInit()) {
            hostWarning("cannot start fontconfig: system-font text cannot be drawn");
            FT_Done_FreeType(library_);
            library_ = nullptr;
            return;
        }
        listFonts();
    }

    ~FontSystem() {
        for (auto& face : faces_) {
            if (face.second) FT_Done_Face(face.second);
        }
        if (library_) FT_Done_FreeType(library_);
    }

    // Only scalable faces are listed, with just the properties the name lookups use; a listed face
    // without a file name is skipped.
    void listFonts() {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, FC_INDEX,
                                                FC_WEIGHT, FC_SLANT, nullptr);
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        if (set) {
            for (int i = 0; i < set->nfont; ++i) {
                FcPattern* font = set->fonts[i];
                FcChar8* text = nullptr;
                if (FcPatternGetString(font, FC_FILE, 0, &text) != FcResultMatch) continue;
                FontEntry entry;
                entry.file = reinterpret_cast<const char*>(text);
                FcPatternGetInteger(font, FC_INDEX, 0, &entry.index);
                FcPatternGetInteger(font, FC_WEIGHT, 0, &entry.weight);
                FcPatternGetInteger(font, FC_SLANT, 0, &entry.slant);
                // Every family name is kept folded for lookup; the first one, as installed, is
                // what the font reports as its family name.
                for (int n = 0; FcPatternGetString(font, FC_FAMILY, n, &text) == FcResultMatch; ++n) {
                    if (n == 0) entry.displayFamily = reinterpret_cast<const char*>(text);
                    entry.families.push_back(foldName(reinterpret_cast<const char*>(text)));
                }
                for (int n = 0; FcPatternGetString(font, FC_FULLNAME, n, &text) == FcResultMatch; ++n) {
                    entry.fullNames.push_back(foldName(reinterpret_cast<const char*>(text)));
                }
                if (FcPatternGetString(font, FC_POSTSCRIPT_NAME, 0, &text) == FcResultMatch) {
                    entry.postscriptName = foldName(reinterpret_cast<const char*>(text));
                }
                fonts_.push_back(std::move(entry));
            }
            FcFontSetDestroy(set);
        }
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        // A stable order, so that the same name always finds the same face.
        std::sort(fonts_.begin(), fonts_.end(), [](const FontEntry& a, const FontEntry& b) {
            return std::tie(a.file, a.index) < std::tie(b.file, b.index);
        });
    }

    FT_Library library_ = nullptr;
    std::vector<FontEntry> fonts_;
    std::map<std::string, FT_Face> faces_;   // file#index -> face (null when it cannot be used)
    std::map<char32_t, FT_Face> fallbacks_;  // character -> face that has it (null: none)
};

// Families the game's fonts are known by, mapped to installed families with the same metrics.
const char* aliasedFamily(const std::string& folded) {
    // Keys are folded names, so the caller passes foldName's output; the result is an installed
    // family name, which findFamily folds again.
    static const std::pair<const char*, const char*> aliases[] = {
        {"helvetica", "Liberation Sans"},    {"helveticaneue", "Liberation Sans"},
        {"arial", "Liberation Sans"},        {"timesnewroman", "Liberation Serif"},
        {"times", "Liberation Serif"},       {"timesnewromanps", "Liberation Serif"},
        {"courier", "Liberation Mono"},      {"couriernew", "Liberation Mono"},
        {"couriernewps", "Liberation Mono"},
    };
    for (const auto& alias : aliases) {
        if (folded == alias.first) return alias.second;
    }
    return nullptr;
}

// Decodes one UTF-8 sequence at i and moves i past it. It gives U+FFFD for a bad lead byte (one
// byte used), for a sequence cut short by the end (the rest used), or for a bad continuation byte
// (resuming at that byte). For C3 A9 the lead gives 3 with one continuation, and (3 << 6) | 0x29 =
// 0xE9.
char32_t decodeOne(const std::string& text, size_t& i) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    int extra = 0;
    char32_t value = 0;
    if (lead < 0x80) {
        ++i;
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        value = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        value = lead & 0x0F;
    } else if ((lead & 0xF8) == 0xF0) {
        extra = 3;
        value = lead & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    // The sequence's last byte is at i + extra, so that index must be below the size.
    if (i + extra >= text.size()) {
        i = text.size();
        return 0xFFFD;
    }
    for (int k = 1; k <= extra; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) {
            i += k;
            return 0xFFFD;
        }
        value = (value << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return value;
}

std::u32string decodeUTF8(const std::string& text) {
    std::u32string out;
    // decodeOne always moves i forward by at least one byte, so the loop ends.
    for (size_t i = 0; i < text.size();) out.push_back(decodeOne(text, i));
    return out;
}

// The characters after which layout may break a line with no space; these are the Han ranges
// faceForCharacter tests, plus one more range.
bool isBreakableAfter(char32_t c) {
    // Chinese and Japanese text has no spaces: a line may break after any ideograph or kana.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x20000 && c <= 0x3FFFF);
}

// Chinese line-breaking rules: closing punctuation never starts a line and opening punctuation
// never ends one; a break there moves the neighbouring character along with the mark.
bool cannotStartLine(char32_t c) {
    static const std::u32string kClosing =
        U"!%),.:;?]}\u00B0\u00B7\u2019\u201D\u2013\u2014\u2025\u2026\u3001\u3002\u3005\u3009\u300B\u300D\u300F"
        U"\u3011\u3015\u3017\u3019\u301B\u301E\u301F\u30FB\u30FC\uFE5A\uFE5C\uFF01\uFF02\uFF05\uFF07\uFF09\uFF0C"
        U"\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\uFF5E";
    // A linear search, made for each break candidate and each forced cut in layout.
    return kClosing.find(c) != std::u32string::npos;
}

bool cannotEndLine(char32_t c) {
    static const std::u32string kOpening =
        U"([{\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u3018\u301A\u301D\uFE59\uFE5B\uFF08\uFF3B"
        U"\uFF5B";
    return kOpening.find(c) != std::u32string::npos;
}

// One shaped character: face is null only for a newline, index is 0 when no face has the
// character, and advance is 0 for control characters.
struct PlacedGlyph {
    FT_Face face = nullptr;
    FT_UInt index = 0;
    float advance = 0.f;  // pixels
    char32_t character = 0;
};

// width leaves out the spaces dropped at a break.
struct Line {
    size_t begin = 0;  // glyph range [begin, end)
    size_t end = 0;
    float width = 0.f;
};

// The size is given in 26.6 fixed point at 72 dpi, where one point is one pixel: 20.5 becomes
// 1312/64.
void setFaceSize(FT_Face face, float size) {
    FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(size * 64.f)), 72, 72);
}

// Coverage of one layer (fill or stroke) over the whole canvas, 0 to 255 per pixel.
struct Coverage {
    int width = 0;
    int height = 0;
    TextBlock<unsigned char> values;  // null: the layer is not drawn
};

// FreeType's direct-mode span callback. Each span sets one coverage value along a run of row y,
// merged with what is there as a + b − ab/255, so overlapping glyph edges build up without passing
// 255; a = b = 128 gives 256 − 64 = 192.
extern "C" void addSpans(int y, int count, const FT_Span* spans, void* user) {
    auto* coverage = static_cast<Coverage*>(user);
    const int row = coverage->height - 1 - y;  // FreeType counts rows upwards
    if (row < 0 || row >= coverage->height) return;
    unsigned char* line = coverage->values.get() + static_cast<size_t>(row) * coverage->width;
    for (int s = 0; s < count; ++s) {
        const int x0 = std::max(0, static_cast<int>(spans[s].x));
        const int x1 = std::min(coverage->width, static_cast<int>(spans[s].x) + static_cast<int>(spans[s].len));
        for (int x = x0; x < x1; ++x) {
            const unsigned a = line[x], b = spans[s].coverage;
            line[x] = static_cast<unsigned char>(a + b - (a * b + 127) / 255);
        }
    }
}

// Anti-aliased, sent straight to addSpans and clipped to the canvas, so no glyph bitmap is
// allocated; the outline must already be in canvas position, in 26.6 units with y up.
void renderOutline(FT_Library library, FT_Outline* outline, Coverage& coverage) {
    FT_Raster_Params params{};
    params.flags = FT_RASTER_FLAG_AA | FT_RASTER_FLAG_DIRECT | FT_RASTER_FLAG_CLIP;
    params.gray_spans = addSpans;
    params.user = &coverage;
    params.clip_box.xMin = 0;
    params.clip_box.yMin = 0;
    params.clip_box.xMax = coverage.width;
    params.clip_box.yMax = coverage.height;
    FT_Outline_Render(library, outline, &params);
}

// Three box blurs in each direction approach a Gaussian blur of the given size. False when there is
// no memory for the blur's own copy of the values.
bool blur(float* values, int width, int height, float size) {
    // The box radius is half the blur size, rounded: size 4 gives radius 2 and a five-pixel
    // window, and sizes below 1 leave the values unchanged.
    const int radius = static_cast<int>(std::lround(size / 2.f));
    if (radius <= 0) return true;
    const TextBlock<float> scratch = allocateTextBlock<float>(static_cast<size_t>(width) * height);
    if (!scratch) return false;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < height; ++y) {
            float sum = 0.f;
            const float* in = values + static_cast<size_t>(y) * width;
            float* out = scratch.get() + static_cast<size_t>(y) * width;
            // A running sum over the window: add the pixel entering at x + radius, write the
            // average, then drop the pixel leaving at x − radius. Pixels past the edges count as
            // zero while the divisor stays 2r + 1, so the edges fade.
            for (int x = -radius; x < width + radius; ++x) {
                if (x + radius < width) sum += in[x + radius];
                if (x >= 0 && x < width) out[x] = sum / static_cast<float>(2 * radius + 1);
                if (x - radius >= 0) sum -= in[x - radius];
            }
        }
        // The vertical pass reads scratch and writes back into values, so each of the three passes
        // starts from the previous pass's output.
        for (int x = 0; x < width; ++x) {
            float sum = 0.f;
            for (int y = -radius; y < height + radius; ++y) {
                if (y + radius < height) sum += scratch[static_cast<size_t>(y + radius) * width + x];
                if (y >= 0 && y < height)
                    values[static_cast<size_t>(y) * width + x] = sum / static_cast<float>(2 * radius + 1);
                if (y - radius >= 0) sum -= scratch[static_cast<size_t>(y - radius) * width + x];
            }
        }
    }
    return true;
}

// The warning for a block of a text picture that cannot be had; false, for the caller to return.
bool noMemoryFor(const char* block, int width, int height) {
    hostWarning("cannot draw the text: no memory for the %s of its %dx%d picture", block, width, height);
    return false;
}

// Premultiplied source over premultiplied destination, one pixel.
void blendOver(unsigned char* pixel, float red, float green, float blue, float alpha) {
    // Source colour channels come in straight and are multiplied by alpha here; the destination's
    // RGBA bytes are taken as already premultiplied, giving out = src × α × 255 + dst × (1 − α).
    if (alpha <= 0.f) return;
    const float keep = 1.f - alpha;
    const float source[4] = {red * alpha, green * alpha, blue * alpha, alpha};
    for (int c = 0; c < 4; ++c) {
        const float value = source[c] * 255.f + static_cast<float>(pixel[c]) * keep;
        pixel[c] = static_cast<unsigned char>(std::clamp(std::lround(value), 0L, 255L));
    }
}

class FreeTypeFont final : public HostFont {
public:
    // Metrics scale from font units to pixels: size 20 on a 2048-unit em with height 2355 gives a
    // 23-pixel line. A face with no line height falls back to ascender minus descender, the
    // descender being negative.
    FreeTypeFont(FT_Face face, std::string family, float size) : face_(face), family_(std::move(family)), size_(size) {
        const float perUnit = size_ / static_cast<float>(face_->units_per_EM);
        ascender_ = static_cast<float>(face_->ascender) * perUnit;
        lineHeight_ = static_cast<float>(face_->height) * perUnit;
        if (lineHeight_ <= 0.f) lineHeight_ = static_cast<float>(face_->ascender - face_->descender) * perUnit;
    }

    const std::string& familyName() const override { return family_; }
    float size() const override { return size_; }
    float lineHeight() const override { return lineHeight_; }

    // The width is the widest of the lines that fit in maxHeight, and the height is their count
    // times lineHeight, both rounded up; false only when layout ran out of memory.
    bool measure(const std::string& utf8, float maxWidth, float maxHeight, float& width, float& height) const override {
        width = 0.f;
        height = 0.f;
        std::vector<PlacedGlyph> glyphs;
        std::vector<Line> lines;
        if (!shapeAndLayOut(utf8, maxWidth, glyphs, lines)) return false;
        const size_t fitting = linesFitting(lines.size(), maxHeight);
        float widest = 0.f;
        for (size_t i = 0; i < fitting; ++i) widest = std::max(widest, lines[i].width);
        width = std::ceil(widest);
        height = std::ceil(static_cast<float>(fitting) * lineHeight_);
        return true;
    }

    bool draw(TextCanvas& canvas, const std::string& utf8, const TextRect& rect, TextAlignment alignment,
              const TextStyle& style) const override {
        // An empty canvas is handled by drawing nothing, and that counts as success.
        if (!canvas.pixels || canvas.width <= 0 || canvas.height <= 0) return true;
        std::vector<PlacedGlyph> glyphs;
        std::vector<Line> lines;
        // A zero or negative rect width or height means no limit, through kUnconstrained.
        if (!shapeAndLayOut(utf8, rect.width > 0.f ? rect.width : kUnconstrained, glyphs, lines)) return false;
        const size_t fitting = linesFitting(lines.size(), rect.height > 0.f ? rect.height : kUnconstrained);

        FT_Library library = FontSystem::instance().library();
        Coverage fill{canvas.width, canvas.height, allocateTextBlock<unsigned char>(pixelCount(canvas))};
        if (!fill.values) return noMemoryFor("glyph coverage", canvas.width, canvas.height);
        Coverage stroke{canvas.width, canvas.height, nullptr};
        FT_Stroker stroker = nullptr;
        // The fill layer is required. The stroke layer exists only when a stroke is asked for and
        // FreeType gives a stroker; if the stroker cannot be made, the text is drawn unstroked.
        if (style.stroke && style.strokeSize > 0.f && FT_Stroker_New(library, &stroker) == 0) {
            stroke.values = allocateTextBlock<unsigned char>(pixelCount(canvas));
            if (!stroke.values) {
                FT_Stroker_Done(stroker);
                return noMemoryFor("stroke coverage", canvas.width, canvas.height);
            }
            // The stroker radius is in 26.6 outline units, so strokeSize × 32 is half the stroke
            // width and the border spans strokeSize pixels across the outline's edge, with round
            // caps and joins.
            FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(style.strokeSize * 32.f)),
                           FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
        }
        for (size_t n = 0; n < fitting; ++n) {
            const Line& line = lines[n];
            float x = rect.x;
            // A line wider than the rect gets a negative offset when centred or right-aligned, so
            // it reaches past the rect's left edge.
            if (alignment == TextAlignment::Center) x += (rect.width - line.width) / 2.f;
            if (alignment == TextAlignment::Right) x += rect.width - line.width;
            // Baselines sit on whole pixels so that every line is equally sharp.
            const float baseline = std::round(rect.y + static_cast<float>(n) * lineHeight_ + ascender_);
            for (size_t g = line.begin; g < line.end; ++g) {
                // x stays fractional and drawGlyph turns it into 26.6 units, so glyphs keep their
                // subpixel positions.
                drawGlyph(library, glyphs[g], x, baseline, fill, stroker ? &stroke : nullptr, stroker);
                x += glyphs[g].advance;
            }
        }
        if (stroker) FT_Stroker_Done(stroker);
        return composite(canvas, fill, stroke, style);
    }

private:
    // The text's glyphs and its lines at maxWidth; false (warned) when there is no memory for them.
    bool shapeAndLayOut(const std::string& utf8, float maxWidth, std::vector<PlacedGlyph>& glyphs,
                        std::vector<Line>& lines) const {
        // A bad_alloc from the decoded string or the vectors is caught here, so an oversized text
        // fails with a warning.
        try {
            glyphs = shape(decodeUTF8(utf8));
            lines = layout(glyphs, maxWidth);
            return true;
        } catch (const std::bad_alloc&) {
            hostWarning("cannot lay out a text of %zu bytes: out of memory", utf8.size());
            return false;
        }
    }

    static size_t pixelCount(const TextCanvas& canvas) {
        return static_cast<size_t>(canvas.width) * static_cast<size_t>(canvas.height);
    }

    // At least one line is kept whenever there is any, even when maxHeight is under one line. The
    // 0.01 absorbs float error, so with lineHeight 20 a height of 60 fits floor(60.01 / 20) = 3
    // lines. The 1e9 cap keeps the conversion in range when lineHeight is tiny.
    size_t linesFitting(size_t count, float maxHeight) const {
        if (count == 0) return 0;
        const float fit = std::floor((maxHeight + 0.01f) / lineHeight_);
        if (fit < 1.f) return 1;
        return std::min(count, static_cast<size_t>(std::min(fit, 1e9f)));
    }

    // One glyph per character, with no ligatures or kerning; each face is set to this font's size
    // before loading because faces are shared with fonts of other sizes.
    std::vector<PlacedGlyph> shape(const std::u32string& text) const {
        std::vector<PlacedGlyph> glyphs;
        glyphs.reserve(text.size());
        for (char32_t c : text) {
            PlacedGlyph glyph;
            glyph.character = c;
            if (c == U'\n') {
                glyphs.push_back(glyph);
                continue;
            }
            glyph.face = face_;
            glyph.index = FT_Get_Char_Index(face_, c);
            // Index 0 is FreeType's missing glyph. Control characters get no fallback search, and
            // when no fallback face has the character, the glyph keeps face_ and index 0.
            if (glyph.index == 0 && c >= 0x20) {
                if (FT_Face other = FontSystem::instance().faceForCharacter(c)) {
                    glyph.face = other;
                    glyph.index = FT_Get_Char_Index(other, c);
                }
            }
            setFaceSize(glyph.face, size_);
            // linearHoriAdvance is the unhinted advance in 16.16 fixed point, so dividing by 65536
            // gives pixels; a glyph that fails to load advances 0.
            if (c >= 0x20 && FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0) {
                glyph.advance = static_cast<float>(glyph.face->glyph->linearHoriAdvance) / 65536.f;
            }
            glyphs.push_back(glyph);
        }
        return glyphs;
    }

    // Greedy word wrap: lines break at spaces (which are dropped at the break) or after an
    // ideograph, never before closing or after opening punctuation; a word longer than a whole
    // line is broken between characters.
    static std::vector<Line> layout(const std::vector<PlacedGlyph>& glyphs, float maxWidth) {
        std::vector<Line> lines;
        size_t paragraphStart = 0;
        // The <= gives the empty text, and a text ending in a newline, a final empty line: "a\n"
        // gives [0,1) and then [2,2).
        while (paragraphStart <= glyphs.size()) {
            size_t paragraphEnd = paragraphStart;
            while (paragraphEnd < glyphs.size() && glyphs[paragraphEnd].character != U'\n') ++paragraphEnd;
            if (paragraphEnd == paragraphStart) lines.push_back(Line{paragraphStart, paragraphStart, 0.f});
            size_t i = paragraphStart;
            while (i < paragraphEnd) {
                const size_t lineStart = i;
                float width = 0.f;
                size_t breakEnd = lineStart;  // 0-length: no break opportunity yet
                float breakWidth = 0.f;
                size_t j = lineStart;
                bool wrapped = false;
                while (j < paragraphEnd) {
                    const PlacedGlyph& glyph = glyphs[j];
                    // A space ends a word: the break goes before the first space of a run, with
                    // the width up to that point, while the spaces still add to the running width.
                    if (glyph.character == U' ') {
                        if (j > lineStart && glyphs[j - 1].character != U' ') {
                            breakEnd = j;
                            breakWidth = width;
                        }
                        width += glyph.advance;
                        ++j;
                        continue;
                    }
                    // j > lineStart keeps at least one glyph on every line, so a glyph wider than
                    // maxWidth still moves the layout on.
                    if (j > lineStart && width + glyph.advance > maxWidth) {
                        if (breakEnd > lineStart) {
                            // The line ends at the last break opportunity, and the spaces after it
                            // are skipped so the next line does not begin with them.
                            lines.push_back(Line{lineStart, breakEnd, breakWidth});
                            i = breakEnd;
                            while (i < paragraphEnd && glyphs[i].character == U' ') ++i;
                        } else {
                            // No break opportunity on the line: cut between characters, still
                            // keeping a closing mark with the character before it.
                            size_t cut = j;
                            // Moving the cut back one keeps a closing mark off the start of the
                            // next line, but only while the current line keeps at least one glyph.
                            if (cut - 1 > lineStart && cannotStartLine(glyphs[cut].character)) --cut;
                            float cutWidth = 0.f;
                            for (size_t g = lineStart; g < cut; ++g) cutWidth += glyphs[g].advance;
                            lines.push_back(Line{lineStart, cut, cutWidth});
                            i = cut;
                        }
                        wrapped = true;
                        break;
                    }
                    width += glyph.advance;
                    ++j;
                    // A break after a breakable glyph is allowed unless the glyph is an opening
                    // mark or the next glyph is a closing mark; spaces are handled above.
                    if (isBreakableAfter(glyph.character) && !cannotEndLine(glyph.character) &&
                        !(j < paragraphEnd && cannotStartLine(glyphs[j].character))) {
                        breakEnd = j;
                        breakWidth = width;
                    }
                }
                // The rest of the paragraph fits, so it becomes its last line, with any trailing
                // spaces counted in its width.
                if (!wrapped) {
                    lines.push_back(Line{lineStart, paragraphEnd, width});
                    i = paragraphEnd;
                }
            }
            if (paragraphEnd >= glyphs.size()) break;
            // The newline glyph itself belongs to no line.
            paragraphStart = paragraphEnd + 1;
        }
        return lines;
    }

    void drawGlyph(FT_Library library, const PlacedGlyph& glyph, float x, float baseline, Coverage& fill,
                   Coverage* stroke, FT_Stroker stroker) const {
        // Newlines and control characters draw nothing; a glyph with index 0 still draws the
        // face's missing-glyph shape.
        if (!glyph.face || glyph.character < 0x20) return;
        setFaceSize(glyph.face, size_);
        if (FT_Load_Glyph(glyph.face, glyph.index, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0) return;
        FT_GlyphSlot slot = glyph.face->glyph;
        if (slot->format != FT_GLYPH_FORMAT_OUTLINE) return;
        // Outlines are y-up with the origin at the pen; the canvas is y-down.
        const FT_Pos dx = static_cast<FT_Pos>(std::lround(x * 64.f));
        // x counts pixels from the canvas's left edge and baseline counts them from its top;
        // FreeType's y, measured up from the bottom, is height − baseline, and both are scaled to
        // 26.6.
        const FT_Pos dy = static_cast<FT_Pos>(std::lround((static_cast<float>(fill.height) - baseline) * 64.f));
        // The outline is moved in place in the face's glyph slot, which the next FT_Load_Glyph
        // refills, so it never needs moving back.
        FT_Outline_Translate(&slot->outline, dx, dy);
        renderOutline(library, &slot->outline, fill);
        if (!stroke) return;
        FT_Glyph copy = nullptr;
        // The stroke is made from a copy, so the slot outline just filled is left as it is;
        // FT_Glyph_Stroke with destroy set replaces the copy with its stroked border, and the copy
        // is freed below either way.
        if (FT_Get_Glyph(slot, &copy) != 0) return;
        if (FT_Glyph_Stroke(&copy, stroker, 1) == 0 && copy->format == FT_GLYPH_FORMAT_OUTLINE) {
            renderOutline(library, &reinterpret_cast<FT_OutlineGlyph>(copy)->outline, *stroke);
        }
        FT_Done_Glyph(copy);
    }

    static bool composite(TextCanvas& canvas, const Coverage& fill, const Coverage& stroke, const TextStyle& style) {
        const size_t count = pixelCount(canvas);
        const bool stroked = stroke.values != nullptr;
        // The layers go down in order: shadow first, then fill, then stroke over the fill.
        if (style.shadow) {
            const TextBlock<float> shadow = allocateTextBlock<float>(count);
            if (!shadow) return noMemoryFor("shadow", canvas.width, canvas.height);
            const int shiftX = static_cast<int>(std::lround(style.shadowOffsetX));
            // With the negation, an offset of (2, 3) takes each shadow pixel's coverage from 2
            // pixels to the left and 3 rows below, so the shadow lands to the right and above.
            const int shiftY = static_cast<int>(std::lround(-style.shadowOffsetY));  // upwards on screen
            for (int y = 0; y < canvas.height; ++y) {
                const int sy = y - shiftY;
                // Shadow pixels whose source lies off the canvas keep the value they were
                // allocated with.
                if (sy < 0 || sy >= canvas.height) continue;
                for (int x = 0; x < canvas.width; ++x) {
                    const int sx = x - shiftX;
                    if (sx < 0 || sx >= canvas.width) continue;
                    const size_t from = static_cast<size_t>(sy) * canvas.width + sx;
                    float a = fill.values[from] / 255.f;
                    // The shadow follows the union of fill and stroke coverage, computed as a +
                    // b(1 − a).
                    if (stroked) a = a + stroke.values[from] / 255.f * (1.f - a);
                    shadow[static_cast<size_t>(y) * canvas.width + x] = a;
                }
            }
            if (!blur(shadow.get(), canvas.width, canvas.height, style.shadowBlur)) {
                return noMemoryFor("shadow's blur", canvas.width, canvas.height);
            }
            for (size_t i = 0; i < count; ++i) {
                // The shadow is black, at one third of the blurred coverage.
                blendOver(canvas.pixels + i * 4, 0.f, 0.f, 0.f, shadow[i] * kShadowOpacity);
            }
        }
        for (size_t i = 0; i < count; ++i) {
            unsigned char* pixel = canvas.pixels + i * 4;
            blendOver(pixel, style.fill.red, style.fill.green, style.fill.blue, fill.values[i] / 255.f);
            if (stroked) {
                blendOver(pixel, style.strokeColour.red, style.strokeColour.green, style.strokeColour.blue,
                          stroke.values[i] / 255.f);
            }
        }
        return true;
    }

    FT_Face face_;  // weak: owned by the font system
    std::string family_;
    float size_;
    float ascender_ = 0.f;    // pixels above the baseline
    float lineHeight_ = 0.f;  // pixels
};

// Null for a missing entry, for a size not above 0, or for a face that cannot be opened; the font
// reports the first family name as installed.
std::unique_ptr<HostFont> makeFont(const FontEntry* entry, float size) {
    if (!entry || size <= 0.f) return nullptr;
    FT_Face face = FontSystem::instance().openFace(*entry);
    if (!face) return nullptr;
    return std::make_unique<FreeTypeFont>(face, entry->displayFamily, size);
}

}  // namespace

// Tries the whole name first, then a PostScript-style split at the last dash. "Arial-BoldMT" gives
// family "arial", which maps to Liberation Sans, with "boldmt" asking for bold.
// "TimesNewRomanPSMT" has no dash, so "psmt" is dropped to reach "timesnewroman".
std::unique_ptr<HostFont> FreeTypeTextRenderer::fontWithName(const std::string& name, float size) {
    FontSystem& system = FontSystem::instance();
    if (!system.ready() || name.empty()) return nullptr;
    if (const FontEntry* exact = system.findByName(name, StyleWish{})) return makeFont(exact, size);
    // PostScript-style names: family, a dash and a style word ("Helvetica-Bold", "Arial-BoldMT").
    std::string family = name;
    std::string styleWord;
    const size_t dash = name.rfind('-');
    if (dash != std::string::npos && dash > 0) {
        family = name.substr(0, dash);
        styleWord = name.substr(dash + 1);
    }
    std::string folded = foldName(family);
    // "psmt" is stripped before "mt", and the second strip runs on the result of the first.
    if (endsWith(folded, "psmt")) folded.resize(folded.size() - 4);
    if (endsWith(folded, "mt")) folded.resize(folded.size() - 2);
    const StyleWish wish = styleFromWord(foldName(styleWord));
    if (const char* alias = aliasedFamily(folded)) return makeFont(system.findFamily(alias, wish), size);
    // A family with no alias is searched only when a style word followed the dash; a name without
    // a dash was already tried as a family by findByName.
    if (!styleWord.empty()) return makeFont(system.findFamily(folded, wish), size);
    return nullptr;
}

// Liberation Sans if installed, otherwise DejaVu Sans with a warning on each call; null when
// neither is found or the font system did not start.
std::unique_ptr<HostFont> FreeTypeTextRenderer::systemFont(float size) {
    FontSystem& system = FontSystem::instance();
    if (!system.ready()) return nullptr;
    if (auto font = makeFont(system.findFamily("Liberation Sans", StyleWish{}), size)) return font;
    hostWarning("Liberation Sans is not installed: the system font falls back to DejaVu Sans");
    return makeFont(system.findFamily("DejaVu Sans", StyleWish{}), size);
}

TextRenderer& textRenderer() {
    return g_renderer ? *g_renderer : g_freeTypeRenderer;
}

void setTextRenderer(TextRenderer* renderer) {
    g_renderer = renderer;
}

// Returns the allocator it replaces, so a test can put it back; passing null installs calloc
// again.
TextBlockAllocator setTextBlockAllocator(TextBlockAllocator allocator) {
    const TextBlockAllocator previous = g_blockAllocator;
    g_blockAllocator = allocator ? allocator : &callocBytes;
    return previous;
}

void* allocateTextBytes(std::size_t bytes) {
    return g_blockAllocator(bytes);
}

}  // namespace engine::host
