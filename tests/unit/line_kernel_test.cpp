// The line kernel of checkdigit-batch, on every path this machine runs, against the header's
// constexpr rules: every byte value at every position of lines up to three 32-byte vectors long,
// lines cut anywhere, and the bytes past the buffer, which must not count.
#include "check_digit.h"
#include "line_kernel.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// A path by its name, in the tests' names and messages.
void PrintTo(const KernelPathEntry& path, std::ostream* out) {
    *out << path.name;
}

namespace {

constexpr std::size_t longest_tested_line = 96;

// A line without the CR before its LF.
std::string_view without_cr(std::string_view line) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return line;
}

// The kernel's check character for a line by the header.
char expected_check(std::string_view line, LineCode code) {
    line = without_cr(line);
    if (code == LineCode::whole_line) {
        return checkdigit::compute_check_digit(line);
    }
    return line.empty() ? '?' : checkdigit::compute_check_digit(line.substr(0, line.size() - 1));
}

// The kernel's answer for `text`, read from a buffer whose padding is full of LFs and bytes of
// every class, which must change nothing.
struct Answer {
    std::vector<std::uint32_t> ends;
    std::string checks;
};

Answer run_kernel(const LineKernel& kernel, const std::string& text, LineCode code) {
    std::string buffer = text;
    for (std::size_t i = 0; i < line_kernel_padding; ++i) {
        buffer += "\n7a\r*\xff"[i % 6];
    }
    std::vector<std::uint32_t> ends(text.size());
    std::string checks(text.size(), '\0');
    const std::size_t count =
        kernel.check_characters(buffer.data(), text.size(), code, ends.data(), checks.data());
    ends.resize(count);
    checks.resize(count);
    return {ends, checks};
}

// Where the LFs of `text` are, and each line's expected check character.
Answer expected_answer(const std::string& text, LineCode code) {
    Answer expected;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        expected.ends.push_back(static_cast<std::uint32_t>(end));
        expected.checks += expected_check(std::string_view(text).substr(start, end - start), code);
    }
    return expected;
}

// Reports the first line whose check differs, by its text.
void expect_same_answer(const std::string& text, LineCode code, const LineKernel& kernel) {
    const Answer got = run_kernel(kernel, text, code);
    const Answer expected = expected_answer(text, code);
    ASSERT_EQ(got.ends, expected.ends);
    for (std::size_t line = 0; line < expected.checks.size(); ++line) {
        if (got.checks[line] != expected.checks[line]) {
            const std::size_t start = line == 0 ? 0 : expected.ends[line - 1] + 1;
            std::string shown;
            for (const char c : text.substr(start, expected.ends[line] - start)) {
                shown += std::to_string(static_cast<unsigned char>(c)) + " ";
            }
            FAIL() << "line " << line << " (bytes " << shown << "): got "
                   << static_cast<int>(got.checks[line]) << ", expected "
                   << static_cast<int>(expected.checks[line]);
        }
    }
}

// Supported bytes of every value class, so that a wrong weight or value shows in the sum.
char filler(std::size_t position) {
    static constexpr char mixed[] = "7Kz-3a*Q9mT0x5Bd8*Yj1-Np6wE2gU4";
    return mixed[position % (sizeof mixed - 1)];
}

class KernelPathTest : public testing::TestWithParam<KernelPathEntry> {
  protected:
    void SetUp() override {
        if (!path_available(GetParam())) {
            GTEST_SKIP() << "this build or processor cannot run the path";
        }
    }
};

// Lines of `length` supported bytes, one for each byte value but LF (which would end the line)
// at `position`.
std::string every_value_at(std::size_t length, std::size_t position) {
    std::string line;
    for (std::size_t i = 0; i < length; ++i) {
        line += filler(i);
    }
    line += '\n';
    std::string text;
    for (unsigned value = 0; value < 256; ++value) {
        if (value != '\n') {
            text += line;
            text[text.size() - 1 - length + position] = static_cast<char>(value);
        }
    }
    return text;
}

TEST_P(KernelPathTest, EveryByteValueInEveryLaneAtBothParities) {
    const LineKernel kernel(GetParam());
    std::string text;
    for (std::size_t position = 0; position < longest_tested_line; ++position) {
        text += every_value_at(longest_tested_line, position);
    }
    for (const LineCode code : {LineCode::whole_line, LineCode::all_but_last_byte}) {
        expect_same_answer(text, code, kernel);
    }
    // After a first byte of its own, a line's every lane has the other weight.
    for (std::size_t start = 0; start < text.size(); start += longest_tested_line + 1) {
        const std::string_view line = std::string_view(text).substr(start, longest_tested_line);
        check_digit_state sum{};
        kernel.add(sum, line.data(), 1);
        kernel.add(sum, line.data() + 1, line.size() - 1);
        ASSERT_EQ(checkdigit::finish(sum), checkdigit::compute_check_digit(line))
            << "line at " << start;
    }
}

TEST_P(KernelPathTest, EveryLengthUpToThreeVectorsWithEveryLastByte) {
    const LineKernel kernel(GetParam());
    std::string text = "\n";
    for (std::size_t length = 1; length <= longest_tested_line + 1; ++length) {
        text += every_value_at(length, length - 1);
    }
    for (const LineCode code : {LineCode::whole_line, LineCode::all_but_last_byte}) {
        expect_same_answer(text, code, kernel);
    }
}

TEST_P(KernelPathTest, RandomLinesWithEndingsInEveryLane) {
    // Empty lines, CR LF, lone CRs, unsupported bytes, and lengths around the vector widths.
    const LineKernel kernel(GetParam());
    std::mt19937 random(20261214U);
    for (int round = 0; round < 50; ++round) {
        std::string text;
        while (text.size() < 5000) {
            const std::size_t length = random() % 4U == 0 ? random() % 300U : random() % 40U;
            for (std::size_t i = 0; i < length; ++i) {
                const auto pick = static_cast<std::uint32_t>(random());
                text += pick % 50U == 0 ? static_cast<char>(pick >> 24U) : filler(pick >> 8U);
            }
            text += random() % 5U == 0 ? "\r\n" : "\n";
        }
        // The last bytes are a line without its LF, which the kernel leaves alone.
        text += "12\r";
        for (const LineCode code : {LineCode::whole_line, LineCode::all_but_last_byte}) {
            expect_same_answer(text, code, kernel);
        }
    }
}

TEST_P(KernelPathTest, ALineAddedInTwoPiecesCutAnywhere) {
    const LineKernel kernel(GetParam());
    std::string line;
    for (std::size_t i = 0; i < longest_tested_line + 7; ++i) {
        line += filler(i * 5);
    }
    std::string with_unsupported = line;
    with_unsupported[70] = ' ';
    for (const std::string& text : {line, with_unsupported}) {
        const std::string padded = text + std::string(line_kernel_padding, '\xff');
        for (std::size_t end = 0; end <= text.size(); ++end) {
            const char expected =
                checkdigit::compute_check_digit(std::string_view(text).substr(0, end));
            for (std::size_t cut = 0; cut <= end; ++cut) {
                check_digit_state sum{};
                kernel.add(sum, padded.data(), cut);
                kernel.add(sum, padded.data() + cut, end - cut);
                ASSERT_EQ(checkdigit::finish(sum), expected) << end << " bytes cut at " << cut;
            }
        }
    }
}

TEST_P(KernelPathTest, ALongLineInPiecesOfAnySize) {
    const LineKernel kernel(GetParam());
    std::mt19937 random(14U);
    std::string text(std::size_t{1} << 20U, '0');
    for (char& c : text) {
        c = filler(random());
    }
    const std::string padded = text + std::string(line_kernel_padding, ' ');
    check_digit_state sum{};
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t size = std::min<std::size_t>(random() % 70000U, text.size() - at);
        kernel.add(sum, padded.data() + at, size);
        at += size;
    }
    EXPECT_EQ(checkdigit::finish(sum), checkdigit::compute_check_digit(text));
}

std::string path_name(const testing::TestParamInfo<KernelPathEntry>& path) {
    return path.param.name;
}

INSTANTIATE_TEST_SUITE_P(Paths, KernelPathTest, testing::ValuesIn(kernel_paths), path_name);

TEST(KernelPaths, EachIsFoundByItsNameAndTheFastestRunsHere) {
    for (const KernelPathEntry& path : kernel_paths) {
        EXPECT_EQ(path_named(path.name), &path);
        EXPECT_EQ(&kernel_paths[static_cast<int>(path.path)], &path) << path.name;
    }
    EXPECT_EQ(path_named("AVX2"), nullptr);
    EXPECT_EQ(path_named(""), nullptr);
    EXPECT_TRUE(path_available(kernel_paths[0]));
    EXPECT_TRUE(path_available(fastest_path()));
#if defined(__x86_64__) || defined(_M_X64)
    EXPECT_TRUE(path_available(*path_named("sse2"))); // the x86-64 baseline
#endif
}

} // namespace
