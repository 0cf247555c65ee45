// A colour layer whose corners blend from a start colour and opacity to an end colour and opacity
// along a direction vector.
#pragma once

#include "CCLayerColor.h"

namespace engine {

class CCLayerGradient : public CCLayerColor {
public:
    CCLayerGradient();
    ~CCLayerGradient() override;

    // Opaque black to opaque black, downwards, autoreleased; null when init fails.
    static CCLayerGradient* create();
    // Autoreleased; null when init fails.
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end);
    static CCLayerGradient* create(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);

    bool init() override;
    // Blends the corners between the two colours; a zero vector leaves the flat colour.
    void updateColor() override;

    // The order of the operations below is fixed. Every setter recomputes the corners.
    // Downwards: the start colour at the top.
    virtual bool initWithColors(const ccColor4B& start, const ccColor4B& end);
    // The layer's own opacity becomes 255: the two opacities act through the gradient alone.
    virtual bool initWithColorsAndVector(const ccColor4B& start, const ccColor4B& end, const CCPoint& v);
    // The start colour is the layer's own colour.
    virtual const ccColor3B& getStartColor();
    virtual void setStartColor(const ccColor3B& color);
    virtual const ccColor3B& getEndColor();
    virtual void setEndColor(const ccColor3B& color);
    virtual GLubyte getStartOpacity();
    virtual void setStartOpacity(GLubyte o);
    virtual GLubyte getEndOpacity();
    virtual void setEndOpacity(GLubyte o);
    virtual const CCPoint& getVector();
    virtual void setVector(const CCPoint& var);
    // When on, a diagonal vector still reaches the full colours at the corners.
    virtual void setCompressedInterpolation(bool compress);
    virtual bool isCompressedInterpolation();

protected:
    ccColor3B m_endColor;
    GLubyte m_cStartOpacity;
    GLubyte m_cEndOpacity;
    CCPoint m_AlongVector;
    bool m_bCompressedInterpolation;
};

}  // namespace engine
