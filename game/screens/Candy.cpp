// The candy sprite: frames by kind and state, the box overlay, the count badge and the removal.
#include "Candy.h"

#include "CCCallFuncN.h"
#include "CCFadeIn.h"
#include "CCLabelTTF.h"
#include "CCScaleTo.h"
#include "CCSequence.h"
#include "CCSpawn.h"
#include "CCSpriteFrameCache.h"
#include "GameLog.h"

#include <cstdio>

using namespace engine;

namespace {

// The badge's centre lies half this many points in from the candy's right and bottom edges; the
// badge's picture is this wide, so it ends at the candy's edge.
constexpr float kBadgeSpan = 14.0f;

CCSpriteFrame* frameNamed(const char* name) {
    CCSpriteFrame* frame = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    if (!frame) gameLog("Candy: no sprite frame '%s' (is share/candy.plist loaded?)", name);
    return frame;
}

}  // namespace

Candy* Candy::create(int type, int value) {
    auto* candy = new Candy();
    if (!candy->initWithType(type, value)) {
        delete candy;
        return nullptr;
    }
    candy->autorelease();
    return candy;
}

Candy* Candy::createForPiece(BoardPiece& piece) {
    Candy* candy = create(piece.type, piece.value);
    if (!candy) return nullptr;
    candy->m_piece = &piece;
    piece.view = candy;
    candy->setPosition(CCPoint(piece.position.x, piece.position.y));
    candy->showFrame();
    candy->showCount();
    return candy;
}

Candy::Candy() = default;

Candy::~Candy() {
    if (m_piece && m_piece != m_ownPiece.get() && m_piece->view == this) m_piece->view = nullptr;
}

void Candy::detachPiece() {
    if (!m_piece || m_piece == m_ownPiece.get()) return;
    if (m_piece->view == this) m_piece->view = nullptr;
    m_ownPiece->setType(m_piece->type, m_piece->value);
    m_ownPiece->count = m_piece->count;
    m_ownPiece->gridPos = m_piece->gridPos;
    m_piece = m_ownPiece.get();
}

bool Candy::initWithType(int type, int value) {
    m_ownPiece = std::make_unique<BoardPiece>(type, value);
    m_piece = m_ownPiece.get();
    CCSpriteFrame* first = frameNamed("1_0.png");
    if (!first || !initWithSpriteFrame(first)) return false;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    const CCPoint corner(getContentSize().width - kBadgeSpan / 2, kBadgeSpan / 2);
    if (CCSpriteFrame* badge = frameNamed("images/jiaobiao.png")) {
        m_badgeSprite = CCSprite::createWithSpriteFrame(badge);
        m_badgeSprite->setPosition(corner);
        addChild(m_badgeSprite);
    }
    m_badgeLabel = CCLabelTTF::createWithString("", "Arial", 12);
    if (m_badgeLabel) {
        m_badgeLabel->setPosition(corner);
        addChild(m_badgeLabel);
    }
    setCount(0);
    setType(type, value);
    return true;
}

void Candy::setType(int type, int value) {
    // The piece tells its view, which shows the new frame.
    m_piece->setType(type, value);
    if (m_piece->view != this) showFrame();
}

void Candy::showFrame() {
    const int type = m_piece->type;
    const int value = m_piece->value;
    char name[32];
    const bool colour = type >= 1 && type <= 6;
    if (colour && value == -1) {
        std::snprintf(name, sizeof name, "%d_0.png", type);
        if (CCSpriteFrame* frame = frameNamed(name)) setDisplayFrame(frame);
        removeChildByTag(kBoxTag);
        if (CCSpriteFrame* box = frameNamed("k_bz.png")) {
            CCSprite* overlay = CCSprite::createWithSpriteFrame(box);
            overlay->setPosition(CCPoint(getContentSize().width / 2, getContentSize().height / 2));
            addChildWithZOrderAndTag(overlay, 0, kBoxTag);
        }
        return;
    }
    if (colour) removeChildByTag(kBoxTag);
    std::snprintf(name, sizeof name, "%d_%d.png", type, value);
    if (CCSpriteFrame* frame = frameNamed(name)) setDisplayFrame(frame);
}

void Candy::setCount(int n) {
    m_piece->setCount(n);
    if (m_piece->view != this) showCount();
}

void Candy::showCount() {
    const int count = m_piece->count;
    char text[16];
    std::snprintf(text, sizeof text, "%d", count);
    if (m_badgeLabel) {
        // A hidden badge draws nothing, so its text is rendered only when it shows: every candy is
        // born with a count of 0, and a cascade brings in dozens in a few frames.
        if (count > 0) {
            m_badgeLabel->setString(text);
            // The badge sits 7 points inside the candy's corner: a count wider than the 14 points
            // left to it is narrowed, so the badge never reaches past the candy (on the right-most
            // column, past the screen's edge).
            const float width = m_badgeLabel->getContentSize().width;
            m_badgeLabel->setScaleX(width > kBadgeSpan ? kBadgeSpan / width : 1.0f);
        }
        m_badgeLabel->setVisible(count > 0);
    }
    if (m_badgeSprite) m_badgeSprite->setVisible(count > 0);
}

void Candy::addCount(int n) {
    setCount(m_piece->count + n);
}

int Candy::getCount() const {
    return m_piece->getCount();
}

int Candy::getGridX() const {
    return m_piece->getGridX();
}

int Candy::getGridY() const {
    return m_piece->getGridY();
}

int Candy::getIndex() const {
    return m_piece->getIndex();
}

bool Candy::isNormal() const {
    return m_piece->isNormal();
}

bool Candy::isSameType(const Candy* other) const {
    return other && m_piece->isSameType(other->m_piece);
}

bool Candy::canCollect() const {
    return m_piece->canCollect();
}

bool Candy::canMove() const {
    return m_piece->canMove();
}

void Candy::playRemove() {
    // A fade-in, not a fade-out: the candy shrinks away at full opacity.
    CCFiniteTimeAction* vanish = CCSpawn::create(CCFadeIn::create(0.3f), CCScaleTo::create(0.3f, 0.0f), nullptr);
    CCFiniteTimeAction* leave = CCCallFuncN::create(this, callfuncN_selector(Candy::onRemoveEnd));
    runAction(CCSequence::create(vanish, leave, nullptr));
}

void Candy::onRemoveEnd(CCNode* node) {
    node->removeFromParent();
}

void Candy::setPosition(const CCPoint& pos) {
    CCSprite::setPosition(pos);
    if (m_piece) m_piece->position = BoardPoint{pos.x, pos.y};
}

void Candy::pieceTypeChanged(const BoardPiece&) {
    showFrame();
}

void Candy::pieceCountChanged(const BoardPiece&) {
    showCount();
}
