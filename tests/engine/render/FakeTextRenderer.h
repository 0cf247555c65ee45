// A text renderer with fixed metrics that records what the engine asks of it: every character is
// 10 pixels wide and every line 20 high, so the image class's layout arithmetic can be checked
// exactly, apart from any real font.
#pragma once

#include "HostTextRenderer.h"

#include <memory>
#include <string>
#include <vector>

namespace engine::test {

struct TextCalls {
    std::vector<std::string> fontNames;  // asked of fontWithName
    std::vector<float> systemFontSizes;  // asked of systemFont
    std::vector<std::string> measured;   // each measured line
    std::string drawn;                   // the last text drawn
    host::TextRect rect;
    host::TextAlignment alignment = host::TextAlignment::Left;
    host::TextStyle style;
    int canvasWidth = 0;
    int canvasHeight = 0;
};

class FakeTextRenderer final : public host::TextRenderer {
public:
    explicit FakeTextRenderer(std::vector<std::string> knownFonts = {"Helvetica"}) : known_(std::move(knownFonts)) {
        host::setTextRenderer(this);
    }
    ~FakeTextRenderer() override { host::setTextRenderer(nullptr); }

    std::unique_ptr<host::HostFont> fontWithName(const std::string& name, float size) override {
        calls.fontNames.push_back(name);
        for (const auto& known : known_) {
            if (known == name) return std::make_unique<Font>(calls, name, size);
        }
        return nullptr;
    }
    std::unique_ptr<host::HostFont> systemFont(float size) override {
        calls.systemFontSizes.push_back(size);
        return std::make_unique<Font>(calls, "System", size);
    }

    TextCalls calls;

private:
    class Font final : public host::HostFont {
    public:
        Font(TextCalls& calls, std::string family, float size)
            : calls_(calls), family_(std::move(family)), size_(size) {}
        const std::string& familyName() const override { return family_; }
        float size() const override { return size_; }
        float lineHeight() const override { return 20.f; }
        bool measure(const std::string& text, float, float, float& width, float& height) const override {
            calls_.measured.push_back(text);
            width = 10.f * static_cast<float>(text.size());
            height = 20.f;
            return true;
        }
        bool draw(host::TextCanvas& canvas, const std::string& text, const host::TextRect& rect,
                  host::TextAlignment alignment, const host::TextStyle& style) const override {
            calls_.drawn = text;
            calls_.rect = rect;
            calls_.alignment = alignment;
            calls_.style = style;
            calls_.canvasWidth = canvas.width;
            calls_.canvasHeight = canvas.height;
            return true;
        }

    private:
        TextCalls& calls_;
        std::string family_;
        float size_;
    };

    std::vector<std::string> known_;
};

}  // namespace engine::test
