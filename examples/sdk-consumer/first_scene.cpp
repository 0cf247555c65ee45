// A second program on the installed engine SDK, for a measurement a program of your own can repeat:
// does the first scene a fresh process draws cost what the same scene costs drawn again? It draws
// N moving sprites of the example's sprite sheet in one batch (headless, 640x960, on a virtual
// clock), first as the process's first scene, then as a new scene built the same way, and prints
// the median frame time of each (frames to the end of their GPU work) and their ratio.
//
//     sdk_first_scene [N] [FRAMES] [ASSETS_DIR]       (defaults: 10000 sprites, 60 frames)
//
// The program does nothing about the C library's allocator: the engine's GL surface sets what the
// driver's per-frame blocks need. ENGINE_MALLOC_DEFAULTS=1 leaves the C library's defaults, to see
// the difference.
#include <engine.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 960;

// N sprites of one frame in one batch; every frame each one moves, as in a busy game scene.
class MovingSprites : public CCLayer {
public:
    static MovingSprites* create(int count) {
        auto* layer = new MovingSprites();
        if (!layer->init(count)) {
            delete layer;
            return nullptr;
        }
        layer->autorelease();
        return layer;
    }

    void update(float dt) override {
        m_time += dt;
        for (size_t i = 0; i < m_sprites.size(); ++i) {
            const float phase = m_time * 2.0f + static_cast<float>(i % 97);
            m_sprites[i]->setPosition(CCPoint(m_home[i].x + 20.0f * std::sin(phase), m_home[i].y + 20.0f * std::cos(phase)));
        }
    }

private:
    bool init(int count) {
        if (!CCLayer::init()) return false;
        CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("gem.png");
        if (frame == nullptr) return false;
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(frame->getTexture(), count);
        addChild(batch);
        for (int i = 0; i < count; ++i) {
            CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
            const CCPoint home(static_cast<float>((i * 37) % kWidth), static_cast<float>((i * 53) % kHeight));
            sprite->setPosition(home);
            batch->addChild(sprite);
            m_sprites.push_back(sprite);
            m_home.push_back(home);
        }
        scheduleUpdate();
        return true;
    }

    std::vector<CCSprite*> m_sprites;  // weak: the batch's children
    std::vector<CCPoint> m_home;
    float m_time = 0;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int frames = argc > 2 ? std::max(1, std::atoi(argv[2])) : 60;
    const std::string assets = argc > 3 ? argv[3] : SDK_CONSUMER_ASSETS;

    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(kWidth, kHeight);
    if (!surface) {
        std::fprintf(stderr, "sdk_first_scene: no headless GL surface\n");
        return 1;
    }
    LinuxGLView glView(std::move(surface));
    host::VirtualClock clock;
    host::setClock(&clock);

    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(kWidth, kHeight, kResolutionExactFit);
    director->setProjection(kCCDirectorProjection2D);
    director->setAnimationInterval(1.0 / 60);
    CCFileUtils::sharedFileUtils()->setSearchPaths({assets});
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("sheet.plist");
    // Frames are run here one by one, each 1/60 s later on the clock.
    auto frame = [&] {
        clock.advanceSeconds(1.0 / 60);
        director->mainLoop();
    };

    // The median frame of a scene: its frames timed from the start of the frame to the end of its
    // GPU work (the headless swap finishes it).
    auto drawScene = [&](bool first) {
        CCScene* scene = CCScene::create();
        MovingSprites* sprites = MovingSprites::create(count);
        if (sprites == nullptr) return -1.0;
        scene->addChild(sprites);
        if (first) {
            director->runWithScene(scene);
        } else {
            director->replaceScene(scene);
        }
        frame();  // the scene enters
        std::vector<double> times;
        for (int i = 0; i < frames; ++i) {
            const auto start = std::chrono::steady_clock::now();
            frame();
            times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
        return median(times);
    };
    const double firstMs = drawScene(true);
    const double againMs = drawScene(false);
    // The director's end: its next frame purges it.
    director->end();
    frame();
    host::setClock(nullptr);
    if (firstMs < 0 || againMs < 0) {
        std::fprintf(stderr, "sdk_first_scene: no frame gem.png in %s/sheet.plist\n", assets.c_str());
        return 1;
    }
    const double ratio = firstMs / againMs;
    std::printf("sdk_first_scene: %d moving sprites, %d frames each: first scene median %.3f ms, the same scene "
                "again %.3f ms, ratio %.3f (within 1.10: %s)\n",
                count, frames, firstMs, againMs, ratio, ratio <= 1.10 ? "yes" : "no");
    return 0;
}
