// Rendering benchmark: sprites of one 256 x 256 texture on the headless 640 x 960 surface, drawn
// static and batched, all moving and batched, one moving and batched, and unbatched, beside a
// floor: the same quads drawn by a minimal hand-written GLES2 batch (one upload, one draw).
// Reports per scene the median and 95th-percentile frame time, draw calls and bytes uploaded per
// frame, and the ratio to the floor's frame time.
//
// There is no director frame loop yet, so each frame is driven here as the loop will drive it:
// update the sprites, clear, visit the root node, swap (on the headless surface: glFinish, so
// every frame's GPU work is inside its time).
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCGL.h"
#include "CCGLStateCache.h"
#include "CCMatrix4.h"
#include "CCMatrixStack.h"
#include "CCNode.h"
#include "CCPoolManager.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "HostGLSurface.h"
#include "ccDrawCallCount.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kTextureSide = 256;
constexpr int kCell = 16;  // each sprite shows one 16 x 16 cell of the texture
constexpr int kCellsPerRow = kTextureSide / kCell;

struct Result {
    double medianMs = 0;
    double p95Ms = 0;
    double drawCalls = 0;
    double bytesUploaded = 0;
    double firstFrameBytes = 0;
};

struct Options {
    int frames = 60;
    int warmup = 5;
    std::vector<int> sizes = {1000, 10000, 16000};
};

double percentile(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    const double rank = p * static_cast<double>(values.size() - 1);
    const auto low = static_cast<std::size_t>(rank);
    const std::size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (rank - static_cast<double>(low));
}

// Where sprite i sits in frame f: a grid over the surface, every sprite swaying by a few pixels.
void positionOf(int i, int frame, bool moving, float* x, float* y) {
    const int column = i % 40;
    const int row = (i / 40) % 60;
    const float sway = moving ? static_cast<float>((frame + i) % 8) : 0.f;
    *x = 8.f + static_cast<float>(column) * 16.f + sway;
    *y = 8.f + static_cast<float>(row) * 16.f + sway * 0.5f;
}

CCRect cellOf(int i) {
    const int cell = i % (kCellsPerRow * kCellsPerRow);
    return CCRect(static_cast<float>((cell % kCellsPerRow) * kCell), static_cast<float>((cell / kCellsPerRow) * kCell),
                  kCell, kCell);
}

void pixelProjection() {
    glViewport(0, 0, kWidth, kHeight);
    matrixMode(GL_PROJECTION);
    matrixLoadIdentity();
    Matrix4 ortho;
    matrix4OrthographicProjection(&ortho, 0.f, kWidth, 0.f, kHeight, -1024.f, 1024.f);
    matrixMultiply(&ortho);
    matrixMode(GL_MODELVIEW);
    matrixLoadIdentity();
}

// Runs warm-up and measured frames; `frame` draws one frame and returns the bytes it uploaded.
Result measure(host::HostGLSurface* surface, const Options& options, int frames,
               const std::function<unsigned long long(int)>& frame) {
    Result result;
    std::vector<double> times;
    unsigned long long bytes = 0;
    unsigned long draws = 0;
    for (int f = 0; f < options.warmup + frames; ++f) {
        const unsigned long drawsBefore = ccDrawCallCount;
        const auto start = std::chrono::steady_clock::now();
        glClearColor(0.f, 0.f, 0.f, 1.f);
        glClear(GL_COLOR_BUFFER_BIT);
        const unsigned long long uploaded = frame(f);
        surface->swapBuffers();
        const auto end = std::chrono::steady_clock::now();
        if (f == 0) result.firstFrameBytes = static_cast<double>(uploaded);
        if (f >= options.warmup) {
            times.push_back(std::chrono::duration<double, std::milli>(end - start).count());
            bytes += uploaded;
            draws += ccDrawCallCount - drawsBefore;
        }
    }
    result.medianMs = percentile(times, 0.5);
    result.p95Ms = percentile(times, 0.95);
    result.drawCalls = static_cast<double>(draws) / frames;
    result.bytesUploaded = static_cast<double>(bytes) / frames;
    return result;
}

// The floor: one program, one vertex buffer re-filled with glBufferData each frame, one index
// buffer, one glDrawElements. Written against GLES2 alone, as small as a batch can be.
class FloorBatch {
public:
    explicit FloorBatch(GLuint texture) : texture_(texture) {
        const char* vs =
            "attribute vec4 a_position; attribute vec4 a_color; attribute vec2 a_texCoord;\n"
            "uniform mat4 u_mvp; varying lowp vec4 v_color; varying mediump vec2 v_tex;\n"
            "void main() { gl_Position = u_mvp * a_position; v_color = a_color; v_tex = a_texCoord; }\n";
        const char* fs =
            "precision lowp float; varying vec4 v_color; varying mediump vec2 v_tex; uniform sampler2D u_tex;\n"
            "void main() { gl_FragColor = v_color * texture2D(u_tex, v_tex); }\n";
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fs));
        glBindAttribLocation(program_, 0, "a_position");
        glBindAttribLocation(program_, 1, "a_color");
        glBindAttribLocation(program_, 2, "a_texCoord");
        glLinkProgram(program_);
        mvp_ = glGetUniformLocation(program_, "u_mvp");
        glGenBuffers(2, buffers_);
        std::vector<GLushort> indices(6 * 16384);
        for (GLushort i = 0; i < 16384; ++i) {
            const auto b = static_cast<GLushort>(4 * i);
            const GLushort quad[6] = {b,
                                      static_cast<GLushort>(b + 1),
                                      static_cast<GLushort>(b + 2),
                                      static_cast<GLushort>(b + 3),
                                      static_cast<GLushort>(b + 2),
                                      static_cast<GLushort>(b + 1)};
            std::memcpy(&indices[6 * i], quad, sizeof(quad));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    ~FloorBatch() {
        glDeleteBuffers(2, buffers_);
        glDeleteProgram(program_);
    }

    // Builds the N quads on the CPU, uploads them, draws them; returns the bytes uploaded.
    unsigned long long draw(int n, int frame) {
        quads_.resize(static_cast<std::size_t>(n));
        const float inv = 1.f / kTextureSide;
        for (int i = 0; i < n; ++i) {
            float x = 0, y = 0;
            positionOf(i, frame, true, &x, &y);
            const CCRect r = cellOf(i);
            const float x1 = x - kCell / 2.f, y1 = y - kCell / 2.f, x2 = x1 + kCell, y2 = y1 + kCell;
            const float l = r.origin.x * inv, rt = (r.origin.x + kCell) * inv, t = r.origin.y * inv,
                        b = (r.origin.y + kCell) * inv;
            ccV3F_C4B_T2F_Quad& q = quads_[static_cast<std::size_t>(i)];
            q.tl = {{x1, y2, 0}, {255, 255, 255, 255}, {l, t}};
            q.bl = {{x1, y1, 0}, {255, 255, 255, 255}, {l, b}};
            q.tr = {{x2, y2, 0}, {255, 255, 255, 255}, {rt, t}};
            q.br = {{x2, y1, 0}, {255, 255, 255, 255}, {rt, b}};
        }
        Matrix4 ortho;
        matrix4OrthographicProjection(&ortho, 0.f, kWidth, 0.f, kHeight, -1024.f, 1024.f);
        glUseProgram(program_);
        glUniformMatrix4fv(mvp_, 1, GL_FALSE, ortho.mat);
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        const auto bytes = static_cast<GLsizeiptr>(quads_.size() * sizeof(ccV3F_C4B_T2F_Quad));
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        glBufferData(GL_ARRAY_BUFFER, bytes, quads_.data(), GL_STREAM_DRAW);
        const GLsizei stride = sizeof(ccV3F_C4B_T2F);
        for (GLuint a = 0; a < 3; ++a) glEnableVertexAttribArray(a);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glDrawElements(GL_TRIANGLES, n * 6, GL_UNSIGNED_SHORT, nullptr);
        ++ccDrawCallCount;
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        return static_cast<unsigned long long>(bytes);
    }

private:
    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    GLuint texture_;
    GLuint program_ = 0;
    GLint mvp_ = -1;
    GLuint buffers_[2] = {0, 0};
    std::vector<ccV3F_C4B_T2F_Quad> quads_;
};

void print(const char* scene, int n, const Result& r, double floorMs) {
    std::printf("%-20s %6d %10.3f %10.3f %10.1f %14.0f %8.2fx\n", scene, n, r.medianMs, r.p95Ms, r.drawCalls,
                r.bytesUploaded, floorMs > 0 ? r.medianMs / floorMs : 0.0);
}

Options parse(int argc, char** argv) {
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--frames" && i + 1 < argc) {
            options.frames = std::max(1, std::atoi(argv[++i]));
        } else if (arg == "--sizes" && i + 1 < argc) {
            options.sizes.clear();
            std::string list = argv[++i];
            for (std::size_t start = 0; start < list.size();) {
                std::size_t comma = list.find(',', start);
                if (comma == std::string::npos) comma = list.size();
                options.sizes.push_back(
                    std::min(16384, std::max(1, std::atoi(list.substr(start, comma - start).c_str()))));
                start = comma + 1;
            }
        } else {
            std::fprintf(stderr, "usage: %s [--frames N] [--sizes 1000,10000,16000]\n", argv[0]);
            std::exit(2);
        }
    }
    return options;
}

}  // namespace

int main(int argc, char** argv) {
    const Options options = parse(argc, argv);
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(kWidth, kHeight);
    if (!surface) {
        std::fprintf(stderr, "no headless GL surface could be made\n");
        return 1;
    }
    CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    CCDirector* director = CCDirector::sharedDirector();

    std::vector<unsigned char> pixels(kTextureSide * kTextureSide * 4);
    for (int i = 0; i < kTextureSide * kTextureSide; ++i) {
        const int x = i % kTextureSide, y = i / kTextureSide;
        pixels[4 * i + 0] = static_cast<unsigned char>(x);
        pixels[4 * i + 1] = static_cast<unsigned char>(y);
        pixels[4 * i + 2] = static_cast<unsigned char>((x / kCell + y / kCell) % 2 ? 255 : 64);
        pixels[4 * i + 3] = 255;
    }
    auto* texture = new CCTexture2D();
    texture->initWithData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, kTextureSide, kTextureSide,
                          CCSize(kTextureSide, kTextureSide));

#ifndef NDEBUG
    std::printf("note: a debug build; build with -DCMAKE_BUILD_TYPE=Release -DENGINE_SANITIZE=OFF for real numbers\n");
#endif
    std::printf("surface %dx%d headless, texture %dx%d, sprites of %dx%d pixels, %d frames measured after %d\n", kWidth,
                kHeight, kTextureSide, kTextureSide, kCell, kCell, options.frames, options.warmup);
    std::printf("frames driven directly (update, clear, visit, swap): the director's frame loop is not built yet\n\n");
    std::printf("%-20s %6s %10s %10s %10s %14s %9s\n", "scene", "N", "median ms", "p95 ms", "draws", "bytes/frame",
                "vs floor");

    bool targetsMet = true;
    for (const int n : options.sizes) {
        // The floor first: every other scene is compared with it.
        ccGLBindVAO(0);
        Result floor;
        {
            FloorBatch batch(texture->getName());
            floor = measure(surface.get(), options, options.frames, [&](int f) { return batch.draw(n, f); });
        }
        ccGLInvalidateStateCache();

        auto batched = [&](const char* scene, int moving) {
            CCSpriteBatchNode* node = CCSpriteBatchNode::createWithTexture(texture, static_cast<unsigned int>(n));
            std::vector<CCSprite*> sprites;
            for (int i = 0; i < n; ++i) {
                CCSprite* s = CCSprite::createWithTexture(texture, cellOf(i));
                float x = 0, y = 0;
                positionOf(i, 0, false, &x, &y);
                s->setPosition(CCPoint(x, y));
                node->addChild(s);
                sprites.push_back(s);
            }
            const int movers = moving < 0 ? n : moving;
            Result r = measure(surface.get(), options, options.frames, [&](int f) {
                for (int i = 0; i < movers; ++i) {
                    float x = 0, y = 0;
                    positionOf(i, f, true, &x, &y);
                    sprites[static_cast<std::size_t>(i)]->setPosition(CCPoint(x, y));
                }
                const unsigned long long before = detail::g_vertexBytesUploaded;
                pixelProjection();
                node->visit();
                return detail::g_vertexBytesUploaded - before;
            });
            print(scene, n, r, floor.medianMs);
            CCPoolManager::sharedPoolManager()->pop();
            return r;
        };

        print("floor (hand batch)", n, floor, floor.medianMs);
        const Result still = batched("static batched", 0);
        const Result all = batched("all moving batched", -1);
        const Result one = batched("one moving batched", 1);

        // Unbatched: every sprite draws itself from its own quad in client memory.
        {
            CCNode* root = CCNode::create();
            std::vector<CCSprite*> sprites;
            for (int i = 0; i < n; ++i) {
                CCSprite* s = CCSprite::createWithTexture(texture, cellOf(i));
                root->addChild(s);
                sprites.push_back(s);
            }
            const int frames = n > 5000 ? std::min(options.frames, 20) : options.frames;
            Result r = measure(surface.get(), options, frames, [&](int f) {
                for (int i = 0; i < n; ++i) {
                    float x = 0, y = 0;
                    positionOf(i, f, true, &x, &y);
                    sprites[static_cast<std::size_t>(i)]->setPosition(CCPoint(x, y));
                }
                pixelProjection();
                root->visit();
                // Client-side arrays: GL copies every sprite's quad at its draw.
                return static_cast<unsigned long long>(n) * sizeof(ccV3F_C4B_T2F_Quad);
            });
            print("unbatched (moving)", n, r, floor.medianMs);
            CCPoolManager::sharedPoolManager()->pop();
        }

        const bool oneDraw = still.drawCalls == 1 && all.drawCalls == 1 && one.drawCalls == 1;
        const bool staticFree = still.bytesUploaded == 0;
        const double ratio = all.medianMs / floor.medianMs;
        std::printf(
            "  N=%d: all moving batched / floor = %.2f%s; one draw call per batch: %s; static batch "
            "uploads after the first frame: %.0f bytes (first frame %.0f)\n\n",
            n, ratio, n == 10000 ? (ratio <= 1.25 ? " (target 1.25: met)" : " (target 1.25: NOT met)") : "",
            oneDraw ? "yes" : "NO", still.bytesUploaded, still.firstFrameBytes);
        targetsMet = targetsMet && oneDraw && staticFree && (n != 10000 || ratio <= 1.25);
    }

    texture->release();
    CCTextureCache::purgeSharedTextureCache();
    director->purgeDirector();
    CCShaderCache::purgeSharedShaderCache();
    std::printf("targets %s\n", targetsMet ? "met" : "NOT met");
    return 0;
}
