// fill_trace: where a program's pixels go. Preloaded into any program that draws through
// libGLESv2 (LD_PRELOAD), it writes one line per draw call: the frame (a frame starts at each clear
// of the colour buffer), the draw's place in it, the screen area its triangles cover inside the
// viewport (the pixels the rasteriser shades for it, counting every layer of overdraw), their
// bounding box, whether blending is on and with which factors, the program, the texture with its
// size and filter, and the scissor and stencil tests. Nothing is changed in what the program draws.
//
// Positions are read the way GL reads them: the position attribute (index 0) from the bound
// buffer (its contents kept from glBufferData / glBufferSubData) or from client memory, indices
// likewise, through the program's "CC_MVPMatrix" and the viewport.
//
//   FILL_TRACE=out.tsv LD_PRELOAD=build/.../libfill_trace.so program ...
//   bench/fill_trace/fill_summary.py out.tsv
//
// FILL_TRACE_FRAMES=A-B keeps frames A to B only (the file grows quickly).
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

// When the file cannot be opened this stays null: frames and draws are still counted, but no row
// is written.
FILE* g_out = nullptr;
long g_frame = 0;
long g_firstFrame = 0;
// By default every frame is kept. With FILL_TRACE_FRAMES as "A" only, sscanf fills the first bound
// and the last stays at its default.
long g_lastFrame = 1L << 40;
// This counts every draw, including draws outside the kept frames, so a draw's number does not
// depend on the range chosen.
int g_drawInFrame = 0;
bool g_started = false;

struct Buffer {
    std::vector<unsigned char> bytes;
};
// Shadow copies of each buffer's bytes, keyed by GL name, taken on upload; traceDraw reads
// positions and indices from them.
std::unordered_map<GLuint, Buffer> g_buffers;
struct Texture {
    int width = 0, height = 0;
    GLenum format = 0;
    bool opaque = false;  // every pixel's alpha 255 (or no alpha at all)
};
// Filled by level-0 uploads. A lookup of an unknown name inserts a zeroed entry, so that texture
// reads 0x0, format 0, not opaque.
std::unordered_map<GLuint, Texture> g_textures;

// RTLD_NEXT finds the real GL function in the libraries loaded after this preloaded one.
template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

void start() {
    if (g_started) return;
    g_started = true;
    const char* path = std::getenv("FILL_TRACE");
    g_out = std::fopen(path && *path ? path : "fill_trace.tsv", "w");
    if (const char* frames = std::getenv("FILL_TRACE_FRAMES")) {
        std::sscanf(frames, "%ld-%ld", &g_firstFrame, &g_lastFrame);
    }
    if (g_out) {
        std::fprintf(
            g_out,
            "frame\tdraw\tmode\tvertices\tarea\tx0\ty0\tx1\ty1\tblend\tsrc\tdst\tprogram\ttexture\ttw\tth\tformat\t"
            "filter\tscissor\tstencil\topaque\n");
    }
}

GLint boundBuffer(GLenum target) {
    GLint id = 0;
    glGetIntegerv(target == GL_ARRAY_BUFFER ? GL_ARRAY_BUFFER_BINDING : GL_ELEMENT_ARRAY_BUFFER_BINDING, &id);
    return id;
}

struct Vec2 {
    double x, y;
};

// The part of a convex polygon inside x >= lo (or x <= hi, y >= lo, y <= hi).
std::vector<Vec2> clipAgainst(const std::vector<Vec2>& in, int axis, double bound, bool keepAbove) {
    std::vector<Vec2> out;
    auto inside = [&](const Vec2& p) {
        const double v = axis == 0 ? p.x : p.y;
        return keepAbove ? v >= bound : v <= bound;
    };
    for (size_t i = 0; i < in.size(); ++i) {
        const Vec2& a = in[i];
        const Vec2& b = in[(i + 1) % in.size()];
        const bool ia = inside(a), ib = inside(b);
        if (ia) out.push_back(a);
        if (ia != ib) {
            const double va = axis == 0 ? a.x : a.y, vb = axis == 0 ? b.x : b.y;
            const double t = (bound - va) / (vb - va);
            out.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
        }
    }
    return out;
}

// The triangle is clipped to the viewport rectangle in four passes, and its area is found with the
// shoelace sum. For example, (0,0), (10,0), (0,10) inside the viewport gives 50. A triangle wholly
// outside leaves an empty polygon, area 0 and the box unchanged.
double clippedArea(Vec2 a, Vec2 b, Vec2 c, const GLint* vp, double* box) {
    std::vector<Vec2> poly = {a, b, c};
    poly = clipAgainst(poly, 0, vp[0], true);
    poly = clipAgainst(poly, 0, vp[0] + vp[2], false);
    poly = clipAgainst(poly, 1, vp[1], true);
    poly = clipAgainst(poly, 1, vp[1] + vp[3], false);
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const Vec2& p = poly[i];
        const Vec2& q = poly[(i + 1) % poly.size()];
        area += p.x * q.y - q.x * p.y;
        box[0] = std::min(box[0], p.x);
        box[1] = std::min(box[1], p.y);
        box[2] = std::max(box[2], p.x);
        box[3] = std::max(box[3], p.y);
    }
    return std::fabs(area) / 2;
}

void traceDraw(GLenum mode, GLsizei count, GLenum indexType, const void* indices) {
    start();
    // The count goes up before the frame-range check so that draw numbers match across traces with
    // different ranges.
    ++g_drawInFrame;
    if (!g_out || g_frame < g_firstFrame || g_frame > g_lastFrame) return;
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    // The identity is used when the program has no CC_MVPMatrix, so positions are taken as already
    // in clip space.
    float mvp[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    if (program) {
        const GLint loc = glGetUniformLocation(program, "CC_MVPMatrix");
        if (loc >= 0) glGetUniformfv(program, loc, mvp);
    }
    GLint vp[4];
    glGetIntegerv(GL_VIEWPORT, vp);

    // The position attribute.
    GLint enabled = 0, size = 4, type = GL_FLOAT, stride = 0, buffer = 0;
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
    glGetVertexAttribiv(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
    void* pointer = nullptr;
    glGetVertexAttribPointerv(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    // A stride of 0 means tightly packed; 4 bytes per component matches the GL_FLOAT positions,
    // which are the only type read.
    if (stride == 0) stride = size * 4;
    const unsigned char* base = nullptr;
    // Client memory has no known end. For a buffer, only the bytes after the attribute offset may
    // be read, and an offset past the end leaves 0.
    size_t limit = ~size_t{0};
    if (buffer) {
        auto it = g_buffers.find(static_cast<GLuint>(buffer));
        // A buffer never uploaded through glBufferData has no shadow, so the draw gets no row.
        if (it == g_buffers.end()) return;
        base = it->second.bytes.data() + reinterpret_cast<uintptr_t>(pointer);
        limit =
            it->second.bytes.size() - std::min(it->second.bytes.size(), size_t(reinterpret_cast<uintptr_t>(pointer)));
    } else {
        base = static_cast<const unsigned char*>(pointer);
    }
    const unsigned char* indexBase = static_cast<const unsigned char*>(indices);
    // indexType is 0 on the glDrawArrays path. With an element buffer bound, `indices` is an
    // offset into its shadow; otherwise it points to client memory.
    if (indexType) {
        const GLint elements = boundBuffer(GL_ELEMENT_ARRAY_BUFFER);
        if (elements) {
            auto it = g_buffers.find(static_cast<GLuint>(elements));
            if (it == g_buffers.end()) return;
            indexBase = it->second.bytes.data() + reinterpret_cast<uintptr_t>(indices);
        }
    }
    // An unread position, such as a wrong type or one beyond the limit, stays (0,0,0,1). The
    // matrix is column-major (mvp[r + 4c]). After the divide, with w = 0 taken as 1, NDC −1..1
    // maps across the viewport: with viewport {0,0,640,960}, NDC (0,0) lands at (320,480).
    auto vertex = [&](GLsizei i) -> Vec2 {
        GLuint index = static_cast<GLuint>(i);
        if (indexType == GL_UNSIGNED_SHORT) index = reinterpret_cast<const GLushort*>(indexBase)[i];
        if (indexType == GL_UNSIGNED_BYTE) index = indexBase[i];
        float p[4] = {0, 0, 0, 1};
        if (enabled && base && size_t(index) * stride + size * 4 <= limit && type == GL_FLOAT) {
            std::memcpy(p, base + size_t(index) * stride, size_t(size) * 4);
        }
        double clip[4];
        for (int r = 0; r < 4; ++r) {
            clip[r] = mvp[r] * p[0] + mvp[4 + r] * p[1] + mvp[8 + r] * p[2] + mvp[12 + r] * p[3];
        }
        const double w = clip[3] != 0 ? clip[3] : 1;
        return {vp[0] + (clip[0] / w + 1) * 0.5 * vp[2], vp[1] + (clip[1] / w + 1) * 0.5 * vp[3]};
    };
    double area = 0;
    double box[4] = {1e9, 1e9, -1e9, -1e9};
    // Triangles take each group of three, while strips and fans make count − 2 triangles: 5
    // vertices give 3. Any other mode, such as lines or points, reports area 0.
    if (mode == GL_TRIANGLES) {
        for (GLsizei i = 0; i + 2 < count; i += 3)
            area += clippedArea(vertex(i), vertex(i + 1), vertex(i + 2), vp, box);
    } else if (mode == GL_TRIANGLE_STRIP) {
        for (GLsizei i = 0; i + 2 < count; ++i) area += clippedArea(vertex(i), vertex(i + 1), vertex(i + 2), vp, box);
    } else if (mode == GL_TRIANGLE_FAN) {
        const Vec2 first = vertex(0);
        for (GLsizei i = 1; i + 1 < count; ++i) area += clippedArea(first, vertex(i), vertex(i + 1), vp, box);
    }
    // When no triangle reached the viewport, the box still holds its sentinels and is written as
    // zeros.
    if (box[0] > box[2]) box[0] = box[1] = box[2] = box[3] = 0;

    const GLboolean blend = glIsEnabled(GL_BLEND);
    GLint src = 0, dst = 0, texture = 0, filter = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &src);
    glGetIntegerv(GL_BLEND_DST_RGB, &dst);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    if (texture) glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &filter);
    // operator[] inserts an empty entry for a texture that was never uploaded, including name 0.
    const Texture& t = g_textures[static_cast<GLuint>(texture)];
    std::fprintf(g_out,
                 "%ld\t%d\t%u\t%d\t%.0f\t%.0f\t%.0f\t%.0f\t%.0f\t%d\t%#x\t%#x\t%d\t%d\t%d\t%d\t%#x\t%s\t%d\t%d\t%d\n",
                 g_frame, g_drawInFrame, mode, count, area, box[0], box[1], box[2], box[3], blend ? 1 : 0, src, dst,
                 program, texture, t.width, t.height, t.format, filter == GL_NEAREST ? "nearest" : "linear",
                 glIsEnabled(GL_SCISSOR_TEST) ? 1 : 0, glIsEnabled(GL_STENCIL_TEST) ? 1 : 0, t.opaque ? 1 : 0);
}

// `whole` resizes the shadow to `size` zeroed bytes, so glBufferData with null data still reserves
// room. A sub-upload is copied only if it fits the shadow. With no buffer bound, nothing is kept.
void keep(GLenum target, GLintptr offset, GLsizeiptr size, const void* data, bool whole) {
    const GLint id = boundBuffer(target);
    if (!id) return;
    Buffer& b = g_buffers[static_cast<GLuint>(id)];
    if (whole) b.bytes.assign(static_cast<size_t>(size), 0);
    if (data && offset + size <= static_cast<GLintptr>(b.bytes.size())) {
        std::memcpy(b.bytes.data() + offset, data, static_cast<size_t>(size));
    }
}

}  // namespace

extern "C" {

// The frame is advanced before the row is written, so the first colour clear starts frame 1 and
// earlier draws belong to frame 0.
void glClear(GLbitfield mask) {
    static auto real = next<void (*)(GLbitfield)>("glClear");
    start();
    if (mask & GL_COLOR_BUFFER_BIT) {
        ++g_frame;
        g_drawInFrame = 0;
        if (g_out && g_frame >= g_firstFrame && g_frame <= g_lastFrame) {
            GLint vp[4];
            glGetIntegerv(GL_VIEWPORT, vp);
            // The clear as a draw of its own: it writes every pixel of the viewport (or the scissor box).
            std::fprintf(g_out, "%ld\t0\tclear\t0\t%d\t%d\t%d\t%d\t%d\t0\t0\t0\t0\t0\t0\t0\t0\t-\t%d\t0\t1\n", g_frame,
                         vp[2] * vp[3], vp[0], vp[1], vp[0] + vp[2], vp[1] + vp[3],
                         glIsEnabled(GL_SCISSOR_TEST) ? 1 : 0);
        }
    }
    real(mask);
}

void glDrawArrays(GLenum mode, GLint first, GLsizei count) {
    static auto real = next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    // traceDraw reads vertices from index 0, so only draws whose first vertex is 0 get a row or
    // advance the draw count.
    if (first == 0) traceDraw(mode, count, 0, nullptr);
    real(mode, first, count);
}

void glDrawElements(GLenum mode, GLsizei count, GLenum type, const void* indices) {
    static auto real = next<void (*)(GLenum, GLsizei, GLenum, const void*)>("glDrawElements");
    traceDraw(mode, count, type, indices);
    real(mode, count, type, indices);
}

void glBufferData(GLenum target, GLsizeiptr size, const void* data, GLenum usage) {
    static auto real = next<void (*)(GLenum, GLsizeiptr, const void*, GLenum)>("glBufferData");
    // The copy is taken before the real call while the same buffer is still bound to `target`.
    keep(target, 0, size, data, true);
    real(target, size, data, usage);
}

void glBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data) {
    static auto real = next<void (*)(GLenum, GLintptr, GLsizeiptr, const void*)>("glBufferSubData");
    keep(target, offset, size, data, false);
    real(target, offset, size, data);
}

void glTexImage2D(GLenum target, GLint level, GLint internalformat, GLsizei width, GLsizei height, GLint border,
                  GLenum format, GLenum type, const void* pixels) {
    static auto real =
        next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>("glTexImage2D");
    // RGB and LUMINANCE have no alpha and count as opaque. RGBA bytes are scanned until the first
    // alpha below 255: a 2x2 image with alphas 255, 255, 128, 255 stops at the third pixel as not
    // opaque. Other formats, other RGBA types and null pixels count as not opaque.
    if (level == 0) {
        GLint id = 0;
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &id);
        Texture& t = g_textures[static_cast<GLuint>(id)];
        t.width = width;
        t.height = height;
        t.format = format;
        t.opaque = format == GL_RGB || format == GL_LUMINANCE;
        if (format == GL_RGBA && type == GL_UNSIGNED_BYTE && pixels) {
            const unsigned char* p = static_cast<const unsigned char*>(pixels);
            t.opaque = true;
            for (long i = 0; i < long(width) * height && t.opaque; ++i) t.opaque = p[i * 4 + 3] == 255;
        }
    }
    real(target, level, internalformat, width, height, border, format, type, pixels);
}

}  // extern "C"
