// The world of the dialog tests: a clean engine world over the game's real bundle, the game state
// over a store of the test's own, a private services journal, and touches sent through the GL
// view the way the platform sends them.
#pragma once

#include "EngineWorld.h"
#include "GameAnalyticsRecorder.h"
#include "MemoryUserDefaults.h"
#include "TestFiles.h"
#include "dialogs/detail/ScreenCalls.h"

#include <sstream>
#include <string>
#include <vector>

#include "CCArray.h"
#include "CCControl.h"
#include "CCNode.h"

namespace engine {
class CCNode;
class CCScene;
class CCSprite;
class CCLabelTTF;
namespace extension {
class CCControlButton;
}
}  // namespace engine

namespace engine::test {

// The first node of type T under `root` (depth first, in child order) that `accept` takes.
template <class T, class Accept>
T* findNode(CCNode* root, Accept accept) {
    if (root == nullptr) return nullptr;
    if (auto* node = dynamic_cast<T*>(root); node != nullptr && accept(node)) return node;
    CCArray* children = root->getChildren();
    for (unsigned int i = 0; children != nullptr && i < children->count(); ++i) {
        if (T* found = findNode<T>(static_cast<CCNode*>(children->objectAtIndex(i)), accept)) return found;
    }
    return nullptr;
}

// How many nodes of type T lie under `root`, itself included.
template <class T>
int countNodes(CCNode* root) {
    int n = 0;
    findNode<CCNode>(root, [&](CCNode* node) {
        n += dynamic_cast<T*>(node) != nullptr;
        return false;
    });
    return n;
}

// The star sprite with the tag (one of the three of a result; dark or lit).
CCSprite* starSprite(CCNode* root, int tag);
// Which of the three stars are lit.
std::vector<bool> litStars(CCNode* root);
// A label of the dialog's own, not a button's title, that is shown; null when none is.
CCLabelTTF* shownLabel(CCNode* root);

// Whether a sprite shows the named frame of the sprite-frame cache.
bool spriteShows(CCSprite* sprite, const char* frameName);
// Whether a control button's background for a state is cut from the named frame.
bool buttonShows(extension::CCControlButton* button, extension::CCControlState state, const char* frameName);

class DialogWorld : public EngineWorld {
protected:
    void SetUp() override;
    void TearDown() override;

    // A running scene holding `screen` (a plain layer when null); frames run until it is entered.
    CCScene* showScene(CCNode* screen = nullptr);
    // A running scene holding a screen of the kind, returned.
    CCNode* showScreen(dialogs_detail::ScreenKind kind);
    // The kind of the screen of the running scene (after the frame that switches scenes).
    dialogs_detail::ScreenKind runningScreen();
    // Loads the bundle's stage table into the game state.
    void loadStages();

    // A whole tap (began and ended) at a point in design coordinates, through the GL view.
    void tap(float x, float y);
    void touchBegin(float x, float y);
    void touchMove(float x, float y);
    void touchEnd(float x, float y);
    // A tap at the centre of a node, in design coordinates.
    void tapNode(CCNode* node);
    // Keeps an object alive until the end of the test (a dialog read after it has closed).
    template <class T>
    T* keep(T* object) {
        if (object != nullptr) {
            object->retain();
            kept_.push_back(object);
        }
        return object;
    }
    // Sets the stored coins.
    void setCoins(int coins);
    // Runs frames for a number of seconds of the virtual clock.
    void runSeconds(float seconds);
    // The same time passes as with runSeconds, but only the frames' updates run (the scheduler,
    // actions first, and the end-of-frame pool drain), none is drawn; the next drawn frame then
    // takes up its timing from now. For stretches whose frames no check looks at.
    void runSecondsUndrawn(float seconds);
    // The next drawn frame measures its time from now, after frames that were only updated.
    void resumeDrawing();

    // The analytics events in the journal as "eventId key=value".
    std::vector<std::string> analyticsEvents();

    // The game-analytics records as JSON lines.
    std::vector<std::string> gameAnalytics();

    MemoryUserDefaults store;
    TemporaryDirectory dir;
    std::ostringstream gameAnalyticsJournal;
    GameAnalyticsRecorder gameAnalyticsRecorder{&gameAnalyticsJournal};

private:
    std::vector<CCObject*> kept_;  // retained
    void touch(void (CCEGLViewProtocol::*entry)(int, int[], float[], float[]), float x, float y);
};

}  // namespace engine::test
