// The push button: per-state titles, colours, labels and backgrounds, layout around the title,
// the zoom while pressed and the touch phases.
#include "CCControlButton.h"

#include "CCAction.h"
#include "CCColor3bObject.h"
#include "CCDictionary.h"
#include "CCLabelBMFont.h"
#include "CCLabelProtocol.h"
#include "CCLabelTTF.h"
#include "CCScale9Sprite.h"
#include "CCScaleTo.h"
#include "CCString.h"
#include "ccMacros.h"

#include <algorithm>

namespace engine::extension {
namespace {

// Tag of the zoom action, so a new press or release replaces the running one.
constexpr int kZoomActionTag = static_cast<int>(0xCCCB0001u);
// The length in seconds of each zoom, both in and out.
constexpr float kZoomDuration = 0.05f;
// The scale while the button is pressed; releasing it zooms back to 1.
constexpr float kPressedScale = 1.1f;

// The state values 1, 2 and 4 are the keys of all four per-state tables; for example, Highlighted
// is key 2.
int keyOf(CCControlState state) {
    return static_cast<int>(state);
}

// The rectangle a node covers in its parent; an absent node is the empty rectangle at the origin.
CCRect boxOf(CCNode* node) {
    return node != nullptr ? node->boundingBox() : CCRectZero;
}

// This is the smallest rectangle covering both. For (0,0,10,10) and (5,-2,20,4) it is
// (0,-2,25,12). An absent node's zero rectangle counts too, so it stretches the union to the
// origin.
CCRect unionOf(const CCRect& a, const CCRect& b) {
    const float minX = std::min(a.getMinX(), b.getMinX());
    const float minY = std::min(a.getMinY(), b.getMinY());
    const float maxX = std::max(a.getMaxX(), b.getMaxX());
    const float maxY = std::max(a.getMaxY(), b.getMaxY());
    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

// Replaces a retained table with another.
void swapTable(CCDictionary*& member, CCDictionary* table) {
    // The new table is retained before the old one is released, so passing the table already held
    // does not free it.
    CC_SAFE_RETAIN(table);
    CC_SAFE_RELEASE(member);
    member = table;
}

}  // namespace

// m_parentInited stays false until initWithLabelAndBackgroundSprite sets it, so needsLayout does
// nothing while CCControl::init runs.
CCControlButton::CCControlButton()
    : m_currentTitle(nullptr),
      m_currentTitleColor(ccWHITE),
      m_doesAdjustBackgroundImage(false),
      m_titleLabel(nullptr),
      m_backgroundSprite(nullptr),
      m_zoomOnTouchDown(false),
      m_isPushed(false),
      m_parentInited(false),
      m_titleDispatchTable(nullptr),
      m_titleColorDispatchTable(nullptr),
      m_titleLabelDispatchTable(nullptr),
      m_backgroundSpriteDispatchTable(nullptr),
      m_marginV(2),
      m_marginH(8) {}

// The current title, label and background are retained on their own, apart from the per-state
// tables, so each is released here as well.
CCControlButton::~CCControlButton() {
    CC_SAFE_RELEASE(m_currentTitle);
    CC_SAFE_RELEASE(m_titleLabel);
    CC_SAFE_RELEASE(m_backgroundSprite);
    CC_SAFE_RELEASE(m_titleDispatchTable);
    CC_SAFE_RELEASE(m_titleColorDispatchTable);
    CC_SAFE_RELEASE(m_titleLabelDispatchTable);
    CC_SAFE_RELEASE(m_backgroundSpriteDispatchTable);
}

CCControlButton* CCControlButton::create() {
    auto* button = new CCControlButton();
    if (button->init()) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

CCControlButton* CCControlButton::createWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite) {
    auto* button = new CCControlButton();
    if (button->initWithLabelAndBackgroundSprite(label, backgroundSprite)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

CCControlButton* CCControlButton::createWithTitleFontNameAndSize(const char* title, const char* fontName,
                                                                 float fontSize) {
    auto* button = new CCControlButton();
    if (button->initWithTitleFontNameAndSize(title, fontName, fontSize)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

CCControlButton* CCControlButton::createWithBackgroundSprite(CCScale9Sprite* backgroundSprite) {
    auto* button = new CCControlButton();
    if (button->initWithBackgroundSprite(backgroundSprite)) {
        button->autorelease();
        return button;
    }
    delete button;
    return nullptr;
}

bool CCControlButton::init() {
    // The default button is an empty 12-point TTF label over an empty nine-slice background.
    return initWithLabelAndBackgroundSprite(CCLabelTTF::createWithString("", "Helvetica", 12),
                                            CCScale9Sprite::create());
}

bool CCControlButton::initWithTitleFontNameAndSize(const char* title, const char* fontName, float fontSize) {
    // A null title becomes an empty string.
    return initWithLabelAndBackgroundSprite(
        CCLabelTTF::createWithString(title != nullptr ? title : "", fontName, fontSize), CCScale9Sprite::create());
}

bool CCControlButton::initWithBackgroundSprite(CCScale9Sprite* backgroundSprite) {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::createWithString("", "Arial", 30), backgroundSprite);
}

bool CCControlButton::initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite) {
    // The title node must implement both protocols: its text and colour are read here, and
    // needsLayout rewrites them on every layout.
    auto* labelText = dynamic_cast<CCLabelProtocol*>(label);
    auto* labelColour = dynamic_cast<CCRGBAProtocol*>(label);
    CC_FAIL_IF(label == nullptr || labelText == nullptr || labelColour == nullptr, false,
               "cannot make a button over %p: the title must be a label node with a text and a colour",
               static_cast<void*>(label));
    CC_FAIL_IF(backgroundSprite == nullptr, false,
               "cannot make a button without a background; pass CCScale9Sprite::create() for none");
    // CCControl::init calls setEnabled and the other virtual setters, which reach this class's
    // needsLayout; it returns at once because m_parentInited is still false.
    if (!CCControl::init()) {
        return false;
    }
    // The caller's objects may be autoreleased and otherwise unowned until they join the tables.
    label->retain();
    backgroundSprite->retain();

    // From here on, needsLayout runs in full; until the tables below exist, the per-state lookups
    // return their defaults.
    m_parentInited = true;
    setTitleDispatchTable(CCDictionary::create());
    setTitleColorDispatchTable(CCDictionary::create());
    setTitleLabelDispatchTable(CCDictionary::create());
    setBackgroundSpriteDispatchTable(CCDictionary::create());
    // Unlike the base control, a button takes touches.
    setTouchEnabled(true);
    m_isPushed = false;
    m_zoomOnTouchDown = true;
    CC_SAFE_RELEASE_NULL(m_currentTitle);
    m_doesAdjustBackgroundImage = true;
    needsLayout();
    // A zero preferred size keeps m_doesAdjustBackgroundImage true, so the background is sized to
    // the title plus the margins.
    setPreferredSize(CCSizeZero);

    setIgnoreAnchorPointForPosition(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));

    // These fill the current-label and current-background fields before the per-state tables have
    // any entries, so setLabelAnchorPoint and the layouts in between have something to work on.
    setTitleLabel(label);
    setBackgroundSprite(backgroundSprite);
    // The background table is still empty at this point, so setColor and setOpacity reach only the
    // layer itself.
    setColor(ccWHITE);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // The label's own text and colour become the Normal entries, which every other state falls
    // back to.
    setTitleForState(CCString::create(labelText->getString() != nullptr ? labelText->getString() : ""),
                     CCControlState::Normal);
    setTitleColorForState(labelColour->getColor(), CCControlState::Normal);
    // This also adds the label as a child, at z-order 1.
    setTitleLabelForState(label, CCControlState::Normal);
    setBackgroundSpriteForState(backgroundSprite, CCControlState::Normal);

    setLabelAnchorPoint(CCPoint(0.5f, 0.5f));
    needsLayout();

    // This balances the retains above; the tables and the current-label and background fields now
    // hold the objects.
    label->release();
    backgroundSprite->release();
    return true;
}

void CCControlButton::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    needsLayout();
}

void CCControlButton::setSelected(bool selected) {
    CCControl::setSelected(selected);
    needsLayout();
}

void CCControlButton::setHighlighted(bool highlighted) {
    // The state is set before the base setter, because the needsLayout it triggers must already
    // show the new state's title and background.
    m_eState = highlighted ? CCControlState::Highlighted : CCControlState::Normal;
    CCControl::setHighlighted(highlighted);

    // Stopping the running zoom by its tag means a quick release starts from the current scale,
    // instead of two scale actions running at once.
    if (CCAction* running = getActionByTag(kZoomActionTag)) {
        stopAction(running);
    }
    needsLayout();
    if (m_zoomOnTouchDown) {
        // An enabled, unselected button that is being pressed zooms to 1.1; every other case zooms
        // back to 1.
        const float scale = isHighlighted() && isEnabled() && !isSelected() ? kPressedScale : 1.0f;
        CCAction* zoom = CCScaleTo::create(kZoomDuration, scale);
        zoom->setTag(kZoomActionTag);
        runAction(zoom);
    }
}

void CCControlButton::needsLayout() {
    if (!m_parentInited) {
        return;
    }
    // Both are hidden first, and only the current state's label and background are shown again at
    // the end, so a label or background from the previous state stays hidden.
    if (m_titleLabel != nullptr) {
        m_titleLabel->setVisible(false);
    }
    if (m_backgroundSprite != nullptr) {
        m_backgroundSprite->setVisible(false);
    }
    setLabelAnchorPoint(m_labelAnchorPoint);

    const CCControlState state = m_eState;
    CCString* title = getTitleForState(state);
    // The new title is retained before the old one is released, because the two may be the same
    // object.
    CC_SAFE_RETAIN(title);
    CC_SAFE_RELEASE(m_currentTitle);
    m_currentTitle = title;
    m_currentTitleColor = getTitleColorForState(state);
    // Each lookup falls back to the Normal entry when the state has none of its own.
    setTitleLabel(getTitleLabelForState(state));

    // This first centre uses the old content size; the title's box is measured only after
    // setString, so the new text decides the size.
    const CCPoint centre(m_obContentSize.width / 2, m_obContentSize.height / 2);
    if (m_titleLabel != nullptr) {
        if (auto* text = dynamic_cast<CCLabelProtocol*>(m_titleLabel); text != nullptr && m_currentTitle != nullptr) {
            text->setString(m_currentTitle->getCString());
        }
        if (auto* colour = dynamic_cast<CCRGBAProtocol*>(m_titleLabel)) {
            colour->setColor(m_currentTitleColor);
        }
        m_titleLabel->setPosition(centre);
    }

    setBackgroundSprite(getBackgroundSpriteForState(state));
    if (m_backgroundSprite != nullptr) {
        m_backgroundSprite->setPosition(centre);
    }

    const CCSize titleSize = m_titleLabel != nullptr ? m_titleLabel->boundingBox().size : CCSizeZero;
    if (m_backgroundSprite != nullptr) {
        if (m_doesAdjustBackgroundImage) {
            // In adjusting mode, a 60x20 title with margins 8 and 2 gets a 76x24 background.
            m_backgroundSprite->setContentSize(
                CCSize(titleSize.width + 2 * m_marginH, titleSize.height + 2 * m_marginV));
        } else {
            // In fixed mode, a preferred side of zero or less takes the title's size on that side.
            CCSize preferred = m_backgroundSprite->getPreferredSize();
            if (preferred.width <= 0) {
                preferred.width = titleSize.width;
            }
            if (preferred.height <= 0) {
                preferred.height = titleSize.height;
            }
            m_backgroundSprite->setContentSize(preferred);
        }
    }

    // The content size becomes the size of the union of both boxes. Both are then moved to the
    // centre of that new size, so they sit in the middle of the button.
    const CCRect covered = unionOf(boxOf(m_titleLabel), boxOf(m_backgroundSprite));
    setContentSize(covered.size);

    const CCPoint newCentre(m_obContentSize.width / 2, m_obContentSize.height / 2);
    if (m_titleLabel != nullptr) {
        m_titleLabel->setPosition(newCentre);
        m_titleLabel->setVisible(true);
    }
    if (m_backgroundSprite != nullptr) {
        m_backgroundSprite->setPosition(newCentre);
        m_backgroundSprite->setVisible(true);
    }
}

bool CCControlButton::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // A touch is not claimed if it lands outside, or on a disabled or hidden button, or under a
    // hidden ancestor. Returning true claims it, and its move, end and cancel then come here.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) {
        return false;
    }
    m_isPushed = true;
    setHighlighted(true);
    sendActionsForControlEvents(CCControlEvent::TouchDown);
    return true;
}

void CCControlButton::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // If the button was disabled or selected mid-press, the highlight is dropped and no drag event
    // is sent.
    if (!isEnabled() || !m_isPushed || isSelected()) {
        if (isHighlighted()) {
            setHighlighted(false);
        }
        return;
    }
    const bool inside = isTouchInside(touch);
    // The highlight tracks whether the touch is inside: entering sends DragEnter, staying inside
    // sends DragInside, leaving sends DragExit, and staying outside sends DragOutside.
    if (inside && !isHighlighted()) {
        setHighlighted(true);
        sendActionsForControlEvents(CCControlEvent::DragEnter);
    } else if (inside) {
        sendActionsForControlEvents(CCControlEvent::DragInside);
    } else if (isHighlighted()) {
        setHighlighted(false);
        sendActionsForControlEvents(CCControlEvent::DragExit);
    } else {
        sendActionsForControlEvents(CCControlEvent::DragOutside);
    }
}

void CCControlButton::ccTouchEnded(CCTouch* touch, CCEvent*) {
    // Ending a touch always clears the press and the highlight. The event depends only on where
    // the touch lifts, so a touch dragged out and back in still sends TouchUpInside.
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(isTouchInside(touch) ? CCControlEvent::TouchUpInside : CCControlEvent::TouchUpOutside);
}

void CCControlButton::ccTouchCancelled(CCTouch*, CCEvent*) {
    m_isPushed = false;
    setHighlighted(false);
    sendActionsForControlEvents(CCControlEvent::TouchCancel);
}

void CCControlButton::setOpacity(GLubyte opacity) {
    // Opacity goes to every state's background, not only the one shown, so switching state keeps
    // it.
    CCControl::setOpacity(opacity);
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
        static_cast<CCScale9Sprite*>(element->getObject())->setOpacity(opacity);
    }
}

void CCControlButton::setColor(const ccColor3B& color) {
    CCControl::setColor(color);
    CCDictElement* element = nullptr;
    CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
        static_cast<CCScale9Sprite*>(element->getObject())->setColor(color);
    }
}

CCString* CCControlButton::getCurrentTitle() {
    return m_currentTitle;
}

const ccColor3B& CCControlButton::getCurrentTitleColor() {
    return m_currentTitleColor;
}

CCNode* CCControlButton::getTitleLabel() {
    return m_titleLabel;
}

void CCControlButton::setTitleLabel(CCNode* label) {
    // This only swaps the current-label field; it neither adds a child nor changes the per-state
    // table.
    CC_SAFE_RETAIN(label);
    CC_SAFE_RELEASE(m_titleLabel);
    m_titleLabel = label;
}

CCScale9Sprite* CCControlButton::getBackgroundSprite() {
    return m_backgroundSprite;
}

void CCControlButton::setBackgroundSprite(CCScale9Sprite* sprite) {
    CC_SAFE_RETAIN(sprite);
    CC_SAFE_RELEASE(m_backgroundSprite);
    m_backgroundSprite = sprite;
}

CCSize CCControlButton::getPreferredSize() {
    return m_preferredSize;
}

void CCControlButton::setPreferredSize(const CCSize& size) {
    // Only both sides at zero switch back to adjusting mode. For example, (0, 50) still fixes the
    // background and sets that preferred size on every background.
    if (size.width == 0 && size.height == 0) {
        m_doesAdjustBackgroundImage = true;
    } else {
        m_doesAdjustBackgroundImage = false;
        CCDictElement* element = nullptr;
        CCDICT_FOREACH(m_backgroundSpriteDispatchTable, element) {
            static_cast<CCScale9Sprite*>(element->getObject())->setPreferredSize(size);
        }
    }
    m_preferredSize = size;
    needsLayout();
}

bool CCControlButton::getZoomOnTouchDown() {
    return m_zoomOnTouchDown;
}

void CCControlButton::setZoomOnTouchDown(bool zoom) {
    m_zoomOnTouchDown = zoom;
}

CCPoint CCControlButton::getLabelAnchorPoint() {
    return m_labelAnchorPoint;
}

void CCControlButton::setLabelAnchorPoint(const CCPoint& point) {
    // The anchor is stored so that needsLayout can apply it again to whichever label becomes
    // current.
    m_labelAnchorPoint = point;
    if (m_titleLabel != nullptr) {
        m_titleLabel->setAnchorPoint(point);
    }
}

CCDictionary* CCControlButton::getTitleDispatchTable() {
    return m_titleDispatchTable;
}

void CCControlButton::setTitleDispatchTable(CCDictionary* table) {
    swapTable(m_titleDispatchTable, table);
}

CCDictionary* CCControlButton::getTitleColorDispatchTable() {
    return m_titleColorDispatchTable;
}

void CCControlButton::setTitleColorDispatchTable(CCDictionary* table) {
    swapTable(m_titleColorDispatchTable, table);
}

CCDictionary* CCControlButton::getTitleLabelDispatchTable() {
    return m_titleLabelDispatchTable;
}

void CCControlButton::setTitleLabelDispatchTable(CCDictionary* table) {
    swapTable(m_titleLabelDispatchTable, table);
}

CCDictionary* CCControlButton::getBackgroundSpriteDispatchTable() {
    return m_backgroundSpriteDispatchTable;
}

void CCControlButton::setBackgroundSpriteDispatchTable(CCDictionary* table) {
    swapTable(m_backgroundSpriteDispatchTable, table);
}

int CCControlButton::getVerticalMargin() {
    return m_marginV;
}

int CCControlButton::getHorizontalMargin() {
    return m_marginH;
}

// The horizontal margin comes first; needsLayout adds each margin on both sides of the title.
void CCControlButton::setMargins(int marginH, int marginV) {
    m_marginV = marginV;
    m_marginH = marginH;
    needsLayout();
}

CCString* CCControlButton::getTitleForState(CCControlState state) {
    if (m_titleDispatchTable == nullptr) {
        // Before init there is no table, so a new empty string is returned.
        return CCString::create("");
    }
    auto* title = static_cast<CCString*>(m_titleDispatchTable->objectForKey(keyOf(state)));
    if (title == nullptr) {
        // The result is null only when Normal has no title either.
        title = static_cast<CCString*>(m_titleDispatchTable->objectForKey(keyOf(CCControlState::Normal)));
    }
    return title;
}

void CCControlButton::setTitleForState(CCString* title, CCControlState state) {
    CC_FAIL_IF_VOID(m_titleDispatchTable == nullptr, "cannot set a title before the button's init");
    // The old entry is removed first and only a non-null title is stored, so a null title clears
    // the state and it falls back to Normal.
    m_titleDispatchTable->removeObjectForKey(keyOf(state));
    if (title != nullptr) {
        m_titleDispatchTable->setObject(title, keyOf(state));
    }
    // Only a change to the state currently shown needs a new layout.
    if (getState() == state) {
        needsLayout();
    }
}

ccColor3B CCControlButton::getTitleColorForState(CCControlState state) {
    if (m_titleColorDispatchTable == nullptr) {
        return ccWHITE;
    }
    auto* colour = static_cast<CCColor3bObject*>(m_titleColorDispatchTable->objectForKey(keyOf(state)));
    if (colour == nullptr) {
        colour = static_cast<CCColor3bObject*>(m_titleColorDispatchTable->objectForKey(keyOf(CCControlState::Normal)));
    }
    // White is returned when neither the state nor Normal has a colour.
    return colour != nullptr ? colour->value : ccWHITE;
}

void CCControlButton::setTitleColorForState(const ccColor3B& color, CCControlState state) {
    CC_FAIL_IF_VOID(m_titleColorDispatchTable == nullptr, "cannot set a title colour before the button's init");
    m_titleColorDispatchTable->removeObjectForKey(keyOf(state));
    m_titleColorDispatchTable->setObject(CCColor3bObject::create(color), keyOf(state));
    if (getState() == state) {
        needsLayout();
    }
}

CCNode* CCControlButton::getTitleLabelForState(CCControlState state) {
    if (m_titleLabelDispatchTable == nullptr) {
        // Before init there is no table, so there is no label.
        return nullptr;
    }
    auto* label = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(keyOf(state)));
    if (label == nullptr) {
        label = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(keyOf(CCControlState::Normal)));
    }
    return label;
}

void CCControlButton::setTitleLabelForState(CCNode* label, CCControlState state) {
    CC_FAIL_IF_VOID(m_titleLabelDispatchTable == nullptr, "cannot set a title label before the button's init");
    CC_FAIL_IF_VOID(label == nullptr, "cannot set a null title label; the state keeps its label");
    // The new label may be the one it replaces: keep it alive across the removal.
    label->retain();
    if (auto* previous = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(keyOf(state)))) {
        // The label being replaced is a child too, so it leaves the node tree as well as the
        // table, with cleanup.
        removeChildWithCleanup(previous, true);
        m_titleLabelDispatchTable->removeObjectForKey(keyOf(state));
    }
    m_titleLabelDispatchTable->setObject(label, keyOf(state));
    // The label stays hidden until needsLayout shows the current state's label. Z-order 1 draws it
    // above the backgrounds, which are added by addChild.
    label->setVisible(false);
    label->setAnchorPoint(CCPoint(0.5f, 0.5f));
    addChildWithZOrder(label, 1);
    label->release();
    if (getState() == state) {
        needsLayout();
    }
}

void CCControlButton::setTitleTTFForState(const char* fontName, CCControlState state) {
    CCString* title = getTitleForState(state);
    // The new TTF label takes the state's title, including a fallback from Normal, at size 12.
    setTitleLabelForState(CCLabelTTF::createWithString(title != nullptr ? title->getCString() : "", fontName, 12),
                          state);
}

const char* CCControlButton::getTitleTTFForState(CCControlState state) {
    // An empty string is returned when the label the state resolves to is missing or is not a TTF
    // label.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) {
        return label->getFontName();
    }
    return "";
}

void CCControlButton::setTitleTTFSizeForState(float size, CCControlState state) {
    // This changes the label the state resolves to, which may be the Normal label shared by every
    // state without its own.
    if (auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) {
        label->setFontSize(size);
    }
}

float CCControlButton::getTitleTTFSizeForState(CCControlState state) {
    if (auto* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) {
        return label->getFontSize();
    }
    return 0;
}

void CCControlButton::setTitleBMFontForState(const char* fntFile, CCControlState state) {
    CCString* title = getTitleForState(state);
    CCLabelBMFont* label = CCLabelBMFont::createWithString(title != nullptr ? title->getCString() : "", fntFile);
    // A null label is refused here, so the message names the font file; the state's label does not
    // change.
    CC_FAIL_IF_VOID(label == nullptr, "cannot make a bitmap-font title from '%s'; the state keeps its label",
                    fntFile != nullptr ? fntFile : "(null)");
    setTitleLabelForState(label, state);
}

const char* CCControlButton::getTitleBMFontForState(CCControlState state) {
    if (auto* label = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state))) {
        return label->getFntFile();
    }
    return "";
}

CCScale9Sprite* CCControlButton::getBackgroundSpriteForState(CCControlState state) {
    if (m_backgroundSpriteDispatchTable == nullptr) {
        return nullptr;
    }
    auto* sprite = static_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(keyOf(state)));
    if (sprite == nullptr) {
        sprite =
            static_cast<CCScale9Sprite*>(m_backgroundSpriteDispatchTable->objectForKey(keyOf(CCControlState::Normal)));
    }
    return sprite;
}

void CCControlButton::setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state) {
    CC_FAIL_IF_VOID(m_backgroundSpriteDispatchTable == nullptr, "cannot set a background before the button's init");
    CC_FAIL_IF_VOID(sprite == nullptr, "cannot set a null background; the state keeps its background");
    // The sprite is held across the removal, in case it is the one being replaced.
    sprite->retain();
    if (auto* previous = static_cast<CCNode*>(m_backgroundSpriteDispatchTable->objectForKey(keyOf(state)))) {
        removeChildWithCleanup(previous, true);
        m_backgroundSpriteDispatchTable->removeObjectForKey(keyOf(state));
    }
    m_backgroundSpriteDispatchTable->setObject(sprite, keyOf(state));
    sprite->setVisible(false);
    sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // The sprite is added with addChild, so title labels at z-order 1 draw above it.
    addChild(sprite);
    if (m_preferredSize.width != 0 || m_preferredSize.height != 0) {
        // A size one point larger first, so the sprite lays itself out again even when it
        // already had the preferred size.
        sprite->setPreferredSize(CCSize(m_preferredSize.width + 1, m_preferredSize.height + 1));
        sprite->setPreferredSize(m_preferredSize);
    }
    sprite->release();
    if (getState() == state) {
        needsLayout();
    }
}

void CCControlButton::setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state) {
    CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(spriteFrame);
    // A null sprite is refused, and the state keeps the background it had.
    CC_FAIL_IF_VOID(sprite == nullptr, "cannot make a background from a null sprite frame; the state keeps its own");
    setBackgroundSpriteForState(sprite, state);
}

}  // namespace engine::extension
