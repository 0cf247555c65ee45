// A fixture for particle tests: the engine world (nodes take its director's scheduler) drawn one
// point per pixel, the render helpers, a seeded random source so that particles repeat exactly,
// and helpers that write particle definitions and textures into the scratch folder.
#pragma once

#include "CCDirector.h"
#include "CCParticleSystemQuad.h"
#include "EngineWorld.h"
#include "HostGLSurface.h"
#include "HostRandom.h"
#include "RenderTest.h"

#include <zlib.h>

#include <map>
#include <string>
#include <vector>

namespace engine::test {

// The variance factor the particle system draws: one draw of the source, 31 bits, in [-1, 1).
inline float expectedVariance(host::SeededRandom& source) {
    const auto draw = static_cast<float>(source.next() >> 1);
    return 2.0f * (draw * (1.0f / 2147483648.0f)) - 1.0f;
}

inline std::string base64Encode(const std::vector<unsigned char>& bytes) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int shift : {18, 12, 6, 0}) out += kAlphabet[(v >> shift) & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = bytes[i] << 16;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// A gzip stream of the bytes.
inline std::vector<unsigned char> gzip(const std::vector<unsigned char>& bytes) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::vector<unsigned char> out(deflateBound(&stream, bytes.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(bytes.data());
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A new system of n particles with every parameter zero, autoreleased.
inline CCParticleSystemQuad* emptySystem(unsigned int n) {
    auto* system = new CCParticleSystemQuad();
    EXPECT_TRUE(system->initWithTotalParticles(n));
    system->autorelease();
    return system;
}

class ParticleTest : public EngineWorld, protected RenderHelpers {
protected:
    // Property-list values: whole numbers are written as <integer>, other numbers as <real>, the
    // rest as <string>.
    using Definition = std::map<std::string, std::string>;

    void SetUp() override {
        EngineWorld::SetUp();
        setUpRender();
        host::setRandom(&random_);
        director_ = director;
        // One point per pixel over the whole surface, the origin at the bottom left.
        usePixelDesign();
    }

    void TearDown() override {
        // Systems die before the director's purge.
        drainPool();
        host::setRandom(nullptr);
        tearDownRender();
        EngineWorld::TearDown();
    }

    // A definition as the text of an XML property list.
    static std::string definitionText(const Definition& values) {
        std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (const auto& [key, value] : values) {
            char* end = nullptr;
            std::strtod(value.c_str(), &end);
            const bool numeric = !value.empty() && end != nullptr && *end == '\0';
            text += "<key>" + key + "</key>";
            const bool whole = numeric && value.find_first_of(".eE") == std::string::npos;
            if (!numeric) {
                text += "<string>" + value + "</string>\n";
            } else if (whole) {
                text += "<integer>" + value + "</integer>\n";
            } else {
                text += "<real>" + value + "</real>\n";
            }
        }
        text += "</dict>\n</plist>\n";
        return text;
    }

    // Writes a definition as an XML property list and returns its full path.
    std::string writeDefinition(const std::string& name, const Definition& values) const {
        const std::string text = definitionText(values);
        const std::string path = writeFile(name, std::vector<unsigned char>(text.begin(), text.end()));
        // Systems keep a definition parsed under its path: a test that writes a file again wants the
        // new text read, as a program would after purging its caches.
        CCParticleSystem::purgeCachedData();
        return path;
    }

    // Writes a PNG of width x height pixels of one RGBA colour; returns its full path.
    std::string writePNG(const std::string& name, std::array<uint8_t, 4> rgba, int width = 2, int height = 2) const {
        std::vector<unsigned char> pixels;
        for (int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        const std::string path = writeFile(name, {});
        EXPECT_TRUE(host::writeRGBAToPNG(path, pixels.data(), width, height));
        return path;
    }

    // A texture of straight (not premultiplied) RGBA pixels of one colour.
    static CCTexture2D* straightTexture(std::array<uint8_t, 4> rgba, unsigned int width = 2, unsigned int height = 2) {
        std::vector<unsigned char> pixels;
        for (unsigned int i = 0; i < width * height; ++i) pixels.insert(pixels.end(), rgba.begin(), rgba.end());
        auto* texture = new CCTexture2D();
        texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
                              CCSize(static_cast<float>(width), static_cast<float>(height)));
        texture->autorelease();
        return texture;
    }

    host::SeededRandom random_{20261214};
    // The same sequence, for computing what the system must have drawn.
    host::SeededRandom replay_{20261214};
    CCDirector* director_ = nullptr;
};

}  // namespace engine::test
