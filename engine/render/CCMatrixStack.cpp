// The matrix stacks. Every node visit pushes, transforms and pops the model-view stack, so a push
// copies into spare room and allocates only when the stack grows.
#include "CCMatrixStack.h"

#include "ccMacros.h"

#include <cstring>

namespace engine {
namespace {

constexpr int kInitialCapacity = 30;
constexpr int kGrowth = 50;

MatrixStack g_modelview;
MatrixStack g_projection;
MatrixStack g_texture;
// Set by matrixLazyInitialize and matrixMode; it is null only before the first build and after
// matrixFreeAll.
MatrixStack* g_current = nullptr;  // weak: one of the three above
bool g_initialized = false;

// Null for any other value, which matrixMode and matrixGet take as doing nothing.
MatrixStack* stackNamed(unsigned int mode) {
    switch (mode) {
        case GL_MODELVIEW:
            return &g_modelview;
        case GL_PROJECTION:
            return &g_projection;
        case GL_TEXTURE:
            return &g_texture;
        default:
            return nullptr;
    }
}

}  // namespace

void matrixStackInitialize(MatrixStack* stack) {
    stack->stack = new Matrix4[kInitialCapacity];
    stack->capacity = kInitialCapacity;
    stack->itemCount = 0;
    stack->top = nullptr;
}

// The matrix is written before the capacity check, which works only because the previous push left
// a free place. The 30th push into 30 places fills the array, so it grows to 80, and top is
// pointed into the new array because the old one is freed.
void matrixStackPush(MatrixStack* stack, const Matrix4* m) {
    stack->top = &stack->stack[stack->itemCount];
    matrix4Assign(stack->top, m);
    stack->itemCount++;
    if (stack->itemCount >= stack->capacity) {
        auto* grown = new Matrix4[stack->capacity + kGrowth];
        std::memcpy(grown, stack->stack, sizeof(Matrix4) * static_cast<size_t>(stack->capacity));
        delete[] stack->stack;
        stack->stack = grown;
        stack->capacity += kGrowth;
        stack->top = &stack->stack[stack->itemCount - 1];
    }
}

void matrixStackPop(MatrixStack* stack) {
    CC_FAIL_IF_VOID(stack->itemCount <= 0, "the matrix stack is empty; nothing to pop");
    stack->itemCount--;
    // An emptied stack leaves top null; matrixPop never gets this far, because it keeps each base
    // matrix.
    stack->top = stack->itemCount > 0 ? &stack->stack[stack->itemCount - 1] : nullptr;
}

void matrixStackRelease(MatrixStack* stack) {
    delete[] stack->stack;
    stack->stack = nullptr;
    stack->top = nullptr;
    stack->capacity = 0;
    stack->itemCount = 0;
}

// Each stack starts with one identity matrix as its base; matrixPop never removes it, so top is
// never null for the calls below.
void matrixLazyInitialize() {
    if (g_initialized) return;
    Matrix4 identity;
    matrix4Identity(&identity);
    matrixStackInitialize(&g_modelview);
    matrixStackInitialize(&g_projection);
    matrixStackInitialize(&g_texture);
    g_current = &g_modelview;
    g_initialized = true;
    matrixStackPush(&g_modelview, &identity);
    matrixStackPush(&g_projection, &identity);
    matrixStackPush(&g_texture, &identity);
}

void matrixMode(unsigned int mode) {
    matrixLazyInitialize();
    if (MatrixStack* stack = stackNamed(mode)) g_current = stack;
}

void matrixPush() {
    matrixLazyInitialize();
    // The top lives inside the array that a growing push replaces: push a copy.
    const Matrix4 top = *g_current->top;
    matrixStackPush(g_current, &top);
}

void matrixPop() {
    CC_FAIL_IF_VOID(!g_initialized, "no matrix was pushed yet; nothing to pop");
    CC_FAIL_IF_VOID(g_current->itemCount <= 1,
                    "a pop would remove the first matrix of the stack; each matrixPop needs a matrixPush before it");
    matrixStackPop(g_current);
}

void matrixLoadIdentity() {
    matrixLazyInitialize();
    matrix4Identity(g_current->top);
}

// Post-multiplied: m acts on vertices before whatever the top already held. out and a are both
// top, which matrix4Multiply allows.
void matrixMultiply(const Matrix4* m) {
    matrixLazyInitialize();
    matrix4Multiply(g_current->top, g_current->top, m);
}

void matrixTranslate(float x, float y, float z) {
    // Before any other matrix call there is no top to translate: build the stacks first.
    matrixLazyInitialize();
    Matrix4 translation;
    matrix4Translation(&translation, x, y, z);
    matrix4Multiply(g_current->top, g_current->top, &translation);
}

void matrixGet(unsigned int mode, Matrix4* out) {
    matrixLazyInitialize();
    if (const MatrixStack* stack = stackNamed(mode)) matrix4Assign(out, stack->top);
}

// Clearing the flag makes the next matrix call rebuild all three stacks from scratch; a pop before
// then is refused.
void matrixFreeAll() {
    g_initialized = false;
    g_current = nullptr;
    matrixStackRelease(&g_modelview);
    matrixStackRelease(&g_projection);
    matrixStackRelease(&g_texture);
}

}  // namespace engine
