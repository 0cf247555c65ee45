// OES entry points that the engine uses beyond core OpenGL ES 2.0, loaded once when the first
// context is made current. A null pointer means the extension is not available.
#pragma once

#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>

namespace engine::host {

struct GLExtensions {
    PFNGLGENVERTEXARRAYSOESPROC genVertexArraysOES = nullptr;
    PFNGLBINDVERTEXARRAYOESPROC bindVertexArrayOES = nullptr;
    PFNGLDELETEVERTEXARRAYSOESPROC deleteVertexArraysOES = nullptr;
    PFNGLISVERTEXARRAYOESPROC isVertexArrayOES = nullptr;
    PFNGLMAPBUFFEROESPROC mapBufferOES = nullptr;
    PFNGLUNMAPBUFFEROESPROC unmapBufferOES = nullptr;

    bool hasVertexArrayObjects() const { return genVertexArraysOES && bindVertexArrayOES && deleteVertexArraysOES; }
    bool hasMapBuffer() const { return mapBufferOES && unmapBufferOES; }
};

// The loaded entry points; filled by the host surface when its context first becomes current.
const GLExtensions& glExtensions();

// Loads the entry points through `entryPoint` (the look-up of the library that made the current
// context: EGL's or GLX's) if that has not happened yet.
void loadGLExtensions(void* (*entryPoint)(const char*));

}  // namespace engine::host
