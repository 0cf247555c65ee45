// Every program that makes a GL surface gets the allocator settings under which its first scene
// costs what later ones do, unless it opted out first. Each case runs in a fresh process (the
// settings are decided once a process).
#include "HostAllocator.h"
#include "HostGLSurface.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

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

long pageFaults() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// Six blocks of 1 MiB, the size of the driver's vertex upload buffers, taken and written as a
// frame does, then given back; the exit code is how many pages of them took a fault, at most 250.
[[noreturn]] void exitWithTheFaultsOfSixBlocks() {
    const long before = pageFaults();
    std::vector<void*> blocks;
    for (int i = 0; i < 6; ++i) {
        void* block = std::malloc(1 << 20);
        if (block != nullptr) std::memset(block, 1, 1 << 20);
        blocks.push_back(block);
    }
    const long faults = pageFaults() - before;
    for (void* block : blocks) std::free(block);
    std::_Exit(static_cast<int>(faults < 250 ? faults : 250));
}

TEST_F(HostAllocatorDeathTest, PreparedHeadroomTakesTheFramesBlocksWithoutPageFaults) {
    if (!kSettingsTakeEffect) GTEST_SKIP() << "the sanitizer's allocator takes no settings";
    // Without it the blocks grow the heap into new pages: a fault for about every page of 6 MiB.
    EXPECT_EXIT(
        {
            unsetenv("ENGINE_MALLOC_DEFAULTS");
            auto surface = HostGLSurface::createHeadless(16, 16);
            if (surface == nullptr) std::_Exit(0);
            exitWithTheFaultsOfSixBlocks();
        },
        ::testing::ExitedWithCode(250), "");
    // With 8 MiB made ready first, none of them faults (a few pages of the process's own, at most).
    EXPECT_EXIT(
        {
            unsetenv("ENGINE_MALLOC_DEFAULTS");
            auto surface = HostGLSurface::createHeadless(16, 16);
            if (surface == nullptr || prepareHeapHeadroom(8 << 20) != (8 << 20)) std::_Exit(250);
            exitWithTheFaultsOfSixBlocks();
        },
        [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) < 16; }, "");
}

TEST_F(HostAllocatorDeathTest, NoHeadroomIsPreparedWithoutTheFrameSettings) {
    // The opt-out: large blocks are mapped apart and unmapped on free, so nothing would stay.
    EXPECT_EXIT(
        {
            unsetenv("ENGINE_MALLOC_DEFAULTS");
            leaveAllocatorDefaults();
            auto surface = HostGLSurface::createHeadless(16, 16);
            std::_Exit(surface != nullptr && prepareHeapHeadroom(8 << 20) == 0 ? kDefaults : kKept);
        },
        ::testing::ExitedWithCode(kDefaults), "");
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
