// A separate process for the tests of labels read from scene files, so that a test can watch one
// whole read from outside: its peak memory, and whether it ends at all under a memory limit. Reads
// the file on a headless surface as the phone runs the game (a 320 x 480 design on 640 x 960
// pixels, content scale 2) and prints what the label at its root holds.
//   label_scene_probe FILE : prints "label: font size S, texture W x H pixels" and exits 0;
//                            exits 1 when the file gives no label, 2 without a GL surface
#include "CCBReader.h"
#include "CCDirector.h"
#include "CCEGLView.h"
#include "CCLabelTTF.h"
#include "CCNodeLoaderLibrary.h"
#include "CCPoolManager.h"
#include "CCTexture2D.h"
#include "HostClock.h"
#include "HostGLSurface.h"
#include "LinuxGLView.h"

#include <cstdio>
#include <memory>

using namespace engine;
using namespace engine::extension;

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: label_scene_probe FILE\n");
        return 2;
    }
    std::unique_ptr<host::HostGLSurface> surface = host::HostGLSurface::createHeadless(640, 960);
    if (!surface) {
        std::fprintf(stderr, "label_scene_probe: no headless GL surface\n");
        return 2;
    }
    LinuxGLView glView(std::move(surface));
    host::VirtualClock clock;
    host::setClock(&clock);
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedOpenGLView();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(320, 480, kResolutionFixedWidth);
    director->setContentScaleFactor(2.0f);

    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::createWithDefaultLoaders());
    CCNode* node = reader->readNodeGraphFromFile(argv[1]);
    reader->release();
    auto* label = dynamic_cast<CCLabelTTF*>(node);
    int status = 1;
    if (label != nullptr) {
        CCTexture2D* texture = label->getTexture();
        std::printf("label: font size %g, texture %u x %u pixels\n", static_cast<double>(label->getFontSize()),
                    texture != nullptr ? texture->getPixelsWide() : 0u,
                    texture != nullptr ? texture->getPixelsHigh() : 0u);
        status = 0;
    } else {
        std::fprintf(stderr, "label_scene_probe: '%s' gives no label\n", argv[1]);
    }
    std::fflush(stdout);

    // The director's end: its next frame purges it, and the read's nodes go with the pool.
    director->end();
    clock.advanceSeconds(1.0 / 60);
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    host::setClock(nullptr);
    return status;
}
