// Labels read from scene files whose pictures no texture, or no memory, can hold, watched from
// outside the process that reads them (LabelSceneProbe.cpp): the picture is refused from the
// text's measure before any of its pixels exist, so such a read costs what a small label's does;
// and where memory is short, the read still ends, with the label refused and a warning.
#include "CCConfiguration.h"
#include "ReaderFixture.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace engine::extension::test {
namespace {

using Type = CCBPropertyType;
using Clock = std::chrono::steady_clock;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

// A read takes a few seconds here, under the sanitizers too; drawing a picture of gigabytes takes
// minutes, so a read still going after this long is killed and reported.
constexpr double kLongestRead = 120.0;
// The address space a read is given where memory is short.
constexpr rlim_t kAddressSpace = rlim_t{1} << 30;

enum class ShortMemory {
    None,
    AddressSpace,    // RLIMIT_AS of 1 GiB, as `ulimit -v 1048576` sets it
    LargeAllocation  // AddressSanitizer's allocator refuses blocks over 1000 MiB
};

// What the probe prints of a label that shows nothing: its texture was refused.
constexpr const char* kNoTexture = "texture 0 x 0 pixels";

struct ProbeRun {
    bool ended = false;  // false: killed, still reading after kLongestRead
    int status = -1;     // exit status, or 128 + the signal that ended it
    long peakResidentMiB = 0;
    std::string output;  // standard output and error
};

std::string describe(const ProbeRun& run) {
    return (run.ended ? "status " + std::to_string(run.status) : std::string("killed, still reading")) + ", peak " +
           std::to_string(run.peakResidentMiB) + " MiB\n--- output:\n" + run.output;
}

// The environment of this process, with the allocator's refusal added to ASAN_OPTIONS when asked;
// made before the fork, so that the child only calls exec.
std::vector<std::string> probeEnvironment(ShortMemory memory) {
    std::vector<std::string> entries;
    std::string asan = "ASAN_OPTIONS=";
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "ASAN_OPTIONS=", 13) == 0) {
            asan = *entry;
        } else {
            entries.emplace_back(*entry);
        }
    }
    if (memory == ShortMemory::LargeAllocation) {
        asan += ":allocator_may_return_null=1:max_allocation_size_mb=1000";
    }
    entries.push_back(asan);
    return entries;
}

ProbeRun runProbe(const std::string& file, const std::string& outputFile, ShortMemory memory) {
    std::vector<std::string> environment = probeEnvironment(memory);
    std::vector<char*> envp;
    for (std::string& entry : environment) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = LABEL_SCENE_PROBE;
    std::string argument = file;
    char* argv[] = {program.data(), argument.data(), nullptr};

    ProbeRun run;
    const pid_t child = ::fork();
    if (child == 0) {
        const int out = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(out, 2);
        if (memory == ShortMemory::AddressSpace) {
            const rlimit limit{kAddressSpace, kAddressSpace};
            if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
        }
        ::execve(argv[0], argv, envp.data());
        ::_exit(127);
    }
    const auto start = Clock::now();
    int status = 0;
    rusage usage{};
    for (;;) {
        if (::wait4(child, &status, WNOHANG, &usage) == child) {
            run.ended = true;
            run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            run.peakResidentMiB = usage.ru_maxrss / 1024;
            break;
        }
        if (std::chrono::duration<double>(Clock::now() - start).count() > kLongestRead) {
            ::kill(child, SIGKILL);
            ::wait4(child, &status, 0, &usage);
            run.peakResidentMiB = usage.ru_maxrss / 1024;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    run.output = engine::test::readTextFile(outputFile).value_or("");
    return run;
}

class LabelSceneFileTest : public ReaderTest {
protected:
    void SetUp() override {
        ReaderTest::SetUp();
        largest_ = CCConfiguration::sharedConfiguration()->getMaxTextureSize();
        ASSERT_GT(largest_, 0);
        scale_ = CCDirector::sharedDirector()->getContentScaleFactor();
        ASSERT_EQ(scale_, 2.f) << "the probe reads at content scale 2";
    }

    // A file whose root is a label of the text at the font size, in a box of the dimensions (zero:
    // as large as the text), all in points.
    std::string labelFile(const std::string& name, const std::string& text, float fontSize, float boxSide = 0.f) {
        SceneFileBuilder file;
        file.noSequences().node("CCLabelTTF").noTimelines().props(3);
        file.prop(Type::Size, "dimensions").f(boxSide).f(boxSide).u(0);
        file.prop(Type::ScaledFloat, "fontSize").f(fontSize).u(0);
        file.prop(Type::Text, "string").s(text);
        file.children(0);
        return writeFile(name + ".ccbi", file.bytes());
    }

    // The font size whose glyphs take the largest texture side, in points: the loaders take it.
    float largestFontSize() const { return static_cast<float>(largest_) / scale_; }

    // Each read under the short memory: a label no texture holds (its font size at the largest
    // side, 8192 points on a driver of 16384 pixels), and one whose box a texture holds but the
    // pixel budget does not (a gigabyte of pixels), are refused with a warning, and the read ends
    // as it should; a small label still reads and draws, so the limit leaves the program room to
    // run. No label within the budget needs a block as large as either short memory refuses.
    void expectRefusedNotEnded(ShortMemory memory) {
        struct Case {
            const char* name;
            std::string file;
            const char* warning;  // part of the warning that refuses the picture; null: it is drawn
        } cases[] = {
            {"small", labelFile("small", "Score", 12), nullptr},
            {"font at the largest side", labelFile("font", "Score", largestFontSize()), "the largest side allowed is"},
            {"box a texture holds", labelFile("box", "Score", 12, static_cast<float>(largest_ - 4) / scale_),
             "more than the 67108864 pixels allowed"},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const ProbeRun run = runProbe(c.file, c.file + ".out", memory);
            ASSERT_TRUE(run.ended && run.status == 0) << describe(run);
            EXPECT_NE(run.output.find("label: font size"), std::string::npos) << describe(run);
            if (c.warning == nullptr) {
                EXPECT_EQ(run.output.find(kNoTexture), std::string::npos) << describe(run);
            } else {
                EXPECT_NE(run.output.find(kNoTexture), std::string::npos) << describe(run);
                EXPECT_NE(run.output.find(c.warning), std::string::npos) << describe(run);
            }
        }
    }

    int largest_ = 0;
    float scale_ = 1.f;
};

// A label of "Score" at 8192 points (16,384 pixels at scale 2: the largest side, which the loader
// takes) would make a picture of 42,800 x 18,840 pixels, 3.2 GB with its coverage beside it. It is
// refused from its measure, so the read's peak memory is that of a label of 12 points.
TEST_F(LabelSceneFileTest, ALabelNoTextureHoldsCostsWhatASmallOneDoes) {
    const std::string small = labelFile("small", "Score", 12);
    const std::string large = labelFile("large", "Score", largestFontSize());
    const std::string lines = labelFile("lines", "Score\nScore\nScore", largestFontSize());
    const ProbeRun smallRun = runProbe(small, small + ".out", ShortMemory::None);
    ASSERT_TRUE(smallRun.ended && smallRun.status == 0) << describe(smallRun);
    RecordProperty("small_peak_MiB", static_cast<int>(smallRun.peakResidentMiB));
    EXPECT_NE(smallRun.output.find("label: font size 12, texture"), std::string::npos) << describe(smallRun);
    EXPECT_EQ(smallRun.output.find(kNoTexture), std::string::npos) << describe(smallRun);
    for (const std::string& file : {large, lines}) {
        SCOPED_TRACE(file);
        const ProbeRun run = runProbe(file, file + ".out", ShortMemory::None);
        ASSERT_TRUE(run.ended && run.status == 0) << describe(run);
        const std::string taken = "label: font size " + std::to_string(static_cast<int>(largestFontSize()));
        EXPECT_NE(run.output.find(taken + ", " + kNoTexture), std::string::npos) << describe(run);
        EXPECT_NE(run.output.find("the largest side allowed is " + std::to_string(largest_)), std::string::npos)
            << describe(run);
        EXPECT_LT(run.peakResidentMiB - smallRun.peakResidentMiB, 100)
            << "a small label's read peaks at " << smallRun.peakResidentMiB << " MiB\n"
            << describe(run);
        RecordProperty(file == large ? "large_peak_MiB" : "lines_peak_MiB", static_cast<int>(run.peakResidentMiB));
    }
}

// Under `ulimit -v` of 1 GiB. AddressSanitizer reserves terabytes of address space, so a sanitized
// program cannot start under it: there the next test makes memory short instead.
TEST_F(LabelSceneFileTest, UnderAnAddressSpaceLimitALabelIsRefusedNotEnded) {
    if (kAddressSanitizer) {
        GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so no sanitized program starts "
                        "under a 1 GiB limit; a build without the sanitizers runs this check";
    }
    expectRefusedNotEnded(ShortMemory::AddressSpace);
}

// Where the allocator refuses blocks of more than 1000 MiB (AddressSanitizer's allocator, told to
// return null as a short memory does): a failed allocation is a refusal, never an end.
TEST_F(LabelSceneFileTest, WhenTheAllocatorRefusesLargeBlocksALabelIsRefusedNotEnded) {
    if (!kAddressSanitizer) {
        GTEST_SKIP() << "only AddressSanitizer's allocator can be told to refuse large blocks; this build has an "
                        "address-space limit instead (the test before)";
    }
    expectRefusedNotEnded(ShortMemory::LargeAllocation);
}

}  // namespace
}  // namespace engine::extension::test
