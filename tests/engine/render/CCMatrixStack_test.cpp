// The process-wide matrix stacks: lazy set-up, growth without losing matrices, stack selection,
// and the guards on popping.
#include "CCMatrixStack.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using engine::Matrix4;

namespace {

// Every test starts and ends with matrixFreeAll, so the process-wide stacks are rebuilt lazily and
// nothing carries over between tests.
class MatrixStackTest : public ::testing::Test {
protected:
    void SetUp() override { engine::matrixFreeAll(); }
    void TearDown() override { engine::matrixFreeAll(); }

    // Reads the top of the named stack without changing which stack is current.
    static Matrix4 top(unsigned int mode) {
        Matrix4 m;
        engine::matrixGet(mode, &m);
        return m;
    }
    static bool isIdentity(const Matrix4& m) {
        Matrix4 identity;
        engine::matrix4Identity(&identity);
        return std::memcmp(m.mat, identity.mat, sizeof m.mat) == 0;
    }
};

}  // namespace

TEST_F(MatrixStackTest, StacksStartWithOneIdentityEach) {
    EXPECT_TRUE(isIdentity(top(GL_MODELVIEW)));
    EXPECT_TRUE(isIdentity(top(GL_PROJECTION)));
    EXPECT_TRUE(isIdentity(top(GL_TEXTURE)));
    // Model-view is current: a translation lands there.
    engine::matrixTranslate(1.f, 2.f, 3.f);
    // Element 13 holds the y translation, so the stacks built on first use have model-view
    // current.
    EXPECT_EQ(top(GL_MODELVIEW).mat[13], 2.f);
    EXPECT_TRUE(isIdentity(top(GL_PROJECTION)));
}

TEST_F(MatrixStackTest, ModeSelectsAStackAndGetReadsAnyStack) {
    engine::matrixMode(GL_PROJECTION);
    engine::matrixTranslate(5.f, 0.f, 0.f);
    // The unknown mode is ignored, so the next translation adds to projection: 5 + 1 = 6 in
    // element 12.
    engine::matrixMode(0x1234);  // ignored: projection stays current
    engine::matrixTranslate(1.f, 0.f, 0.f);
    engine::matrixMode(GL_MODELVIEW);
    EXPECT_EQ(top(GL_PROJECTION).mat[12], 6.f);
    EXPECT_TRUE(isIdentity(top(GL_MODELVIEW)));
    Matrix4 untouched = top(GL_TEXTURE);
    // An unknown mode leaves the output as it was, here the texture stack's identity.
    engine::matrixGet(0x1234, &untouched);
    EXPECT_TRUE(isIdentity(untouched));
}

TEST_F(MatrixStackTest, MultiplyAppliesTheNewMatrixFirst) {
    Matrix4 scale;
    engine::matrix4Identity(&scale);
    scale.mat[0] = 2.f;
    engine::matrixTranslate(10.f, 0.f, 0.f);
    // Scale first keeps element 12 at 10; the reverse order would scale the translation to 20.
    engine::matrixMultiply(&scale);  // top = translation x scale: scale first, then translate
    EXPECT_EQ(top(GL_MODELVIEW).mat[0], 2.f);
    EXPECT_EQ(top(GL_MODELVIEW).mat[12], 10.f);
    engine::matrixLoadIdentity();
    EXPECT_TRUE(isIdentity(top(GL_MODELVIEW)));
}

TEST_F(MatrixStackTest, PushingTheThirtiethMatrixGrowsTheStackAndKeepsEveryMatrix) {
    engine::MatrixStack stack;
    // A stack outside the global set, initialised with no items and room for 30.
    engine::matrixStackInitialize(&stack);
    EXPECT_EQ(stack.capacity, 30);
    for (int i = 0; i < 29; ++i) {
        Matrix4 m;
        engine::matrix4Translation(&m, static_cast<float>(i), 0.f, 0.f);
        engine::matrixStackPush(&stack, &m);
    }
    EXPECT_EQ(stack.capacity, 30);
    Matrix4 last;
    engine::matrix4Translation(&last, 29.f, 0.f, 0.f);
    engine::matrixStackPush(&stack, &last);
    EXPECT_EQ(stack.itemCount, 30);
    // The push that fills the 30th slot grows the array by 50, and top is re-pointed into the new
    // storage.
    EXPECT_EQ(stack.capacity, 80);
    EXPECT_EQ(stack.top, &stack.stack[29]);
    for (int i = 0; i < 30; ++i) EXPECT_EQ(stack.stack[i].mat[12], static_cast<float>(i));
    // Pops down to the first matrix, checking that matrices moved during growth are intact.
    for (int i = 29; i > 0; --i) {
        engine::matrixStackPop(&stack);
        EXPECT_EQ(stack.top->mat[12], static_cast<float>(i - 1));
    }
    engine::matrixStackRelease(&stack);
    EXPECT_EQ(stack.capacity, 0);
    EXPECT_EQ(stack.top, nullptr);
}

TEST_F(MatrixStackTest, PushAndPopThroughGrowthOnTheCurrentStack) {
    for (int i = 1; i <= 100; ++i) {
        // Each push copies the top, so the translations add up to x = i on the current stack.
        engine::matrixPush();
        engine::matrixTranslate(1.f, 0.f, 0.f);
        ASSERT_EQ(top(GL_MODELVIEW).mat[12], static_cast<float>(i));
    }
    for (int i = 99; i >= 0; --i) {
        engine::matrixPop();
        ASSERT_EQ(top(GL_MODELVIEW).mat[12], static_cast<float>(i));
    }
}

TEST_F(MatrixStackTest, PopBelowTheFirstMatrixIsRefused) {
    engine::test::LogCapture log;
    // Popping before any stack exists only logs; the translation after it builds the stacks.
    engine::matrixPop();  // before the stacks exist
    EXPECT_TRUE(log.contains("nothing to pop")) << log.joined();
    engine::matrixTranslate(3.f, 0.f, 0.f);
    log.clear();
    // With only the base matrix left, the pop is refused with a log line and the translation of 3
    // stays.
    engine::matrixPop();
    EXPECT_TRUE(log.contains("would remove the first matrix")) << log.joined();
    EXPECT_EQ(top(GL_MODELVIEW).mat[12], 3.f);
}

TEST_F(MatrixStackTest, FreeAllRebuildsFreshStacksOnNextUse) {
    engine::matrixMode(GL_PROJECTION);
    engine::matrixTranslate(1.f, 1.f, 1.f);
    engine::matrixPush();
    // Drops every stack, the pushed projection copy included, and the selected mode; the next call
    // rebuilds them with model-view current.
    engine::matrixFreeAll();
    EXPECT_TRUE(isIdentity(top(GL_PROJECTION)));
    // Model-view is current again after the rebuild.
    engine::matrixTranslate(2.f, 0.f, 0.f);
    EXPECT_EQ(top(GL_MODELVIEW).mat[12], 2.f);
    EXPECT_TRUE(isIdentity(top(GL_PROJECTION)));
}
