// The main of checkdigit-batch's process tests: they run once for each kernel path that this
// machine runs, natively, which CHECKDIGIT_KERNEL chooses in the tool they start; and the tests of
// that choice.
#include "line_kernel.h"
#include "run_process.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

namespace {

void choose_kernel_path(const char* name) {
#ifdef _WIN32
    (void)_putenv_s("CHECKDIGIT_KERNEL", name);
#else
    (void)setenv("CHECKDIGIT_KERNEL", name, 1);
#endif
}

// Sets the next path before each round of the tests.
class EveryKernelPath : public testing::Environment {
  public:
    EveryKernelPath() {
        for (const KernelPathEntry& path : kernel_paths) {
            if (path_available(path)) {
                paths_.push_back(&path);
            }
        }
    }

    std::size_t rounds() const {
        return paths_.size();
    }

    void SetUp() override {
        const KernelPathEntry& path = *paths_[next_++ % paths_.size()];
        choose_kernel_path(path.name);
        std::printf("[ kernel   ] CHECKDIGIT_KERNEL=%s\n", path.name);
    }

  private:
    std::vector<const KernelPathEntry*> paths_;
    std::size_t next_ = 0;
};

// The tool's LFs as the platform's standard output shows them.
std::string shown(const std::string& text) {
#ifdef _WIN32
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
#else
    return text;
#endif
}

// Runs the tool with `arguments` and CHECKDIGIT_KERNEL set to `path`.
Outcome run_batch_with_path(const char* path, const std::vector<std::string>& arguments) {
    const char* const round = std::getenv("CHECKDIGIT_KERNEL");
    const std::string restored = round == nullptr ? "" : round;
    choose_kernel_path(path);
    Outcome outcome = run_process(CHECKDIGIT_BATCH_EXECUTABLE, arguments, Stdout::captured);
    choose_kernel_path(restored.c_str());
    return outcome;
}

// Runs the tool on a file of `lines` with CHECKDIGIT_KERNEL set to `path`.
Outcome run_batch_on_path(const char* path, const std::string& lines) {
    // Named for the test, since CTest runs the tests of this program at once.
    const std::string file =
        std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + ".txt";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << lines;
    return run_batch_with_path(path, {file});
}

TEST(KernelPathChoice, EachPathThisMachineRunsAndNoOther) {
    const std::string input = "DE-12*ab\n12\n1 2\n";
    const std::string answers = std::string("9\n4\n?\n");
    for (const KernelPathEntry& path : kernel_paths) {
        const Outcome outcome = run_batch_on_path(path.name, input);
        if (path_available(path)) {
            EXPECT_EQ(outcome.status, 0) << path.name;
            EXPECT_EQ(outcome.err, "") << path.name;
            EXPECT_EQ(outcome.out, shown(answers)) << path.name;
        } else {
            const std::string cannot = path.operations == nullptr ? "this build" : "this processor";
            EXPECT_EQ(outcome.status, 2) << path.name;
            EXPECT_EQ(outcome.out, "") << path.name;
            EXPECT_EQ(outcome.err, shown("checkdigit-batch: CHECKDIGIT_KERNEL: " + cannot +
                                         " cannot run the " + path.name + " path\n"));
        }
    }
    // An empty value is no choice: the fastest path runs.
    EXPECT_EQ(run_batch_on_path("", input).status, 0);
}

TEST(KernelPathChoice, VersionNamesThePathInUse) {
    const std::string version = "checkdigit-batch " CHECKDIGIT_VERSION "\nkernel: ";
    for (const KernelPathEntry& path : kernel_paths) {
        const Outcome outcome = run_batch_with_path(path.name, {"-V"});
        if (path_available(path)) {
            EXPECT_EQ(outcome.out, shown(version + path.name + "\n"));
            EXPECT_EQ(outcome.status, 0) << path.name;
        } else {
            EXPECT_EQ(outcome.out, "") << path.name;
            EXPECT_EQ(outcome.status, 2) << path.name;
        }
    }
    EXPECT_EQ(run_batch_with_path("", {"-V"}).out, shown(version + fastest_path().name + "\n"));
    EXPECT_EQ(run_batch_with_path("sse", {"-V"}).status, 2);
}

TEST(KernelPathChoice, AnUnknownNameIsRefused) {
    for (const char* name : {"AVX2", "sse", "fastest", "avx2 "}) {
        const Outcome outcome = run_batch_on_path(name, "12\n");
        EXPECT_EQ(outcome.status, 2) << name;
        EXPECT_EQ(outcome.out, "") << name;
        EXPECT_EQ(outcome.err, shown("checkdigit-batch: CHECKDIGIT_KERNEL names no kernel path "
                                     "(portable, sse2, avx2, neon, simd128)\n"))
            << name;
    }
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    auto* const every_path = new EveryKernelPath;
    if (GTEST_FLAG_GET(repeat) == 1) {
        GTEST_FLAG_SET(repeat, static_cast<std::int32_t>(every_path->rounds()));
        GTEST_FLAG_SET(recreate_environments_when_repeating, true);
    }
    testing::AddGlobalTestEnvironment(every_path); // which owns it
    return RUN_ALL_TESTS();
}
