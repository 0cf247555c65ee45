// What the board's rules report, drawn: candy sprites, flights to the target bar, particles,
// sounds, the moves counter and its glow, the target bar, the progress bar and stars, the level
// tip, the finish banner, the shuffle tip, the cascade words and the all-targets effect.
#include "GameScene.h"

#include "BoardActionAnimator.h"
#include "CCArray.h"
#include "CCCallFuncN.h"
#include "CCDelayTime.h"
#include "CCDirector.h"
#include "CCFadeOut.h"
#include "CCLabelAtlas.h"
#include "CCLabelProtocol.h"
#include "CCLabelTTF.h"
#include "CCMoveBy.h"
#include "CCMoveTo.h"
#include "CCParticleSystemQuad.h"
#include "CCProgressTimer.h"
#include "CCScaleTo.h"
#include "CCSequence.h"
#include "CCSprite.h"
#include "CCSpriteFrameCache.h"
#include "Candy.h"
#include "GameLog.h"
#include "GuideLayer.h"
#include "SimpleAudioEngine.h"

#include <cmath>
#include <cstdio>

using namespace engine;

namespace {

// The tints of the six colours in the board's effects.
const ccColor4F kTints[6] = {
    {1, 1, 0, 1}, {1, 0, 1, 1}, {1, 0, 0, 1}, {1, 127.0f / 255, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1},
};

// Returns the sprite, or null after logging the missing file; each caller checks for null and
// skips its image.
CCSprite* imageSprite(const char* file) {
    CCSprite* sprite = CCSprite::createWithFile(file);
    if (!sprite) gameLog("GameScene: cannot show '%s' (not in the bundle)", file);
    return sprite;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Candies

void GameScene::candyAdded(BoardPiece& piece) {
    // A candy is shown and kept in m_candies only when it could be made and gameLayer exists.
    // Being in m_candies is what lets stopBoardActions reach it later.
    Candy* candy = Candy::createForPiece(piece);
    if (!candy || !gameLayer) return;
    gameLayer->addChild(candy);
    m_candies->addObject(candy);
}

// Without a bar entry for the slot, the point is guessed along the top edge. For example, slot 2
// in a 480-high window gives (180, 450). The bar entry with the slot's tag, when it has a parent,
// gives the real world point instead.
CCPoint GameScene::getSlotTarget(int slot) const {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCPoint screen(60.0f * slot + 60, win.height - 30);
    // The bar entry's own place when the bar shows this slot.
    CCNode* entry = layerTargetFruit ? layerTargetFruit->getChildByTag(slot) : nullptr;
    if (entry && entry->getParent()) screen = entry->getParent()->convertToWorldSpace(entry->getPosition());
    // The game layer's lower-left corner is its position minus half its scaled size, which assumes
    // a centred anchor. The screen point is then measured from that corner. For example, a layer
    // at (240, 400), 320 by 320, at scale 1, has its corner at (80, 240); the point (180, 450)
    // becomes (100, 210).
    const CCPoint corner =
        gameLayer->getPosition() - CCPoint(gameLayer->getContentSize().width * gameLayer->getScale() * 0.5f,
                                           gameLayer->getContentSize().height * gameLayer->getScale() * 0.5f);
    return screen - corner;
}

// A piece whose view is not a Candy is ignored. A negative slot means the candy is not collected
// into the bar, so it plays its own removal and stays on the board until that ends.
void GameScene::candyRemoved(BoardPiece& piece, int slot) {
    auto* candy = dynamic_cast<Candy*>(piece.view);
    if (!candy) return;
    if (slot < 0) {
        candy->playRemove();
        return;
    }
    // A copy flies to the target bar; the candy itself goes at once.
    if (Candy* copy = Candy::create(piece.type, piece.value)) {
        const CCPoint from = candy->getPosition();
        copy->setPosition(from);
        flyLayer->addChild(copy);
        const CCPoint to = getSlotTarget(slot);
        const CCPoint lifted = from + CCPoint(10, 10);
        // Flight time is the distance from the lifted point to the target at 300 points per
        // second. For example, (100, 100) to (400, 500) is 500 points, about 1.67 s. The copy
        // first lifts for 0.1 s and waits 0.1 s, then flies and removes itself.
        const float seconds =
            std::sqrt((to.x - lifted.x) * (to.x - lifted.x) + (to.y - lifted.y) * (to.y - lifted.y)) / 300;
        copy->runAction(CCSequence::create(CCMoveBy::create(0.1f, CCPoint(10, 10)), CCDelayTime::create(0.1f),
                                           CCMoveTo::create(seconds, to), removeStep(), nullptr));
    }
    // The original leaves its parent at once, but m_candies still retains it, so piece.view keeps
    // naming a live object.
    candy->removeFromParent();
}

// ---------------------------------------------------------------------------------------------
// Sounds and effects (the rules check the switches)

void GameScene::playEffect(const std::string& file) {
    gameLog("playEffect %s", file.c_str());
    // Effects never loop.
    audio::SimpleAudioEngine::sharedEngine()->playEffect(file.c_str(), false);
}

void GameScene::playMusic(const std::string& file, bool loop) {
    gameLog("playMusic %s loop: %d", file.c_str(), loop);
    audio::SimpleAudioEngine::sharedEngine()->playBackgroundMusic(file.c_str(), loop);
}

// A missing file and a missing parent log the same message. The system removes itself from its
// parent once it has finished emitting.
void GameScene::addParticle(const char* file, BoardPoint at, CCNode* parent) {
    CCParticleSystemQuad* particles = CCParticleSystemQuad::createWithFile(file);
    if (!particles || !parent) {
        gameLog("GameScene: no particle effect '%s'", file);
        return;
    }
    particles->setPosition(CCPoint(at.x, at.y));
    particles->setAutoRemoveOnFinish(true);
    parent->addChild(particles);
}

// Each effect has its own particle file on effectLayer. Only Beams reads arg.
void GameScene::showEffect(BoardEffect effect, BoardPoint at, int arg) {
    switch (effect) {
        case BoardEffect::Burst:
            addParticle("share/particle/bzbase.plist", at, effectLayer);
            break;
        case BoardEffect::PopLine:
            addParticle("share/particle/pop.plist", at, effectLayer);
            break;
        case BoardEffect::AddOne:
            addParticle("share/particle/addone.plist", at, effectLayer);
            break;
        case BoardEffect::Twinkle:
            addParticle("share/particle/twinkle.plist", at, effectLayer);
            break;
        case BoardEffect::Beams: {
            // A horizontal and a vertical beam in the candy's tint (an egg's beams keep their own).
            for (int i = 0; i < 2; ++i) {
                CCParticleSystemQuad* beam = CCParticleSystemQuad::createWithFile("share/particle/ht.plist");
                if (!beam) {
                    gameLog("GameScene: no particle effect 'share/particle/ht.plist'");
                    return;
                }
                beam->setPosition(CCPoint(at.x, at.y));
                // Emission stops after half a second, after which auto-removal takes the beam
                // away.
                beam->setDuration(0.5f);
                // arg 1 to 6 picks kTints[arg - 1], so arg 3 takes kTints[2]. Any other arg, such
                // as 0, keeps the file's own colours.
                if (arg >= 1 && arg <= 6) {
                    beam->setStartColor(kTints[arg - 1]);
                    beam->setEndColor(kTints[arg - 1]);
                }
                if (i == 1) beam->setRotation(90);
                beam->setAutoRemoveOnFinish(true);
                effectLayer->addChild(beam);
            }
            break;
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Counters, targets, stars

void GameScene::movesChanged() {
    if (!stepLabel || !m_model) return;
    char text[16];
    // leftStep is written as a plain decimal number; 16 chars hold any int.
    std::snprintf(text, sizeof text, "%d", m_model->leftStep);
    stepLabel->setString(text);
}

void GameScene::movesWarning() {
    // Tag 1 marks the glow, so repeated warnings add it only once.
    if (!stepLabel || stepLabel->getChildByTag(1)) return;
    CCParticleSystemQuad* glow = CCParticleSystemQuad::createWithFile("share/particle/shengyukuang.plist");
    if (!glow) {
        gameLog("GameScene: no particle effect 'share/particle/shengyukuang.plist'");
        return;
    }
    glow->setPosition(CCPoint(stepLabel->getContentSize().width / 2, stepLabel->getContentSize().height / 2));
    // The glow circles the digits; stretched across, its ring becomes a wide oval that frames
    // the counter while leaving the digits clear.
    glow->setScaleX(2.0f);
    stepLabel->addChildWithZOrderAndTag(glow, 0, 1);
}

// The progress bar and stars update at once, while the slot texts wait for visit.
void GameScene::targetsChanged() {
    if (!m_model) return;
    // The texts are set once, just before the frame draws them (visit).
    m_targetTextsStale = true;
    if (progressTimer) progressTimer->setPercentage(m_model->progressPercentage());
    if (layerStars) {
        const int lit = m_model->stars();
        // Stars are tagged 0 to 2 in layerStars. The first `lit` stars get the lit frame. For
        // example, lit 2 lights tags 0 and 1 and leaves tag 2 dark; lit 3 or more lights all
        // three. A missing star or frame leaves that star unchanged.
        for (int i = 0; i < 3; ++i) {
            auto* star = dynamic_cast<CCSprite*>(layerStars->getChildByTag(i));
            CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
                i < lit ? "images/star02.png" : "images/star01.png");
            if (star && frame) star->setDisplayFrame(frame);
        }
    }
}

void GameScene::showTargetTexts() {
    // The flag is cleared before the model check, so a missing model does not keep visit retrying.
    m_targetTextsStale = false;
    if (!m_model) return;
    const std::vector<SlotItem>& slots = m_model->slots;
    // Only the first four slots are shown. The entry for slot i has tag i, and its text is the
    // child tagged 0. For example, 7 collected of 20 reads "7/20"; an entry without such a label
    // is skipped.
    for (int i = 0; layerTargetFruit && i < 4 && i < static_cast<int>(slots.size()); ++i) {
        CCNode* entry = layerTargetFruit->getChildByTag(i);
        auto* label = entry ? dynamic_cast<CCLabelProtocol*>(entry->getChildByTag(0)) : nullptr;
        if (!label) continue;
        char text[32];
        std::snprintf(text, sizeof text, "%d/%d", slots[i].collected, slots[i].required);
        label->setString(text);
    }
}

// visit runs once per drawn frame, so any number of targetsChanged calls in a frame cost a single
// text update.
void GameScene::visit() {
    if (m_targetTextsStale) showTargetTexts();
    CCLayer::visit();
}

// ---------------------------------------------------------------------------------------------
// Timed sequences

void GameScene::removeNode(CCNode* node) {
    if (node) node->removeFromParent();
}

CCFiniteTimeAction* GameScene::removeStep() {
    // The call passes the node running the sequence to removeNode, so as a step in a node's
    // sequence it removes that very node.
    return CCCallFuncN::create(this, callfuncN_selector(GameScene::removeNode));
}

// The banner starts one full height above the top edge. It spends firstDelay, then 0.5 s coming
// in, `hold`, and 0.5 s going out; `end` is the sequence's last step. For example, FinishBar takes
// 0.5 + 0.5 + 2 + 0.5 = 3.5 s.
CCSprite* GameScene::runBanner(const char* image, float firstDelay, float hold, CCFiniteTimeAction* end) {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCSprite* banner = imageSprite(image);
    if (!banner) {
        // The rules still wait for the banner's time.
        topLayer->runAction(CCSequence::create(CCDelayTime::create(firstDelay + 1.0f + hold), end, nullptr));
        return nullptr;
    }
    const CCPoint above(win.width / 2, win.height + banner->getContentSize().height);
    banner->setPosition(above);
    topLayer->addChild(banner);
    CCArray* steps = CCArray::create();
    if (firstDelay > 0) steps->addObject(CCDelayTime::create(firstDelay));
    steps->addObject(CCMoveTo::create(0.5f, CCPoint(win.width / 2, win.height / 2)));
    steps->addObject(CCDelayTime::create(hold));
    steps->addObject(CCMoveTo::create(0.5f, above));
    steps->addObject(removeStep());
    steps->addObject(end);
    banner->runAction(CCSequence::createWithArray(steps));
    return banner;
}

// A missing tip image means no target row is built, though `end` still runs through runBanner.
void GameScene::showIntroTip(CCFiniteTimeAction* end) {
    CCSprite* tip = runBanner("share/ts1.png", 0.5f, 2.0f, end);
    if (!tip) return;
    // The targets on the tip: each candy with its required count below it.
    const std::vector<SlotItem>& slots = m_model->slots;
    const int n = static_cast<int>(slots.size());
    CCNode* row = CCNode::create();
    row->setContentSize(CCSize(n * 60.0f, 60.0f));
    // Icons sit 60 apart, and the row is shifted by (n - 1) * 30 so they centre on the tip. For
    // example, with n = 3 on a 400-wide tip they sit at x 140, 200 and 260. Each count label sits
    // 30 below its icon.
    row->setPosition(CCPoint(tip->getContentSize().width / 2 - (n - 1) * 30.0f, tip->getContentSize().height / 2));
    for (int i = 0; i < n; ++i) {
        if (Candy* icon = Candy::create(slots[i].type, 0)) {
            icon->setPosition(CCPoint(60.0f * i, 0));
            row->addChild(icon);
        }
        char text[16];
        std::snprintf(text, sizeof text, "%d", slots[i].required);
        if (CCLabelTTF* count = CCLabelTTF::createWithString(text, "Arial", 12)) {
            count->setPosition(CCPoint(60.0f * i, -30));
            count->setColor(ccColor3B{155, 63, 21});
            row->addChild(count);
        }
    }
    tip->addChild(row);
}

void GameScene::runBoardSequence(BoardSequence sequence, int arg, CCFiniteTimeAction* end) {
    // Without topLayer the method returns before any step runs, and `end` does not run either.
    if (!topLayer) return;
    switch (sequence) {
        case BoardSequence::IntroTip:
            showIntroTip(end);
            break;
        case BoardSequence::FinishBar:
            // A nonzero arg shows the completion image; zero shows the failure image.
            runBanner(arg ? "share/levelcomplete.png" : "share/levelfailed.png", 0.5f, 2.0f, end);
            break;
        case BoardSequence::ShuffleTip:
            runBanner("share/tst2.png", 0.0f, 1.0f, end);
            break;
        case BoardSequence::ComboWord: {
            const CCSize win = CCDirector::sharedDirector()->getWinSize();
            char name[32];
            // The frame name uses arg - 1, so arg 3 looks up "lj2.png".
            std::snprintf(name, sizeof name, "lj%d.png", arg - 1);
            CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
            CCSprite* word = frame ? CCSprite::createWithSpriteFrame(frame) : nullptr;
            if (!word) {
                gameLog("GameScene: no cascade word frame '%s'", name);
                // A missing frame still waits 1 s, the length of the word's 0.5 s grow plus its
                // 0.5 s rise of 50 points.
                topLayer->runAction(CCSequence::create(CCDelayTime::create(1.0f), end, nullptr));
                break;
            }
            word->setPosition(CCPoint(win.width / 2, win.height / 2));
            word->setScale(0);
            topLayer->addChild(word);
            word->runAction(CCSequence::create(CCScaleTo::create(0.5f, 1.0f), CCMoveBy::create(0.5f, CCPoint(0, 50)),
                                               removeStep(), end, nullptr));
            break;
        }
    }
}

// This image is not tied to any `end`. It grows for 0.5 s, stays 1 s, fades for 0.5 s, then
// removes itself.
void GameScene::showAchievement() {
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CCSprite* image = imageSprite("share/tst1.png");
    if (!image || !topLayer) return;
    image->setPosition(CCPoint(win.width / 2, win.height / 2));
    image->setScale(0);
    topLayer->addChild(image);
    image->runAction(CCSequence::create(CCScaleTo::create(0.5f, 1.0f), CCDelayTime::create(1.0f),
                                        CCFadeOut::create(0.5f), removeStep(), nullptr));
}

// Every retained candy is stopped, including ones already taken off the board. The children of
// topLayer (banners, words) are stopped, and so are topLayer's own waits used when images are
// missing. Flying copies on flyLayer and particles are left running.
void GameScene::stopBoardActions() {
    for (unsigned int i = 0; i < m_candies->count(); ++i) {
        static_cast<Candy*>(m_candies->objectAtIndex(i))->stopAllActions();
    }
    CCArray* children = topLayer ? topLayer->getChildren() : nullptr;
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        static_cast<CCNode*>(children->objectAtIndex(i))->stopAllActions();
    }
    if (topLayer) topLayer->stopAllActions();
}
