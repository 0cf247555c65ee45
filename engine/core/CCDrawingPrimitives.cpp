// The drawing primitives' shared program and the fan they draw.
#include "CCDrawingPrimitives.h"

#include "CCGLProgram.h"
#include "CCGLStateCache.h"
#include "CCShaderCache.h"
#include "ccDrawCallCount.h"

namespace engine {
namespace {

// Set only once the program was found and retained. A failed fetch leaves it false, so the next
// primitive tries again.
bool s_initialized = false;
CCGLProgram* s_shader = nullptr;  // retained while initialized
// The locations are looked up once per initialization and stay unchanged until ccDrawInit runs
// again after ccDrawFree.
GLint s_colorLocation = -1;
GLint s_pointSizeLocation = -1;

}  // namespace

void ccDrawInit() {
    if (s_initialized) return;
    s_shader = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_Position_uColor);
    if (s_shader == nullptr) return;
    s_shader->retain();
    s_colorLocation = CC_GL(glGetUniformLocation(s_shader->getProgram(), "u_color"));
    s_pointSizeLocation = CC_GL(glGetUniformLocation(s_shader->getProgram(), "u_pointSize"));
    s_initialized = true;
}

void ccDrawFree() {
    if (s_shader != nullptr) {
        s_shader->release();
        s_shader = nullptr;
    }
    s_initialized = false;
}

void ccDrawSolidPoly(const CCPoint* points, unsigned int count, ccColor4F color) {
    ccDrawInit();
    // Nothing is drawn when the program could not be fetched, when points is null, or when there
    // are no points.
    if (s_shader == nullptr || points == nullptr || count == 0) return;
    s_shader->use();
    s_shader->setUniformsForBuiltins();
    const GLfloat rgba[4] = {color.r, color.g, color.b, color.a};
    s_shader->setUniformLocationWith4fv(s_colorLocation, rgba, 1);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_Position);
    static_assert(sizeof(CCPoint) == 2 * sizeof(GLfloat), "points are read by GL as two floats");
    // Stride 0 reads the points as tightly packed float pairs straight from the caller's memory.
    // GL does this only while no buffer is bound to GL_ARRAY_BUFFER.
    CC_GL(glVertexAttribPointer(kCCVertexAttrib_Position, 2, GL_FLOAT, GL_FALSE, 0, points));
    CC_GL(glDrawArrays(GL_TRIANGLE_FAN, 0, static_cast<GLsizei>(count)));
    ++ccDrawCallCount;
}

void ccDrawSolidRect(CCPoint origin, CCPoint destination, ccColor4F color) {
    // The corners run around the rectangle, so the fan makes two triangles. Origin (0, 0) and
    // destination (10, 5) give (0, 0), (10, 0), (10, 5), (0, 5).
    const CCPoint corners[4] = {origin, CCPoint(destination.x, origin.y), destination,
                                CCPoint(origin.x, destination.y)};
    ccDrawSolidPoly(corners, 4, color);
}

}  // namespace engine
