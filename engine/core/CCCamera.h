// A node's look-at camera: an eye, a centre and an up vector whose look-at matrix is multiplied
// onto the current matrix when the node is transformed.
#pragma once

#include "CCMatrix4.h"
#include "CCObject.h"

namespace engine {

class CCCamera : public CCObject {
public:
    // The eye just in front of the origin (z = FLT_EPSILON) looking at it, y up; the look-at
    // matrix starts as the identity and is not dirty.
    CCCamera();
    ~CCCamera() override;

    // Rebuilds the look-at matrix when dirty, then multiplies it onto the current matrix stack.
    void locate();

    bool isDirty() const { return m_bDirty; }

private:
    float m_fEyeX;
    float m_fEyeY;
    float m_fEyeZ;
    float m_fCenterX;
    float m_fCenterY;
    float m_fCenterZ;
    float m_fUpX;
    float m_fUpY;
    float m_fUpZ;
    bool m_bDirty;  // the eye, centre or up changed since the matrix was built
    Matrix4 m_lookupMatrix;
};

}  // namespace engine
