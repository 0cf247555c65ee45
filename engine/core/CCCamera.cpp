// The node camera's look-at matrix.
#include "CCCamera.h"

#include "CCMatrixStack.h"

#include <cfloat>

namespace engine {

CCCamera::CCCamera()
    : m_fEyeX(0.0f),
      m_fEyeY(0.0f),
      m_fEyeZ(FLT_EPSILON),
      m_fCenterX(0.0f),
      m_fCenterY(0.0f),
      m_fCenterZ(0.0f),
      m_fUpX(0.0f),
      m_fUpY(1.0f),
      m_fUpZ(0.0f),
      m_bDirty(false) {
    // The identity matrix stays in use until the camera is marked dirty, because locate rebuilds
    // the matrix only then.
    matrix4Identity(&m_lookupMatrix);
}

CCCamera::~CCCamera() = default;

void CCCamera::locate() {
    if (m_bDirty) {
        Vector3 eye;
        Vector3 center;
        Vector3 up;
        vector3Fill(&eye, m_fEyeX, m_fEyeY, m_fEyeZ);
        vector3Fill(&center, m_fCenterX, m_fCenterY, m_fCenterZ);
        vector3Fill(&up, m_fUpX, m_fUpY, m_fUpZ);
        // The matrix is rebuilt only when dirty and then cached; clearing the flag stops later
        // calls from rebuilding the same matrix.
        matrix4LookAt(&m_lookupMatrix, &eye, &center, &up);
        m_bDirty = false;
    }
    // The multiply runs on every call, dirty or not.
    matrixMultiply(&m_lookupMatrix);
}

}  // namespace engine
