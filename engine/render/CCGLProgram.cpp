// Shader programs and their uniform cache.
#include "CCGLProgram.h"

#include "CCGLStateCache.h"
#include "CCMatrixStack.h"
#include "HostRandom.h"
#include "ccMacros.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// An allocation failure inside the uniform table ends the process with status -1.
#define uthash_fatal(msg) std::exit(-1)
#include <uthash.h>

namespace engine {

// These names must match the uniform declarations the shaders see; updateUniforms looks up the
// first eight by these strings.
const char* const kCCUniformPMatrix_s = "CC_PMatrix";
const char* const kCCUniformMVMatrix_s = "CC_MVMatrix";
const char* const kCCUniformMVPMatrix_s = "CC_MVPMatrix";
const char* const kCCUniformTime_s = "CC_Time";
const char* const kCCUniformSinTime_s = "CC_SinTime";
const char* const kCCUniformCosTime_s = "CC_CosTime";
const char* const kCCUniformRandom01_s = "CC_Random01";
const char* const kCCUniformSampler_s = "CC_Texture0";
const char* const kCCUniformAlphaTestValue = "CC_alpha_value";

// Attribute names for addAttribute, which must bind them before link for them to take effect.
const char* const kCCAttributeNameColor = "a_color";
const char* const kCCAttributeNamePosition = "a_position";
const char* const kCCAttributeNameTexCoord = "a_texCoord";

// compileShader prepends this to every shader, after the precision line; CC_Texture0 is not
// declared here, so a shader that samples declares it itself.
const char* const kCCShaderUniformHeader =
    "uniform mat4 CC_PMatrix;\n"
    "uniform mat4 CC_MVMatrix;\n"
    "uniform mat4 CC_MVPMatrix;\n"
    "uniform vec4 CC_Time;\n"
    "uniform vec4 CC_SinTime;\n"
    "uniform vec4 CC_CosTime;\n"
    "uniform vec4 CC_Random01;\n"
    "//CC INCLUDES END\n\n";

namespace detail {

// The last bytes sent to one uniform location.
struct UniformCacheEntry {
    // The key for HASH_FIND_INT; the entry and its value come from calloc and malloc and are freed
    // with free.
    GLint location;
    void* value;  // owned: a heap copy of the bytes
    UT_hash_handle hh;
};

namespace {
// When this is null, every time uniform is zero.
ShaderTimeSource g_timeSource = nullptr;
}  // namespace

void setShaderTimeSource(ShaderTimeSource source) {
    g_timeSource = source;
}

}  // namespace detail

namespace {

// The info log of a shader or program, for the message that ends the process.
std::string infoLog(GLuint object, bool isProgram) {
    // GL's log length counts the terminating null.
    GLint length = 0;
    if (isProgram) {
        CC_GL(glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length));
    } else {
        CC_GL(glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length));
    }
    if (length <= 0) return "(no log)";
    std::string log(static_cast<size_t>(length), '\0');
    if (isProgram) {
        CC_GL(glGetProgramInfoLog(object, length, nullptr, &log[0]));
    } else {
        CC_GL(glGetShaderInfoLog(object, length, nullptr, &log[0]));
    }
    // Trims at the first null, dropping the terminator GL wrote into the string's buffer.
    log.resize(std::strlen(log.c_str()));
    return log;
}

// The sources are the engine's own constant text, so a program that does not build means a broken
// GL: the process cannot draw and ends, saying why on the log and on standard error.
[[noreturn]] void endProcess(const std::string& message) {
    CCLog("%s", message.c_str());
    std::fprintf(stderr, "%s\n", message.c_str());
    std::abort();
}

}  // namespace

CCGLProgram::CCGLProgram()
    : m_uProgram(0), m_uVertShader(0), m_uFragShader(0), m_pHashForUniforms(nullptr), m_bUsesTime(false) {
    // Locations stay 0 until updateUniforms looks them up after link.
    for (GLint& location : m_uUniforms) location = 0;
}

CCGLProgram::~CCGLProgram() {
    if (m_uProgram) ccGLDeleteProgram(m_uProgram);
    clearUniformCache();
}

void CCGLProgram::clearUniformCache() {
    detail::UniformCacheEntry* entry = nullptr;
    detail::UniformCacheEntry* next = nullptr;
    // Entries were made with calloc and their values with malloc, hence free rather than delete.
    HASH_ITER(hh, m_pHashForUniforms, entry, next) {
        HASH_DEL(m_pHashForUniforms, entry);
        std::free(entry->value);
        std::free(entry);
    }
    m_pHashForUniforms = nullptr;
}

// Calls go in this order: init, addAttribute for each attribute, link, then updateUniforms; a
// shader that fails to compile ends the process, so true is the only result.
bool CCGLProgram::initWithVertexShaderByteArray(const GLchar* vShaderByteArray, const GLchar* fShaderByteArray) {
    m_uProgram = CC_GL(glCreateProgram());
    m_uVertShader = 0;
    m_uFragShader = 0;
    // A null source leaves that shader at 0, and it is not attached.
    if (vShaderByteArray) compileShader(&m_uVertShader, GL_VERTEX_SHADER, vShaderByteArray);
    if (fShaderByteArray) compileShader(&m_uFragShader, GL_FRAGMENT_SHADER, fShaderByteArray);
    if (m_uVertShader) CC_GL(glAttachShader(m_uProgram, m_uVertShader));
    if (m_uFragShader) CC_GL(glAttachShader(m_uProgram, m_uFragShader));
    // Cached values belong to the previous program's locations, so they are dropped.
    clearUniformCache();
    return true;
}

bool CCGLProgram::compileShader(GLuint* shader, GLenum type, const GLchar* source) {
    if (!source) return false;
    // GL joins the three strings in order: the precision line (high for vertex, medium for
    // fragment), the uniform header, then the source; null lengths mean each is null-terminated.
    const GLchar* sources[] = {
        type == GL_VERTEX_SHADER ? "precision highp float;\n" : "precision mediump float;\n",
        kCCShaderUniformHeader,
        source,
    };
    *shader = CC_GL(glCreateShader(type));
    CC_GL(glShaderSource(*shader, 3, sources, nullptr));
    CC_GL(glCompileShader(*shader));
    GLint status = GL_FALSE;
    CC_GL(glGetShaderiv(*shader, GL_COMPILE_STATUS, &status));
    if (!status) {
        endProcess(std::string("CCGLProgram::compileShader: the ") +
                   (type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                   " shader does not compile: " + infoLog(*shader, false) + "\n" + source);
    }
    return true;
}

void CCGLProgram::addAttribute(const char* attributeName, GLuint index) {
    CC_GL(glBindAttribLocation(m_uProgram, index, attributeName));
}

bool CCGLProgram::link() {
    CC_GL(glLinkProgram(m_uProgram));
    // GL keeps attached shaders until the program is deleted, so deleting them here only drops the
    // engine's handles, which are then zeroed.
    if (m_uVertShader) CC_GL(glDeleteShader(m_uVertShader));
    if (m_uFragShader) CC_GL(glDeleteShader(m_uFragShader));
    m_uVertShader = 0;
    m_uFragShader = 0;
    GLint status = GL_FALSE;
    CC_GL(glGetProgramiv(m_uProgram, GL_LINK_STATUS, &status));
    if (!status) {
        endProcess("CCGLProgram::link: program " + std::to_string(m_uProgram) +
                   " does not link: " + infoLog(m_uProgram, true));
    }
    return true;
}

void CCGLProgram::updateUniforms() {
    const char* const names[kCCUniform_MAX] = {kCCUniformPMatrix_s,  kCCUniformMVMatrix_s, kCCUniformMVPMatrix_s,
                                               kCCUniformTime_s,     kCCUniformSinTime_s,  kCCUniformCosTime_s,
                                               kCCUniformRandom01_s, kCCUniformSampler_s};
    // Absent uniforms get -1, which the setters skip.
    for (int i = 0; i < kCCUniform_MAX; ++i) m_uUniforms[i] = CC_GL(glGetUniformLocation(m_uProgram, names[i]));
    // setUniformsForBuiltins computes time values only when the program declares one of the three
    // time uniforms.
    m_bUsesTime = m_uUniforms[kCCUniformTime] != -1 || m_uUniforms[kCCUniformSinTime] != -1 ||
                  m_uUniforms[kCCUniformCosTime] != -1;
    // The sampler uniform applies to the program in use, so use comes first; the sampler is
    // pointed at texture unit 0.
    use();
    setUniformLocationWith1i(m_uUniforms[kCCUniformSampler], 0);
}

void CCGLProgram::use() {
    ccGLUseProgram(m_uProgram);
}

bool CCGLProgram::updateUniformLocation(GLint location, const GLvoid* data, unsigned int bytes) {
    // False means there is nothing to send: either a negative location, or bytes equal to those
    // last sent.
    if (location < 0) return false;
    detail::UniformCacheEntry* entry = nullptr;
    HASH_FIND_INT(m_pHashForUniforms, &location, entry);
    if (entry) {
        // The comparison is of bytes, not values: 0.0f and -0.0f differ and are sent again.
        if (std::memcmp(entry->value, data, bytes) == 0) return false;
        std::memcpy(entry->value, data, bytes);
        return true;
    }
    // This is the first value at this location: it is stored as a heap copy, and true is returned
    // so the caller sends it.
    entry = static_cast<detail::UniformCacheEntry*>(std::calloc(1, sizeof(detail::UniformCacheEntry)));
    void* copy = std::malloc(bytes);
    // Running out of memory ends the process with status -1, as uthash_fatal does.
    if (!entry || !copy) std::exit(-1);
    std::memcpy(copy, data, bytes);
    entry->location = location;
    entry->value = copy;
    HASH_ADD_INT(m_pHashForUniforms, location, entry);
    return true;
}

void CCGLProgram::setUniformLocationWith1i(GLint location, GLint i1) {
    // Each setter calls GL only when updateUniformLocation reports a change, so repeated identical
    // values cost no GL call.
    if (updateUniformLocation(location, &i1, sizeof i1)) CC_GL(glUniform1i(location, i1));
}

void CCGLProgram::setUniformLocationWith1f(GLint location, GLfloat f1) {
    if (updateUniformLocation(location, &f1, sizeof f1)) CC_GL(glUniform1f(location, f1));
}

void CCGLProgram::setUniformLocationWith4f(GLint location, GLfloat f1, GLfloat f2, GLfloat f3, GLfloat f4) {
    const GLfloat floats[4] = {f1, f2, f3, f4};
    if (updateUniformLocation(location, floats, sizeof floats)) CC_GL(glUniform4f(location, f1, f2, f3, f4));
}

void CCGLProgram::setUniformLocationWith4fv(GLint location, const GLfloat* floats, unsigned int numberOfArrays) {
    // Sixteen bytes per vec4: one array is 16 bytes, three are 48.
    if (updateUniformLocation(location, floats, sizeof(GLfloat) * 4 * numberOfArrays)) {
        CC_GL(glUniform4fv(location, static_cast<GLsizei>(numberOfArrays), floats));
    }
}

void CCGLProgram::setUniformLocationWithMatrix4fv(GLint location, const GLfloat* matrixArray,
                                                  unsigned int numberOfMatrices) {
    // Sixty-four bytes per 4x4 matrix.
    if (updateUniformLocation(location, matrixArray, sizeof(GLfloat) * 16 * numberOfMatrices)) {
        CC_GL(glUniformMatrix4fv(location, static_cast<GLsizei>(numberOfMatrices), GL_FALSE, matrixArray));
    }
}

void CCGLProgram::setUniformsForBuiltins() {
    Matrix4 projection;
    Matrix4 modelview;
    Matrix4 product;
    matrixGet(GL_PROJECTION, &projection);
    matrixGet(GL_MODELVIEW, &modelview);
    // The MVP matrix is projection times modelview, read from the current matrix stacks.
    matrix4Multiply(&product, &projection, &modelview);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformPMatrix], projection.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVMatrix], modelview.mat, 1);
    setUniformLocationWithMatrix4fv(m_uUniforms[kCCUniformMVPMatrix], product.mat, 1);

    if (m_bUsesTime) {
        // The time comes from the installed source, or is 0 without one.
        const float t = static_cast<float>(detail::g_timeSource ? detail::g_timeSource() : 0.0);
        // For t = 2, CC_Time is (0.2, 2, 4, 8), CC_SinTime is (0.25, 0.5, 1, sin 2) and CC_CosTime
        // is (0.25, 0.5, 1, cos 2).
        setUniformLocationWith4f(m_uUniforms[kCCUniformTime], t / 10.0f, t, t * 2.0f, t * 4.0f);
        setUniformLocationWith4f(m_uUniforms[kCCUniformSinTime], t / 8.0f, t / 4.0f, t / 2.0f, std::sin(t));
        setUniformLocationWith4f(m_uUniforms[kCCUniformCosTime], t / 8.0f, t / 4.0f, t / 2.0f, std::cos(t));
    }
    if (m_uUniforms[kCCUniformRandom01] != -1) {
        // Values in [0, 1) from the engine's replaceable random source; 24 bits each, so that a
        // value never rounds up to 1.
        const auto next = [] { return static_cast<float>(host::random().next() >> 8) * (1.0f / 16777216.0f); };
        const float r0 = next(), r1 = next(), r2 = next(), r3 = next();
        // The values are fresh on every call, so the uniform cache seldom matches and the upload
        // usually happens.
        setUniformLocationWith4f(m_uUniforms[kCCUniformRandom01], r0, r1, r2, r3);
    }
}

}  // namespace engine
