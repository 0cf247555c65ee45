// Every program that makes a GL surface gets the allocator settings under which its first scene
// costs what later ones do, unless it opted out first. Each case runs in a fresh process (the
// settings are decided once a process).
#include "HostAllocator.h"
#include "HostGLSurface.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>

namespace {

using namespace engine::host;

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ALLOCATOR_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(ALLOCATOR_TEST_SANITIZED)
// The sanitizer's own allocator takes no settings: the C library's answer is "refused".
constexpr bool kSettingsTakeEffect = false;
#else
constexpr bool kSettingsTakeEffect = true;
#endif

// Exit codes of the child processes: what the settings came to.
constexpr int kUndecided = 10;
constexpr int kKept = 11;
constexpr int kDefaults = 12;

int outcome() {
    if (!frameAllocatorSettingsSettled()) return kUndecided;
    return applyFrameAllocatorSettings() ? kKept : kDefaults;
}

class HostAllocatorDeathTest : public ::testing::Test {
protected:
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

TEST_F(HostAllocatorDeathTest, MakingAGLSurfaceAppliesTheSettings) {
    EXPECT_EXIT(
        {
            unsetenv("ENGINE_MALLOC_DEFAULTS");
            const int before = outcome();
            auto surface = HostGLSurface::createHeadless(16, 16);
            // Too late once a surface is made: the settings stay.
            leaveAllocatorDefaults();
            std::_Exit(before == kUndecided && surface != nullptr ? outcome() : kUndecided);
        },
        ::testing::ExitedWithCode(kSettingsTakeEffect ? kKept : kDefaults), "");
}

TEST_F(HostAllocatorDeathTest, LargeFreedBlocksStayInTheHeap) {
    if (!kSettingsTakeEffect) GTEST_SKIP() << "the sanitizer's allocator takes no settings";
    EXPECT_EXIT(
        {
            unsetenv("ENGINE_MALLOC_DEFAULTS");
            auto surface = HostGLSurface::createHeadless(16, 16);
            // A block of 4 MiB, the size of a frame's driver data, comes from the heap instead of
            // a mapping of its own (the C library marks a mapped chunk's size word with 2).
            void* block = std::malloc(4 << 20);
            const bool mapped = (reinterpret_cast<const size_t*>(block)[-1] & 2) != 0;
            std::free(block);
            std::_Exit(surface != nullptr && !mapped ? kKept : kDefaults);
        },
        ::testing::ExitedWithCode(kKept), "");
}

TEST_F(HostAllocatorDeathTest, AProgramCanOptOutByCallOrEnvironment) {
    EXPECT_EXIT(
        {
            unsetenv("ENGINE_MALLOC_DEFAULTS");
            leaveAllocatorDefaults();
            auto surface = HostGLSurface::createHeadless(16, 16);
            std::_Exit(surface != nullptr ? outcome() : kUndecided);
        },
        ::testing::ExitedWithCode(kDefaults), "");
    EXPECT_EXIT(
        {
            setenv("ENGINE_MALLOC_DEFAULTS", "1", 1);
            auto surface = HostGLSurface::createHeadless(16, 16);
            std::_Exit(surface != nullptr ? outcome() : kUndecided);
        },
        ::testing::ExitedWithCode(kDefaults), "");
}

}  // namespace
