// The tutorial overlay of the board: a dark veil with a hole over the cells of the step, a hand
// that demonstrates the swipe, and the step's tip image. It takes touches before the board: a
// swipe inside the hole goes on to the board, a tap advances a step without a hand, and anything
// else is swallowed, except on the pause button, which always stays reachable. While something is
// drawn over the guide (a dialog the board opened), the guide takes no touch: that dialog does.
#pragma once

#include "CCGeometry.h"
#include "CCLayer.h"
#include "GuideSteps.h"

#include <functional>
#include <memory>

namespace engine {
class CCClippingNode;
class CCDrawNode;
class CCSprite;
}  // namespace engine

class GuideLayer : public engine::CCLayer {
public:
    // Autoreleased; null when init fails. steps: the board's guide (weak; the board keeps it while
    // the layer is shown) with its first step already shown, or null for a guide of the layer's own.
    static GuideLayer* create(int guideId, float boardScale, const engine::CCPoint& boardOrigin, float itemSize,
                              GuideSteps* steps = nullptr);

    GuideLayer();
    ~GuideLayer() override;

    bool init() override;
    void onEnter() override;
    void onExit() override;
    bool ccTouchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Shows the next step, or ends the guide.
    void showStep();
    // Draws the step the guide is at (or hides the layer when the guide has ended).
    void refresh();
    // The lower-left corner of a board cell on screen.
    engine::CCPoint cellCorner(int x, int y) const;

    // How the guide advances; by default its own steps' showStep. The board passes its own, which
    // skips a demonstrated swap that is not a move on the board as it stands. Returns whether a
    // step is shown.
    void setAdvance(std::function<bool()> advance) { m_advance = std::move(advance); }
    // A screen rectangle whose touches always go on (the pause button).
    void setPassRect(const engine::CCRect& rect) { m_passRect = rect; }

    const GuideSteps& steps() const { return *m_steps; }
    bool isGuiding() const { return m_steps->isGuiding; }
    engine::CCSprite* getHandSprite() const { return handSprite; }
    engine::CCSprite* getTipSprite() const { return tipSprite; }
    engine::CCSprite* getPromptSprite() const { return promptSprite; }

private:
    bool insideHole(const engine::CCPoint& point) const;
    // Whether a shown sibling lies above the guide (a dialog over the veil).
    bool isCovered();

    std::unique_ptr<GuideSteps> m_ownSteps;
    GuideSteps* m_steps = nullptr;  // weak: m_ownSteps or the board's
    std::function<bool()> m_advance;
    engine::CCRect m_passRect;
    engine::CCSprite* handSprite = nullptr;     // weak: child
    engine::CCSprite* promptSprite = nullptr;   // weak: child
    engine::CCSprite* tipSprite = nullptr;      // weak: child
    engine::CCDrawNode* holeStencil = nullptr;  // weak: the clipper's stencil
    engine::CCClippingNode* clipper = nullptr;  // weak: child
    float boardScale = 1;
    engine::CCPoint boardOrigin;
    float itemSize = 40;
};
