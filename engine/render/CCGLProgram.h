// One OpenGL ES 2.0 program: compiles a vertex and a fragment source behind the engine's built-in
// uniform header, binds the fixed attribute locations, links, finds the built-in uniforms, and
// uploads uniforms through a cache that skips values a location already holds.
#pragma once

#include "CCGL.h"
#include "CCObject.h"

namespace engine {

// Fixed attribute locations of every program.
enum {
    kCCVertexAttrib_Position = 0,
    kCCVertexAttrib_Color = 1,
    kCCVertexAttrib_TexCoords = 2,
};

// Indices of the built-in uniform locations a program keeps.
enum {
    kCCUniformPMatrix,
    kCCUniformMVMatrix,
    kCCUniformMVPMatrix,
    kCCUniformTime,
    kCCUniformSinTime,
    kCCUniformCosTime,
    kCCUniformRandom01,
    kCCUniformSampler,
    kCCUniform_MAX,
};

extern const char* const kCCUniformPMatrix_s;       // "CC_PMatrix"
extern const char* const kCCUniformMVMatrix_s;      // "CC_MVMatrix"
extern const char* const kCCUniformMVPMatrix_s;     // "CC_MVPMatrix"
extern const char* const kCCUniformTime_s;          // "CC_Time"
extern const char* const kCCUniformSinTime_s;       // "CC_SinTime"
extern const char* const kCCUniformCosTime_s;       // "CC_CosTime"
extern const char* const kCCUniformRandom01_s;      // "CC_Random01"
extern const char* const kCCUniformSampler_s;       // "CC_Texture0"
extern const char* const kCCUniformAlphaTestValue;  // "CC_alpha_value"

extern const char* const kCCAttributeNameColor;     // "a_color"
extern const char* const kCCAttributeNamePosition;  // "a_position"
extern const char* const kCCAttributeNameTexCoord;  // "a_texCoord"

// The text every shader source is compiled behind, after its precision line.
extern const char* const kCCShaderUniformHeader;

namespace detail {
struct UniformCacheEntry;

// Seconds of frame time for the time uniforms: the director's frame count times its animation
// interval. The director installs its source; without one the time is 0.
using ShaderTimeSource = double (*)();
void setShaderTimeSource(ShaderTimeSource source);
}  // namespace detail

class CCGLProgram : public CCObject {
public:
    CCGLProgram();
    ~CCGLProgram() override;

    // Creates the GL program and compiles and attaches each source given (a null source makes no
    // shader of that kind). A source that does not compile ends the process.
    bool initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray);
    void addAttribute(const char* attributeName, GLuint index);
    // Links and deletes the shader objects. A program that does not link ends the process, as a
    // shader that does not compile does: the sources are the engine's own constant text.
    bool link();
    // Looks up the built-in uniforms and points CC_Texture0 at texture unit 0.
    void updateUniforms();
    void use();

    // True when the bytes differ from those last sent to the location (and are now remembered):
    // the caller must then send them to GL. A negative location is never sent.
    bool updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes);
    void setUniformLocationWith1i(GLint location, GLint i1);
    void setUniformLocationWith1f(GLint location, GLfloat f1);
    void setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4);
    void setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays);
    void setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray, unsigned int numberOfMatrices);
    // Projection, model-view and their product from the matrix stacks, then time and random
    // values for the programs that use them. Called by every draw after use.
    void setUniformsForBuiltins();

    GLuint getProgram() const { return m_uProgram; }
    // The location of one of the built-in uniforms (kCCUniformPMatrix ... kCCUniformSampler).
    GLint getUniformLocation(int uniform) const { return m_uUniforms[uniform]; }

    // Compiles source of the given type behind the precision line and the uniform header into
    // *shader. False for a null source; a failed compile ends the process.
    bool compileShader(GLuint* shader, GLenum type, const GLchar* source);

private:
    void clearUniformCache();

    GLuint m_uProgram;
    GLuint m_uVertShader;
    GLuint m_uFragShader;
    GLint m_uUniforms[kCCUniform_MAX];
    detail::UniformCacheEntry* m_pHashForUniforms;  // owned: uthash table keyed by location
    bool m_bUsesTime;
};

}  // namespace engine
