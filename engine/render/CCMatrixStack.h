// The model-view, projection and texture matrix stacks that stand in for the fixed-function
// matrix stack OpenGL ES 2.0 lacks, and the stack record beneath them. Main (GL) thread only.
#pragma once

#include "CCMatrix4.h"

// Names of the three stacks, as the fixed-function GL called them.
#ifndef GL_MODELVIEW
#define GL_MODELVIEW 0x1700
#endif
#ifndef GL_PROJECTION
#define GL_PROJECTION 0x1701
#endif
#ifndef GL_TEXTURE
#define GL_TEXTURE 0x1702
#endif

namespace engine {

// A growable stack of matrices. After every push the item count is below the capacity, so the
// array always has one free place.
struct MatrixStack {
    int capacity = 0;
    int itemCount = 0;
    Matrix4* top = nullptr;    // the most recently pushed matrix, inside stack
    Matrix4* stack = nullptr;  // owned: capacity matrices
};

// Room for 30 matrices, none pushed.
void matrixStackInitialize(MatrixStack* stack);
// Copies m onto the stack; a push that fills it grows it by 50 places.
void matrixStackPush(MatrixStack* stack, const Matrix4* m);
// Drops the top matrix; an empty stack is left as it is (with a log line).
void matrixStackPop(MatrixStack* stack);
// Frees the array.
void matrixStackRelease(MatrixStack* stack);

// The process-wide stacks. They are built, each with one identity matrix, by the first call that
// needs them; model-view is then current.
void matrixLazyInitialize();
// GL_MODELVIEW, GL_PROJECTION or GL_TEXTURE becomes current; another value changes nothing.
void matrixMode(unsigned int mode);
// Pushes a copy of the current top.
void matrixPush();
// Pops the current stack. Its first matrix is never popped: a pop that would remove it is refused
// with a log line, as is a pop before the stacks exist.
void matrixPop();
void matrixLoadIdentity();
// top = top x m.
void matrixMultiply(const Matrix4* m);
// top = top x translation(x, y, z).
void matrixTranslate(float x, float y, float z);
// Copies the top of the named stack (current or not); another mode writes nothing.
void matrixGet(unsigned int mode, Matrix4* out);
// Frees the three stacks; the next call that needs them builds them again.
void matrixFreeAll();

}  // namespace engine
