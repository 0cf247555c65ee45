// The base of every node loader: creates a node of one class and turns its property list in a
// scene file into calls on it. Each property type has a parse operation (which always consumes the
// value, so the stream stays in step) and a handle operation (called only when the property
// applies on this system); a subclass overrides the handlers of the names it knows and passes the
// rest to its base.
#pragma once

#include "CCBPositioning.h"
#include "CCGeometry.h"
#include "CCNodeLoaderTypes.h"
#include "CCObject.h"
#include "ccColorTypes.h"
#include "ccVertexTypes.h"

#include <string>

namespace engine {
class CCAnimation;
class CCDictionary;
class CCNode;
class CCSpriteFrame;
class CCTexture2D;
}  // namespace engine

namespace engine::extension {

class CCBReader;

class CCNodeLoader : public CCObject {
public:
    CCNodeLoader();
    ~CCNodeLoader() override;

    // A new loader, autoreleased.
    static CCNodeLoader* create();

    // A new node of the loader's class for the node record being read. The custom properties of
    // the node read before are forgotten here, so a node is offered only its own.
    virtual CCNode* loadNode(CCNode* pParent, CCBReader* pCCBReader);
    // Reads the property list that follows and applies it to pNode. Returns false when the list
    // cannot be read on (an unknown property type or data that ends early); the reader then
    // abandons the file.
    virtual bool parseProperties(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    // The Integer, Float, Bool and String properties of the node being read whose names no
    // handler knew: CCBValue by property name.
    virtual CCDictionary* getCustomProperties();
    // A new autoreleased node of the loader's class.
    virtual CCNode* createNode(CCNode* pParent, CCBReader* pCCBReader);

protected:
    // Each parse operation reads one value of its type; the pair and record results are new
    // arrays or records that the property walk deletes after the handler.
    virtual CCPoint parsePositionProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                          const char* pPropertyName);
    virtual CCPoint parsePointProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCPoint parseOtherPointProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCSize parseSizeProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float* parseScaleProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    virtual float parseFloatProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float parseDegreesProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                       const char* pPropertyName);
    virtual float parseScaledFloatProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual int parseIntegerProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual int parseIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float* parseFloatVarianceProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual bool parseBoolProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader, const char* pPropertyName);
    virtual CCSpriteFrame* parseSpriteFrameProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                                    const char* pPropertyName);
    virtual CCAnimation* parseAnimationProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCTexture2D* parseTextureProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual unsigned char parseByteProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                            const char* pPropertyName);
    virtual ccColor3B parseColor3Property(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader,
                                          const char* pPropertyName);
    virtual ccColor4F* parseColor4VarianceProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual bool* parseFlipProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual ccBlendFunc parseBlendFuncProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parseFontFileProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parseStringProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parseTextProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual std::string parseFontNameProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCBMenuCallbackBinding* parseMenuCallbackProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual CCBControlCallbackBinding* parseControlCallbackProperty(CCNode* pNode, CCNode* pParent,
                                                                    CCBReader* pCCBReader);
    virtual CCNode* parseSceneFileProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);
    virtual float* parseFloatXYProperty(CCNode* pNode, CCNode* pParent, CCBReader* pCCBReader);

    // The base handlers: the names every node has; other Integer, Float, Bool and String names
    // become custom properties, and any other unknown name is logged and dropped.
    virtual void handlePositionProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint position,
                                        CCBReader* pCCBReader);
    virtual void handlePointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint point,
                                     CCBReader* pCCBReader);
    virtual void handleOtherPointProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCPoint point,
                                          CCBReader* pCCBReader);
    virtual void handleSizeProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCSize size,
                                    CCBReader* pCCBReader);
    virtual void handleScaleProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* scale,
                                     CCBReader* pCCBReader);
    virtual void handleFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                     CCBReader* pCCBReader);
    virtual void handleDegreesProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float degrees,
                                       CCBReader* pCCBReader);
    virtual void handleScaledFloatProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float value,
                                           CCBReader* pCCBReader);
    virtual void handleIntegerProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                       CCBReader* pCCBReader);
    virtual void handleIntegerChoiceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, int value,
                                             CCBReader* pCCBReader);
    virtual void handleFloatVarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* values,
                                             CCBReader* pCCBReader);
    virtual void handleFloatXYProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, float* values,
                                       CCBReader* pCCBReader);
    virtual void handleBoolProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool value,
                                    CCBReader* pCCBReader);
    virtual void handleSpriteFrameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                           CCSpriteFrame* pSpriteFrame, CCBReader* pCCBReader);
    virtual void handleAnimationProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         CCAnimation* pAnimation, CCBReader* pCCBReader);
    virtual void handleTextureProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCTexture2D* pTexture,
                                       CCBReader* pCCBReader);
    virtual void handleByteProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, unsigned char value,
                                    CCBReader* pCCBReader);
    virtual void handleColor3Property(CCNode* pNode, CCNode* pParent, const char* pPropertyName, ccColor3B color,
                                      CCBReader* pCCBReader);
    virtual void handleColor4VarianceProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                              ccColor4F* colors, CCBReader* pCCBReader);
    virtual void handleFlipProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, bool* flip,
                                    CCBReader* pCCBReader);
    virtual void handleBlendFuncProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                         ccBlendFunc blendFunc, CCBReader* pCCBReader);
    virtual void handleFontFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        const char* pFontFile, CCBReader* pCCBReader);
    virtual void handleStringProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pString,
                                      CCBReader* pCCBReader);
    virtual void handleTextProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, const char* pText,
                                    CCBReader* pCCBReader);
    virtual void handleFontNameProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                        const char* pFontName, CCBReader* pCCBReader);
    virtual void handleMenuCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                            CCBMenuCallbackBinding* pBinding, CCBReader* pCCBReader);
    virtual void handleControlCallbackProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName,
                                               CCBControlCallbackBinding* pBinding, CCBReader* pCCBReader);
    virtual void handleSceneFileProperty(CCNode* pNode, CCNode* pParent, const char* pPropertyName, CCNode* pFileNode,
                                         CCBReader* pCCBReader);

    // Logs "Unexpected property: '<name>'!" for a name no handler knows.
    static void logUnexpectedProperty(const char* pPropertyName);

private:
    CCDictionary* m_pCustomProperties;  // retained; CCBValue by property name
};

}  // namespace engine::extension
