// Rendering benchmark: sprites of one 256 x 256 texture on the headless 640 x 960 surface, drawn
// through the director's frame loop (scheduler update, clear, visit, swap; headless, the swap is a
// glFinish, so every frame's GPU work is inside its time).
//
// Scenes: the engine's batch node with no sprite moving, all moving and one moving, the same
// sprites unbatched, and floors: the same quads drawn by hand-written GLES2 code in several ways
// (one draw with the buffer re-specified each frame, one draw with the buffer updated in place,
// draws of 170 quads). The best floor of a run is the fastest of them at each N.
//
// Fairness: every measurement runs in its own fresh process (this program started again with
// --run), so no scene inherits another's allocator, driver or cache state; scenes are interleaved
// over rounds, in an order rotated each round; a scene's figure is the median over rounds of its
// per-process median frame time, with the spread (max - min) / median beside it, and the spread of
// the middle rounds (the fastest and slowest left out, from five rounds on).
//
// The verdict (all moving within 1.05 of the best floor at N = 10,000) comes from the scenes it
// compares drawn in alternate frames of one process, once a round (runInterleaved): processes
// started seconds apart land 10 to 30 % apart on this virtual machine even when it is quiet, while
// scenes that share the same seconds and process state do not. It is "inconclusive" when the best
// floor is not increasing in N, the middle spread of the per-process ratios is over 10 %, fewer
// than three rounds were run, or the separate processes conclusively say the opposite.
//
// Two more measurements: the all-moving scene in a fresh process against the same scene run after
// another one in the same process (the first-scene penalty), with this program's allocator
// setting and with the C library's defaults; and the engine's CPU per moving batched sprite with a
// null draw (the batch node's work without its GL calls: the moves, the sort, the quads written
// to the atlas), beside the hand-written loop's CPU per quad; each timed interval less the cost of
// reading the clock itself. The last lines sum up every figure the targets are about, per thread
// count.
#include "CCArray.h"
#include "CCConfiguration.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCGL.h"
#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCMatrix4.h"
#include "CCNode.h"
#include "CCPoolManager.h"
#include "CCScene.h"
#include "CCShaderCache.h"
#include "CCSprite.h"
#include "CCSpriteBatchNode.h"
#include "CCTexture2D.h"
#include "CCTextureCache.h"
#include "HostAllocator.h"
#include "HostGLSurface.h"
#include "LinuxGLView.h"
#include "ccDrawCallCount.h"
#include "ccMacros.h"
#include "detail/CommandLine.h"
#include "detail/QuietTerminal.h"
#include "detail/TerminalLines.h"

#include <GLES2/gl2.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;
constexpr int kTextureSide = 256;
constexpr int kCell = 16;  // each sprite shows one 16 x 16 cell of the texture
constexpr int kCellsPerRow = kTextureSide / kCell;
constexpr int kMaxQuads = 16384;  // what 16-bit indices reach
constexpr int kSplitQuads = 170;  // quads per draw of the split floor
constexpr double kTargetRatio = 1.05;
constexpr double kWideSpread = 0.10;
constexpr std::size_t kMinRounds = 3;  // a verdict from fewer rounds is not one
constexpr double kPenaltyLimit = 1.10;
constexpr double kTargetCpuNs = 30;  // the engine's CPU per moving batched sprite
constexpr std::size_t kQuadBytes = sizeof(ccV3F_C4B_T2F_Quad);

// Where the figures go: the terminal's standard output (bench::QuietTerminal).
std::FILE* g_out = stdout;

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling thread in milliseconds: the engine's CPU figure leaves out the time the
// thread waits for a core on a busy machine.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

double median(std::vector<double> values);

// What one reading of the thread CPU clock costs, in milliseconds. The clock is a system call (0.3
// to 1.5 us on this virtual machine, depending on its load), and a timed interval holds about one
// reading's cost (the end of the first call and the start of the second), which is the clock's
// work, not what is timed: every interval subtracts it. Measured once per process, as the median
// of back-to-back readings.
double clockReadMs() {
    static const double cost = [] {
        std::vector<double> gaps;
        for (int i = 0; i < 201; ++i) {
            const double first = threadCpuMs();
            gaps.push_back(threadCpuMs() - first);
        }
        return median(gaps);
    }();
    return cost;
}

// CPU time of the calling thread since `start` (a threadCpuMs reading), less the clock's own cost.
double threadCpuMsSince(double start) {
    return std::max(0.0, threadCpuMs() - start - clockReadMs());
}

double median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// (max - min) / median of the values.
double spread(const std::vector<double>& values) {
    const double m = median(values);
    if (values.size() < 2 || m <= 0) return 0;
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    return (*high - *low) / m;
}

// The spread of the middle rounds: with five rounds or more, the fastest and the slowest are left
// out (one process that a neighbour's burst slowed down, or that ran in a lull, is not what the
// machine gives), so the range is that of the others; with fewer, the whole range.
double middleSpread(std::vector<double> values) {
    if (values.size() >= 5) {
        std::sort(values.begin(), values.end());
        values = std::vector<double>(values.begin() + 1, values.end() - 1);
    }
    return spread(values);
}

// Where sprite i sits in frame f: a grid over the surface, every moving sprite swaying by a few
// pixels.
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

// --- Scenes (run in a child process) ----------------------------------------------------------

enum class Floor { Orphan, InPlace, Split };

// The same quads as the sprites, built and drawn by hand-written GLES2 code: one program, one
// vertex buffer, the engine's index layout (4i, 4i+1, 4i+2, 4i+3, 4i+2, 4i+1). GL state goes
// through the engine's state cache so the engine's view of it stays true.
class FloorNode : public CCNode {
public:
    FloorNode(GLuint texture, int n, Floor kind, bool nullDraw)
        : texture_(texture), n_(n), kind_(kind), null_(nullDraw) {
        quads_.resize(static_cast<std::size_t>(n));
        if (null_) return;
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
        glBindAttribLocation(program_, kCCVertexAttrib_Position, "a_position");
        glBindAttribLocation(program_, kCCVertexAttrib_Color, "a_color");
        glBindAttribLocation(program_, kCCVertexAttrib_TexCoords, "a_texCoord");
        glLinkProgram(program_);
        mvp_ = glGetUniformLocation(program_, "u_mvp");
        glGenBuffers(2, buffers_);
        std::vector<GLushort> indices(6 * static_cast<std::size_t>(kMaxQuads));
        for (int i = 0; i < kMaxQuads; ++i) {
            const auto b = static_cast<GLushort>(4 * i);
            const GLushort quad[6] = {b,
                                      static_cast<GLushort>(b + 1),
                                      static_cast<GLushort>(b + 2),
                                      static_cast<GLushort>(b + 3),
                                      static_cast<GLushort>(b + 2),
                                      static_cast<GLushort>(b + 1)};
            std::memcpy(&indices[6 * static_cast<std::size_t>(i)], quad, sizeof(quad));
        }
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                     GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        if (kind_ != Floor::Orphan) {
            glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(quads_.size() * kQuadBytes), nullptr,
                         GL_DYNAMIC_DRAW);
            glBindBuffer(GL_ARRAY_BUFFER, 0);
        }
    }
    ~FloorNode() override {
        if (program_ == 0) return;
        glDeleteBuffers(2, buffers_);
        ccGLDeleteProgram(program_);
    }

    void update(float) override { ++frame_; }

    void visit() override {
        // Only the CPU part is timed with a null draw, as for the engine's null draw.
        const double start = threadCpuMs();
        build();
        cpuMs_ += threadCpuMsSince(start);
        if (!null_) draw();
    }

    void draw() override {
        Matrix4 ortho;
        matrix4OrthographicProjection(&ortho, 0.f, kWidth, 0.f, kHeight, -1024.f, 1024.f);
        ccGLBindVAO(0);
        ccGLUseProgram(program_);
        glUniformMatrix4fv(mvp_, 1, GL_FALSE, ortho.mat);
        ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        ccGLBindTexture2D(texture_);
        const auto bytes = static_cast<GLsizeiptr>(quads_.size() * kQuadBytes);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        if (kind_ == Floor::Orphan) {
            glBufferData(GL_ARRAY_BUFFER, bytes, quads_.data(), GL_STREAM_DRAW);
        } else {
            glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, quads_.data());
        }
        detail::g_vertexBytesUploaded += static_cast<unsigned long long>(bytes);
        ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
        const GLsizei stride = sizeof(ccV3F_C4B_T2F);
        glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(0));
        glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
        glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        const int step = kind_ == Floor::Split ? kSplitQuads : n_;
        for (int first = 0; first < n_; first += step) {
            const int count = std::min(step, n_ - first);
            glDrawElements(GL_TRIANGLES, count * 6, GL_UNSIGNED_SHORT,
                           reinterpret_cast<void*>(static_cast<std::uintptr_t>(first) * 12));
            ++ccDrawCallCount;
        }
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }

    double takeCpuMs() {
        const double ms = cpuMs_;
        cpuMs_ = 0;
        return ms;
    }

private:
    // The N quads of this frame, written straight into the upload array.
    void build() {
        const float inv = 1.f / kTextureSide;
        for (int i = 0; i < n_; ++i) {
            float x = 0, y = 0;
            positionOf(i, frame_, true, &x, &y);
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
    }

    static GLuint compile(GLenum type, const char* source) {
        const GLuint shader = glCreateShader(type);
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        return shader;
    }

    GLuint texture_;
    int n_;
    Floor kind_;
    bool null_;
    int frame_ = 0;
    double cpuMs_ = 0;
    GLuint program_ = 0;
    GLint mvp_ = -1;
    GLuint buffers_[2] = {0, 0};
    std::vector<ccV3F_C4B_T2F_Quad> quads_;
};

// The batch node with a null draw: what its draw does on the CPU (every child's quad brought up to
// date in the atlas) without the GL calls and the upload.
class NullDrawBatchNode : public CCSpriteBatchNode {
public:
    void draw() override { updateChildTransforms(); }
};

// Moves the first `movers` sprites in its scheduled update and times the engine's CPU work when
// asked to (the moves, then the batch node's visit).
class SpriteLayer : public CCNode {
public:
    SpriteLayer(CCTexture2D* texture, int n, int movers, bool batched, bool nullDraw)
        : movers_(std::min(n, std::max(0, movers))) {
        CCNode* parent = nullptr;
        if (batched) {
            if (nullDraw) {
                auto* node = new NullDrawBatchNode();
                node->initWithTexture(texture, static_cast<unsigned int>(n));
                node->autorelease();
                parent = node;
            } else {
                parent = CCSpriteBatchNode::createWithTexture(texture, static_cast<unsigned int>(n));
            }
        } else {
            parent = CCNode::create();
        }
        for (int i = 0; i < n; ++i) {
            CCSprite* s = CCSprite::createWithTexture(texture, cellOf(i));
            float x = 0, y = 0;
            positionOf(i, 0, false, &x, &y);
            s->setPosition(CCPoint(x, y));
            parent->addChild(s);
            sprites_.push_back(s);
        }
        addChild(parent);
        holder_ = parent;
    }

    void update(float) override {
        ++frame_;
        const double start = threadCpuMs();
        for (int i = 0; i < movers_; ++i) {
            float x = 0, y = 0;
            positionOf(i, frame_, true, &x, &y);
            sprites_[static_cast<std::size_t>(i)]->setPosition(CCPoint(x, y));
        }
        cpuMs_ += threadCpuMsSince(start);
    }

    void visit() override {
        const double start = threadCpuMs();
        CCNode::visit();
        cpuMs_ += threadCpuMsSince(start);
    }

    double takeCpuMs() {
        const double ms = cpuMs_;
        cpuMs_ = 0;
        return ms;
    }

private:
    int movers_;
    int frame_ = 0;
    double cpuMs_ = 0;
    CCNode* holder_ = nullptr;        // weak: a child
    std::vector<CCSprite*> sprites_;  // weak: descendants
};

struct SceneSpec {
    const char* name;
    const char* label;
    bool floor;
    Floor floorKind;
    int movers;  // -1: all
    bool batched;
    bool nullDraw;
};

const SceneSpec kScenes[] = {
    {"floor-orphan", "floor: 1 draw, re-specify", true, Floor::Orphan, -1, false, false},
    {"floor-inplace", "floor: 1 draw, in place", true, Floor::InPlace, -1, false, false},
    {"floor-split", "floor: 170-quad draws", true, Floor::Split, -1, false, false},
    {"static", "static batched", false, Floor::Orphan, 0, true, false},
    {"all-moving", "all moving batched", false, Floor::Orphan, -1, true, false},
    {"one-moving", "one moving batched", false, Floor::Orphan, 1, true, false},
    {"unbatched", "unbatched (moving)", false, Floor::Orphan, -1, false, false},
    {"cpu-engine", "engine CPU, null draw", false, Floor::Orphan, -1, true, true},
    {"cpu-floor", "hand loop CPU, no GL", true, Floor::InPlace, -1, false, true},
};

const SceneSpec* findScene(const std::string& name) {
    for (const SceneSpec& s : kScenes) {
        if (name == s.name) return &s;
    }
    return nullptr;
}

struct Measured {
    double medianMs = 0;
    double p95Ms = 0;
    double draws = 0;
    double bytes = 0;
    double cpuNsPerSprite = 0;
    double cpuMinNsPerSprite = 0;  // the least disturbed frame's, for comparing builds on a busy machine
};

// Builds the scene, lets the director draw `warmup` frames and then `frames` measured ones.
Measured runScene(const SceneSpec& spec, CCTexture2D* texture, int n, int warmup, int frames) {
    clockReadMs();  // measured before the scene, not inside a timed interval
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = CCScene::create();
    FloorNode* floor = nullptr;
    SpriteLayer* layer = nullptr;
    if (spec.floor) {
        floor = new FloorNode(texture->getName(), n, spec.floorKind, spec.nullDraw);
        scene->addChild(floor);
        floor->release();
        floor->scheduleUpdate();
    } else {
        layer = new SpriteLayer(texture, n, spec.movers < 0 ? n : spec.movers, spec.batched, spec.nullDraw);
        scene->addChild(layer);
        layer->release();
        layer->scheduleUpdate();
    }
    if (director->getRunningScene() == nullptr) {
        director->runWithScene(scene);
    } else {
        director->replaceScene(scene);
    }

    std::vector<double> times;
    std::vector<double> cpu;
    unsigned long long bytes = 0;
    unsigned long draws = 0;
    for (int f = 0; f < warmup + frames; ++f) {
        const unsigned long drawsBefore = ccDrawCallCount;
        const unsigned long long bytesBefore = detail::g_vertexBytesUploaded;
        const Clock::time_point start = Clock::now();
        director->mainLoop();
        const double ms = msSince(start);
        const double cpuMs = floor != nullptr ? floor->takeCpuMs() : layer->takeCpuMs();
        if (f >= warmup) {
            times.push_back(ms);
            cpu.push_back(cpuMs);
            bytes += detail::g_vertexBytesUploaded - bytesBefore;
            // Unbatched sprites draw from client memory: GL copies every quad at its draw.
            if (!spec.floor && !spec.batched) bytes += static_cast<unsigned long long>(n) * kQuadBytes;
            draws += ccDrawCallCount - drawsBefore;
        }
    }
    Measured m;
    m.medianMs = median(times);
    std::sort(times.begin(), times.end());
    m.p95Ms = times[static_cast<std::size_t>(0.95 * static_cast<double>(times.size() - 1))];
    m.draws = static_cast<double>(draws) / frames;
    m.bytes = static_cast<double>(bytes) / frames;
    m.cpuNsPerSprite = median(cpu) * 1e6 / n;
    m.cpuMinNsPerSprite = *std::min_element(cpu.begin(), cpu.end()) * 1e6 / n;
    return m;
}

// The scenes the verdict compares, drawn in alternate frames of one process by runInterleaved.
const char* const kInterleaved[] = {"all-moving", "floor-orphan", "floor-inplace", "floor-split"};
constexpr std::size_t kInterleavedCount = sizeof(kInterleaved) / sizeof(kInterleaved[0]);

// Updates and visits one of its children a frame, the one `active` names; the others wait.
class AlternateNode : public CCNode {
public:
    void update(float dt) override { scenes[active]->update(dt); }
    void visit() override { scenes[active]->visit(); }

    std::vector<CCNode*> scenes;  // weak: children
    std::size_t active = 0;
};

// The verdict's scenes in one process, each drawn in turn by the director's loop: `warmup` turns
// unmeasured, then `frames` turns measured. The order is rotated every turn, so that every scene
// follows every other one equally often. The machine's load drifts over seconds (a scene's median
// frame moved by 10 to 30 % from one fresh process to the next on the quiet machine, and by a
// factor of two within one process on a loaded one): here every scene is measured across the
// same seconds, in the same process state, and the ratio of their medians no longer carries
// that drift. Returns each scene's median frame time, in the order of kInterleaved.
std::vector<double> runInterleaved(CCTexture2D* texture, int n, int warmup, int frames) {
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = CCScene::create();
    auto* alternate = new AlternateNode();
    scene->addChild(alternate);
    alternate->release();
    for (const char* name : kInterleaved) {
        const SceneSpec& spec = *findScene(name);
        CCNode* node = spec.floor ? static_cast<CCNode*>(new FloorNode(texture->getName(), n, spec.floorKind, false))
                                  : new SpriteLayer(texture, n, spec.movers < 0 ? n : spec.movers, true, false);
        alternate->addChild(node);
        node->release();
        alternate->scenes.push_back(node);
    }
    alternate->scheduleUpdate();
    director->runWithScene(scene);

    std::vector<std::vector<double>> times(kInterleavedCount);
    for (int turn = 0; turn < warmup + frames; ++turn) {
        for (std::size_t k = 0; k < kInterleavedCount; ++k) {
            alternate->active = (k + static_cast<std::size_t>(turn)) % kInterleavedCount;
            const Clock::time_point start = Clock::now();
            director->mainLoop();
            const double ms = msSince(start);
            if (turn >= warmup) times[alternate->active].push_back(ms);
        }
    }
    std::vector<double> medians;
    for (const std::vector<double>& t : times) medians.push_back(median(t));
    return medians;
}

// The engine's all-moving scene against the floor on the same surface drawn as a program of its own
// would: its own frame (one clear of colour, depth and stencil, the 1-draw floor updating its
// buffer in place, the swap), with no director. Alternate frames of one process; returns the two median frame times.
std::pair<double, double> runSameSurface(LinuxGLView* glView, CCTexture2D* texture, int n, int warmup, int frames) {
    CCDirector* director = CCDirector::sharedDirector();
    CCScene* scene = CCScene::create();
    auto* layer = new SpriteLayer(texture, n, n, true, false);
    scene->addChild(layer);
    layer->release();
    director->runWithScene(scene);
    FloorNode floor(texture->getName(), n, Floor::InPlace, false);
    std::vector<double> engineMs, floorMs;
    for (int turn = 0; turn < warmup + frames; ++turn) {
        Clock::time_point start = Clock::now();
        director->mainLoop();
        const double engineFrame = msSince(start);
        start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        floor.update(0);
        floor.visit();
        glView->swapBuffers();
        const double floorFrame = msSince(start);
        if (turn >= warmup) {
            engineMs.push_back(engineFrame);
            floorMs.push_back(floorFrame);
        }
    }
    return {median(engineMs), median(floorMs)};
}

// One measurement in this (fresh) process; prints "result median p95 draws bytes cpu-ns cpu-min-ns",
// or for "interleaved" "interleaved" and the median frame time of each of its scenes.
int runChild(const std::string& sceneName, const std::string& afterName, int n, int warmup, int frames,
             bool defaultAllocator) {
    // The GL surface keeps large blocks for reuse unless told to leave the C library's defaults.
    if (defaultAllocator) host::leaveAllocatorDefaults();
    const bool interleaved = sceneName == "interleaved";
    const bool sameSurface = sceneName == "same-surface";
    const SceneSpec* spec = findScene(sceneName);
    const SceneSpec* after = afterName.empty() ? nullptr : findScene(afterName);
    if ((spec == nullptr && !interleaved && !sameSurface) || (!afterName.empty() && after == nullptr)) {
        std::fprintf(stderr, "unknown scene\n");
        return 2;
    }
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(kWidth, kHeight);
    if (!surface) {
        std::fprintf(stderr, "no headless GL surface could be made\n");
        return 1;
    }
    // Kept for the life of the process: closing the display unloads the GL driver, and the leak
    // checker could then no longer tell the driver's own allocations from ours.
    static LinuxGLView* glView = new LinuxGLView(std::move(surface));
    (void)glView;
    CCConfiguration::sharedConfiguration()->gatherGPUInfo();
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    view->setFrameSize(kWidth, kHeight);
    director->setOpenGLView(view);
    view->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
    director->setProjection(kCCDirectorProjection2D);
    director->setDisplayStats(false);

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

    if (sameSurface) {
        const std::pair<double, double> ms = runSameSurface(glView, texture, n, warmup, frames);
        bench::printWrapped(g_out, 2,
                            "same surface, N=%d: all moving batched %.3f ms, the floor in a frame of its own (one "
                            "clear of colour, depth and stencil, one draw) %.3f ms: %.3fx",
                            n, ms.first, ms.second, ms.first / ms.second);
    } else if (interleaved) {
        std::fprintf(g_out, "interleaved");
        for (const double ms : runInterleaved(texture, n, warmup, frames)) std::fprintf(g_out, " %.4f", ms);
        std::fprintf(g_out, "\n");
    } else {
        if (after != nullptr) runScene(*after, texture, n, warmup, frames);
        const Measured m = runScene(*spec, texture, n, warmup, frames);
        std::fprintf(g_out, "result %.4f %.4f %.2f %.1f %.3f %.3f\n", m.medianMs, m.p95Ms, m.draws, m.bytes,
                     m.cpuNsPerSprite, m.cpuMinNsPerSprite);
    }
    std::fflush(g_out);

    director->end();
    director->mainLoop();
    texture->release();
    return 0;
}

// --- The parent: rounds of fresh processes, then the table --------------------------------------

struct Options {
    int frames = 40;
    int warmup = 10;
    int rounds = 5;
    std::vector<int> sizes = {1000, 10000, 16000};
    std::vector<std::string> threads;  // LP_NUM_THREADS values; empty: as inherited
};

std::vector<int> parseSizes(const std::string& list) {
    std::vector<int> out;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        out.push_back(std::min(kMaxQuads, std::max(1, std::atoi(list.substr(start, comma - start).c_str()))));
        start = comma + 1;
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

std::vector<std::string> parseList(const std::string& list) {
    std::vector<std::string> out;
    for (std::size_t start = 0; start < list.size();) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        out.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return out;
}

std::string g_self;  // this program's path, to start the children

// Starts one child and reads its result; false when it failed.
bool measureInChild(const std::string& scene, const std::string& after, int n, const Options& o, bool defaultAllocator,
                    Measured* out) {
    std::string command = "'" + g_self + "' --run " + scene + " --n " + std::to_string(n) + " --frames " +
                          std::to_string(o.frames) + " --warmup " + std::to_string(o.warmup);
    if (!after.empty()) command += " --after " + after;
    if (defaultAllocator) command += " --default-allocator";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        if (std::sscanf(line, "result %lf %lf %lf %lf %lf", &out->medianMs, &out->p95Ms, &out->draws, &out->bytes,
                        &out->cpuNsPerSprite) == 5) {
            found = true;
        }
    }
    return pclose(pipe) == 0 && found;
}

// Starts the interleaved child (runInterleaved) and reads each scene's median; false when it
// failed.
bool measureInterleaved(int n, const Options& o, std::vector<double>* out) {
    const std::string command = "'" + g_self + "' --run interleaved --n " + std::to_string(n) + " --frames " +
                                std::to_string(o.frames) + " --warmup " + std::to_string(o.warmup);
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof(line), pipe) != nullptr) {
        double ms[kInterleavedCount];
        static_assert(kInterleavedCount == 4, "the scan below reads four figures");
        if (std::sscanf(line, "interleaved %lf %lf %lf %lf", &ms[0], &ms[1], &ms[2], &ms[3]) == 4) {
            out->assign(ms, ms + kInterleavedCount);
            found = true;
        }
    }
    return pclose(pipe) == 0 && found;
}

struct Series {
    std::vector<double> ms;
    std::vector<double> cpu;
    Measured last;
};

double loadAverage() {
    double load = 0;
    if (FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1) load = 0;
        std::fclose(f);
    }
    return load;
}

// Every figure the targets are about, one line a thread count, printed again at the end.
std::vector<std::string> g_summary;

// One full run at the inherited LP_NUM_THREADS; returns false when a child failed.
bool runAll(const Options& o, bool* allMet) {
    const char* threads = std::getenv("LP_NUM_THREADS");
    char line[512];
    std::string summary = std::string("LP_NUM_THREADS=") + (threads != nullptr ? threads : "(default)") + ":";
    std::fprintf(g_out, "\n== LP_NUM_THREADS=%s, load average %.1f at start ==\n",
                 threads != nullptr ? threads : "(default)", loadAverage());
    bench::printWrapped(g_out, 2, "each measurement in a fresh process: %d warm-up frames, %d measured, %d rounds",
                        o.warmup, o.frames, o.rounds);
    // Each measurement a row under these columns, within 80 columns.
    std::fprintf(g_out, "%5s  %-25s %6s %10s %8s %6s %12s\n", "round", "scene", "N", "median ms", "p95 ms", "draws",
                 "bytes/frame");
    std::fflush(g_out);

    // The penalty measurement uses 10,000 sprites when measured, else the largest N.
    const int penaltyN = std::find(o.sizes.begin(), o.sizes.end(), 10000) != o.sizes.end() ? 10000 : o.sizes.back();
    struct PenaltyCase {
        const char* label;
        const char* after;
        bool defaultAllocator;
    };
    const PenaltyCase penalties[] = {
        {"alone, allocator set", "", false},
        {"after floor, allocator set", "floor-orphan", false},
        {"alone, C defaults", "", true},
        {"after floor, C defaults", "floor-orphan", true},
    };

    std::map<std::pair<std::string, int>, Series> series;
    std::map<std::string, Series> penalty;
    std::vector<std::vector<double>> interleaved;  // a round's medians, in the order of kInterleaved
    const std::size_t sceneCount = sizeof(kScenes) / sizeof(kScenes[0]);
    for (int round = 0; round < o.rounds; ++round) {
        for (const int n : o.sizes) {
            for (std::size_t k = 0; k < sceneCount; ++k) {
                const SceneSpec& s = kScenes[(k + static_cast<std::size_t>(round)) % sceneCount];
                Measured m;
                if (!measureInChild(s.name, "", n, o, false, &m)) {
                    std::fprintf(g_out, "a child process failed: scene %s, N %d\n", s.name, n);
                    return false;
                }
                Series& ser = series[{s.name, n}];
                ser.ms.push_back(m.medianMs);
                ser.cpu.push_back(m.cpuNsPerSprite);
                ser.last = m;
                if (s.nullDraw) {
                    bench::printWrapped(g_out, 7, "%5d  %-25s %6d %7.2f ns a sprite", round + 1, s.label, n,
                                        m.cpuNsPerSprite);
                } else {
                    bench::printWrapped(g_out, 7, "%5d  %-25s %6d %10.3f %8.3f %6.0f %12.0f", round + 1, s.label, n,
                                        m.medianMs, m.p95Ms, m.draws, m.bytes);
                }
                std::fflush(g_out);
            }
        }
        std::vector<double> turns;
        if (!measureInterleaved(penaltyN, o, &turns)) {
            std::fprintf(g_out, "a child process failed: interleaved, N %d\n", penaltyN);
            return false;
        }
        interleaved.push_back(turns);
        std::string turnFigures;
        for (std::size_t k = 0; k < kInterleavedCount; ++k) {
            turnFigures += bench::formatted("%s %s %.3f ms", k == 0 ? "" : ",", kInterleaved[k], turns[k]);
        }
        bench::printWrapped(g_out, 7, "%5d  interleaved in one process %6d:%s", round + 1, penaltyN,
                            turnFigures.c_str());
        std::fflush(g_out);
        for (std::size_t k = 0; k < 4; ++k) {
            const PenaltyCase& p = penalties[(k + static_cast<std::size_t>(round)) % 4];
            Measured m;
            if (!measureInChild("all-moving", p.after, penaltyN, o, p.defaultAllocator, &m)) {
                std::fprintf(g_out, "a child process failed: all moving, %s\n", p.label);
                return false;
            }
            penalty[p.label].ms.push_back(m.medianMs);
            bench::printWrapped(g_out, 7, "%5d  %-25s %6d %10.3f  (%s)", round + 1, findScene("all-moving")->label,
                                penaltyN, m.medianMs, p.label);
            std::fflush(g_out);
        }
    }

    // The scenes of each N under these columns, within 80 columns.
    std::fprintf(g_out, "\n%-25s %9s %6s %6s %5s %11s %8s\n", "scene", "median ms", "spread", "middle", "draws",
                 "bytes/frame", "vs floor");
    bool met = true;
    bool conclusive = true;
    double previousFloor = 0;
    for (const int n : o.sizes) {
        // The best floor: the fastest hand-written way at this N.
        const SceneSpec* best = nullptr;
        double bestMs = 0;
        for (const SceneSpec& s : kScenes) {
            if (!s.floor || s.nullDraw) continue;
            const double ms = median(series[{s.name, n}].ms);
            if (best == nullptr || ms < bestMs) {
                best = &s;
                bestMs = ms;
            }
        }
        std::fprintf(g_out, "N=%d\n", n);
        for (const SceneSpec& s : kScenes) {
            const Series& ser = series[{s.name, n}];
            if (s.nullDraw) {
                bench::printWrapped(g_out, 2, "%-25s %6.2f ns %5.0f%% %5.0f%% a sprite (CPU only)", s.label,
                                    median(ser.cpu), 100 * spread(ser.cpu), 100 * middleSpread(ser.cpu));
                continue;
            }
            const double ms = median(ser.ms);
            bench::printWrapped(g_out, 2, "%-25s %9.3f %5.0f%% %5.0f%% %5.0f %11.0f %7.2fx", s.label, ms,
                                100 * spread(ser.ms), 100 * middleSpread(ser.ms), ser.last.draws, ser.last.bytes,
                                ms / bestMs);
        }
        const Series& all = series[{"all-moving", n}];
        const Series& bestSeries = series[{best->name, n}];
        const double ratio = median(all.ms) / bestMs;
        const bool monotonic = bestMs > previousFloor;
        previousFloor = bestMs;
        const Series& one = series[{"one-moving", n}];
        // Each verdict a sentence in lines within 80 columns.
        std::string verdicts =
            bench::formatted("  N=%d: best floor \"%s\"; all moving / best floor = %.3f", n, best->label, ratio);
        if (n == 10000) {
            // Separate processes: the ratio within each round (the two measured a few seconds apart),
            // its median over the rounds, and the middle spreads of both scenes.
            std::vector<double> roundRatios;
            for (std::size_t r = 0; r < all.ms.size() && r < bestSeries.ms.size(); ++r) {
                roundRatios.push_back(all.ms[r] / bestSeries.ms[r]);
            }
            const double separate = median(roundRatios);
            const bool separateNarrow =
                middleSpread(all.ms) <= kWideSpread && middleSpread(bestSeries.ms) <= kWideSpread;
            const bool separateConclusive = roundRatios.size() >= kMinRounds && monotonic && separateNarrow;

            // Interleaved in one process: the best floor is the fastest over the rounds' medians, and
            // the ratio is taken within each process, whose scenes shared the same seconds.
            std::size_t bestTurn = 1;
            for (std::size_t k = 1; k < kInterleavedCount; ++k) {
                std::vector<double> a, b;
                for (const std::vector<double>& round : interleaved) {
                    a.push_back(round[k]);
                    b.push_back(round[bestTurn]);
                }
                if (median(a) < median(b)) bestTurn = k;
            }
            std::vector<double> turnRatios;
            for (const std::vector<double>& round : interleaved) turnRatios.push_back(round[0] / round[bestTurn]);
            const double alternate = median(turnRatios);
            const double alternateSpread = middleSpread(turnRatios);
            const bool enoughRounds = turnRatios.size() >= kMinRounds;
            const bool alternateConclusive = enoughRounds && monotonic && alternateSpread <= kWideSpread;

            // The verdict is the interleaved measurement's; the separate processes' stands when the
            // interleaved one is inconclusive, and when both are conclusive but fall on different
            // sides of the target, neither is believed.
            const bool alternateMet = alternate <= kTargetRatio;
            const bool separateMet = separate <= kTargetRatio;
            const char* verdict = "inconclusive";
            const char* why = "";
            bool ratioMet = false;
            if (alternateConclusive && separateConclusive && alternateMet != separateMet) {
                why = ": the two measurements disagree";
            } else if (alternateConclusive) {
                verdict = alternateMet ? "met" : "NOT met";
                ratioMet = alternateMet;
            } else if (separateConclusive) {
                verdict = separateMet ? "met" : "NOT met";
                ratioMet = separateMet;
            } else {
                why = !enoughRounds ? ": fewer than 3 rounds"
                      : monotonic   ? ": spread over 10%"
                                    : ": floor not increasing in N";
            }
            verdicts += bench::formatted(" (%.3f within rounds, middle spreads %.0f%% and %.0f%%)", separate,
                                         100 * middleSpread(all.ms), 100 * middleSpread(bestSeries.ms));
            bench::printWrapped(g_out, 4, "%s", verdicts.c_str());
            bench::printWrapped(g_out, 4,
                                "  N=%d interleaved in one process: best floor \"%s\"; all moving / best floor = "
                                "%.3f (median of %zu processes, middle spread %.0f%%); target %.2f: %s%s",
                                n, findScene(kInterleaved[bestTurn])->label, alternate, turnRatios.size(),
                                100 * alternateSpread, kTargetRatio, verdict, why);
            verdicts = bench::formatted("  N=%d", n);
            met = met && ratioMet;
            conclusive = conclusive && std::string(verdict) != "inconclusive";
            std::snprintf(line, sizeof(line),
                          " all moving / best floor at N=10000 %.3f interleaved (spread %.0f%%), %.3f in separate "
                          "processes: %s%s; one moving uploads %.0f bytes;",
                          alternate, 100 * alternateSpread, separate, verdict, why, one.last.bytes);
            summary += line;
        }
        verdicts += bench::formatted("; one moving uploads %.0f bytes a frame (%s one quad of %zu)", one.last.bytes,
                                     one.last.bytes == kQuadBytes ? "=" : "NOT", kQuadBytes);
        bench::printWrapped(g_out, 4, "%s", verdicts.c_str());
        const double cpu = median(series[{"cpu-engine", n}].cpu);
        bench::printWrapped(
            g_out, 4, "  engine CPU a moving batched sprite %.1f ns (hand loop %.1f ns) (target %.0f ns: %s)", cpu,
            median(series[{"cpu-floor", n}].cpu), kTargetCpuNs, cpu < kTargetCpuNs ? "met" : "NOT met");
        std::snprintf(line, sizeof(line), " engine CPU %.1f ns at N=%d%s;", cpu, n,
                      cpu < kTargetCpuNs ? "" : " (NOT met)");
        summary += line;
        met = met && one.last.bytes == kQuadBytes && cpu < kTargetCpuNs;
        std::fflush(g_out);
    }

    const double alone = median(penalty["alone, allocator set"].ms);
    const double afterFloor = median(penalty["after floor, allocator set"].ms);
    const double aloneDefault = median(penalty["alone, C defaults"].ms);
    const double afterDefault = median(penalty["after floor, C defaults"].ms);
    std::fprintf(g_out, "\nfirst-scene penalty, all moving at N=%d (median of %d rounds):\n", penaltyN, o.rounds);
    bench::printWrapped(
        g_out, 4, "  allocator set:  alone %.3f ms (spread %.0f%%), after the floor %.3f ms (spread %.0f%%): %.2fx%s",
        alone, 100 * spread(penalty["alone, allocator set"].ms), afterFloor,
        100 * spread(penalty["after floor, allocator set"].ms), alone / afterFloor,
        alone / afterFloor <= kPenaltyLimit ? " (within 10%)" : " (NOT within 10%)");
    bench::printWrapped(
        g_out, 4, "  C defaults:     alone %.3f ms (spread %.0f%%), after the floor %.3f ms (spread %.0f%%): %.2fx",
        aloneDefault, 100 * spread(penalty["alone, C defaults"].ms), afterDefault,
        100 * spread(penalty["after floor, C defaults"].ms), aloneDefault / afterDefault);
    met = met && alone / afterFloor <= kPenaltyLimit;
    std::snprintf(line, sizeof(line), " first-scene penalty %.2fx (C defaults %.2fx); load average %.1f at the end",
                  alone / afterFloor, aloneDefault / afterDefault, loadAverage());
    summary += line;
    g_summary.push_back(summary);
    std::fprintf(g_out, "load average %.1f at the end\n", loadAverage());
    std::fflush(g_out);
    *allMet = *allMet && met && conclusive;
    if (!conclusive) *allMet = false;
    return true;
}

const char kUsage[] =
    "usage: sprite_batch_bench [--sizes N,...] [--rounds N] [--frames N]\n"
    "                          [--warmup N] [--threads T,...]\n"
    "Sprites of one texture on the headless 640x960 surface, drawn through the\n"
    "director's frame loop: the engine's batch node (no sprite moving, all moving,\n"
    "one moving), the same sprites unbatched, and hand-written GL floors. Each\n"
    "measurement runs in a fresh process; the scenes are interleaved over rounds.\n"
    "  --sizes N,...     sprite counts (default 1000,10000,16000)\n"
    "  --rounds N        rounds (default 5)\n"
    "  --frames N        frames measured in each process (default 40)\n"
    "  --warmup N        frames drawn before them (default 10)\n"
    "  --threads T,...   the whole run again at each LP_NUM_THREADS (default: as set)\n"
    "  -h, --help        print this help and exit\n"
    "Each measurement's process is this program with --run SCENE --n N (and\n"
    "--frames, --warmup, --after SCENE, --default-allocator). Figures are worth\n"
    "reading from a Release build without the sanitizers (bench/README.md).\n"
    "Exit status: 0 done, 1 a run failed, 2 bad arguments.\n";

}  // namespace

int main(int argc, char** argv) {
    Options o;
    std::string run;
    std::string after;
    int n = 1000;
    bool defaultAllocator = false;
    bench::CommandLine line("sprite_batch_bench", kUsage, argc, argv);
    while (line.next()) {
        const char* value = nullptr;
        if (line.option("--frames", value)) {
            o.frames = std::max(1, std::atoi(value));
        } else if (line.option("--warmup", value)) {
            o.warmup = std::max(0, std::atoi(value));
        } else if (line.option("--rounds", value)) {
            o.rounds = std::max(1, std::atoi(value));
        } else if (line.option("--sizes", value)) {
            o.sizes = parseSizes(value);
            if (o.sizes.empty()) line.refuse("--sizes needs sprite counts, not '" + std::string(value) + "'");
        } else if (line.option("--threads", value)) {
            o.threads = parseList(value);
        } else if (line.option("--run", value)) {
            run = value;
        } else if (line.option("--after", value)) {
            after = value;
        } else if (line.option("--n", value)) {
            n = std::min(kMaxQuads, std::max(1, std::atoi(value)));
        } else if (line.flag("--default-allocator")) {
            defaultAllocator = true;
        } else {
            line.refuse();
        }
    }
    if (line.ends()) return line.status();
    bench::QuietTerminal terminal;
    g_out = terminal.out();
    if (!run.empty()) return runChild(run, after, n, o.warmup, o.frames, defaultAllocator);

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof(self) - 1);
    g_self = length > 0 ? std::string(self, static_cast<std::size_t>(length)) : std::string(argv[0]);

#ifndef NDEBUG
    bench::printWrapped(
        g_out, 2, "note: a debug build; build with -DCMAKE_BUILD_TYPE=Release -DENGINE_SANITIZE=OFF for real numbers");
#endif
    bench::printWrapped(g_out, 2,
                        "surface %dx%d headless, texture %dx%d, sprites of %dx%d pixels, frames drawn by the "
                        "director's loop",
                        kWidth, kHeight, kTextureSide, kTextureSide, kCell, kCell);
    bool allMet = true;
    if (o.threads.empty()) o.threads.push_back("");
    for (const std::string& t : o.threads) {
        if (!t.empty()) setenv("LP_NUM_THREADS", t.c_str(), 1);
        if (!runAll(o, &allMet)) return 1;
    }
    std::fprintf(g_out,
                 "\nsummary (targets: all moving within %.2f of the best floor at N=10000,\n"
                 "one quad uploaded with one sprite moving, first-scene penalty within 10%%,\n"
                 "engine CPU under %.0f ns a sprite at every N):\n",
                 kTargetRatio, kTargetCpuNs);
    for (const std::string& line : g_summary) bench::printWrapped(g_out, 4, "  %s", line.c_str());
    std::fprintf(g_out, "\ntargets %s\n", allMet ? "met" : "NOT met (or inconclusive)");
    return 0;
}
