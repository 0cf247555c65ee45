// The push button: a title label over a nine-slice background, each with its own value per control
// state (falling back to the Normal one), a background sized around the title, a zoom while
// pressed, and the touch handling that turns touches into control events.
#pragma once

#include "CCControl.h"

namespace engine {
class CCString;
class CCSpriteFrame;
}  // namespace engine

namespace engine::extension {

class CCScale9Sprite;

class CCControlButton : public CCControl {
public:
    CCControlButton();
    // Releases the current title, label and background and the four tables.
    ~CCControlButton() override;

    // A button with an empty "Helvetica" 12 title over an empty background, autoreleased; null
    // when init fails.
    static CCControlButton* create();
    // Over the label (a node with the label protocol) and the background, autoreleased; null when
    // init fails.
    static CCControlButton* createWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite);
    static CCControlButton* createWithTitleFontNameAndSize(const char* title, const char* fontName, float fontSize);
    static CCControlButton* createWithBackgroundSprite(CCScale9Sprite* backgroundSprite);

    // initWithLabelAndBackgroundSprite with an empty "Helvetica" 12 label and an empty background.
    bool init() override;

    // Refused unless the touch is inside, the button is enabled and visible and so are all its
    // ancestors; then the button is pushed, highlighted and sends TouchDown.
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    // DragEnter, DragInside, DragExit or DragOutside, highlighting as the touch enters and leaves.
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    // TouchUpInside or TouchUpOutside.
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

    // The layer's, then the same value to every background.
    void setOpacity(GLubyte opacity) override;
    void setColor(const ccColor3B& color) override;

    // The control's, then layout.
    void setEnabled(bool enabled) override;
    void setSelected(bool selected) override;
    // The state follows the flag (Highlighted or Normal); with zoom on touch down the button scales
    // to 1.1 while highlighted, enabled and not selected, else back to 1, over 0.05 s.
    void setHighlighted(bool highlighted) override;
    // Shows the current state's title, colour, label and background and sizes the button.
    void needsLayout() override;

    // Retained.
    virtual CCString* getCurrentTitle();
    virtual const ccColor3B& getCurrentTitleColor();
    // The label shown now; retained.
    virtual CCNode* getTitleLabel();
    virtual void setTitleLabel(CCNode* label);
    // The background shown now; retained.
    virtual CCScale9Sprite* getBackgroundSprite();
    virtual void setBackgroundSprite(CCScale9Sprite* sprite);
    // (0, 0): the background is sized around the title; otherwise every background takes this as
    // its preferred size.
    virtual CCSize getPreferredSize();
    virtual void setPreferredSize(const CCSize& size);
    virtual bool getZoomOnTouchDown();
    virtual void setZoomOnTouchDown(bool zoom);
    // Given to every title label shown.
    virtual CCPoint getLabelAnchorPoint();
    virtual void setLabelAnchorPoint(const CCPoint& point);
    // The tables keyed by state; each setter retains the new table and releases the old one.
    virtual CCDictionary* getTitleDispatchTable();
    virtual void setTitleDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleColorDispatchTable();
    virtual void setTitleColorDispatchTable(CCDictionary* table);
    virtual CCDictionary* getTitleLabelDispatchTable();
    virtual void setTitleLabelDispatchTable(CCDictionary* table);
    virtual CCDictionary* getBackgroundSpriteDispatchTable();
    virtual void setBackgroundSpriteDispatchTable(CCDictionary* table);
    // Points around the title when the background is sized around it.
    virtual int getVerticalMargin();
    virtual int getHorizontalMargin();
    virtual void setMargins(int marginH, int marginV);

    virtual bool initWithLabelAndBackgroundSprite(CCNode* label, CCScale9Sprite* backgroundSprite);
    virtual bool initWithTitleFontNameAndSize(const char* title, const char* fontName, float fontSize);
    // With an empty "Arial" 30 label.
    virtual bool initWithBackgroundSprite(CCScale9Sprite* backgroundSprite);

    // The state's own entry, else the Normal one; null (or white) when neither is set.
    virtual CCString* getTitleForState(CCControlState state);
    // Null removes the state's own title.
    virtual void setTitleForState(CCString* title, CCControlState state);
    virtual ccColor3B getTitleColorForState(CCControlState state);
    virtual void setTitleColorForState(const ccColor3B& color, CCControlState state);
    virtual CCNode* getTitleLabelForState(CCControlState state);
    // The label becomes a child of the button (z order 1), hidden until its state shows.
    virtual void setTitleLabelForState(CCNode* label, CCControlState state);
    // A system-font label of the state's title at size 12 in the font becomes the state's label.
    virtual void setTitleTTFForState(const char* fontName, CCControlState state);
    // The font of the state's label when it is a system-font label, else "".
    virtual const char* getTitleTTFForState(CCControlState state);
    virtual void setTitleTTFSizeForState(float size, CCControlState state);
    virtual float getTitleTTFSizeForState(CCControlState state);
    // A bitmap-font label of the state's title in the font file becomes the state's label.
    virtual void setTitleBMFontForState(const char* fntFile, CCControlState state);
    virtual const char* getTitleBMFontForState(CCControlState state);
    virtual CCScale9Sprite* getBackgroundSpriteForState(CCControlState state);
    // The background becomes a child of the button, hidden until its state shows.
    virtual void setBackgroundSpriteForState(CCScale9Sprite* sprite, CCControlState state);
    virtual void setBackgroundSpriteFrameForState(CCSpriteFrame* spriteFrame, CCControlState state);

    bool isPushed() const { return m_isPushed; }

protected:
    CCString* m_currentTitle;  // retained
    ccColor3B m_currentTitleColor;
    bool m_doesAdjustBackgroundImage;
    CCNode* m_titleLabel;                // retained
    CCScale9Sprite* m_backgroundSprite;  // retained
    CCSize m_preferredSize;
    bool m_zoomOnTouchDown;
    CCPoint m_labelAnchorPoint;
    bool m_isPushed;
    bool m_parentInited;
    CCDictionary* m_titleDispatchTable;             // retained: CCString per state
    CCDictionary* m_titleColorDispatchTable;        // retained: CCColor3bObject per state
    CCDictionary* m_titleLabelDispatchTable;        // retained: label node per state (also children)
    CCDictionary* m_backgroundSpriteDispatchTable;  // retained: CCScale9Sprite per state (also children)
    int m_marginV;
    int m_marginH;
};

}  // namespace engine::extension
