// The line kernel, on every path that this build and machine run, against the header's
// constexpr rules, in each mode: every byte value at every position of a line, lines of every
// length up to a few blocks at every alignment, lines crossing blocks, CR before LF, lines cut
// anywhere, output room that runs short, and the bytes past the buffer, which must not count.
#include "check_digit.h"
#include "line_kernel.h"

#include <gtest/gtest.h>

#include <algorithm>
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

constexpr KernelMode modes[] = {KernelMode::compute, KernelMode::append, KernelMode::verify};

const char* mode_name(KernelMode mode) {
    return mode == KernelMode::compute  ? "compute"
           : mode == KernelMode::append ? "append"
                                        : "verify";
}

// What the kernel gives for a text, as a sink would gather it: the bytes written, the numbers of
// the lines that failed (verify), and how far it went.
struct Answers {
    std::string out;
    std::vector<std::size_t> failed;
    std::size_t bytes = 0;
    std::size_t lines = 0;

    bool operator==(const Answers& other) const {
        return out == other.out && failed == other.failed && bytes == other.bytes &&
               lines == other.lines;
    }
};

std::ostream& operator<<(std::ostream& stream, const Answers& answers) {
    stream << answers.lines << " lines, " << answers.bytes << " bytes, failed:";
    for (std::size_t i = 0; i < answers.failed.size() && i < 20; ++i) {
        stream << ' ' << answers.failed[i];
    }
    std::string shown;
    for (const char c : answers.out.substr(0, 100)) {
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    }
    return stream << ", out: " << shown;
}

// The kernel's answers for `text`, read from a buffer whose padding is full of LFs and bytes of
// every class, which must change nothing, written into `room` bytes at a time.
Answers run_kernel(const LineKernel& kernel, const std::string& text, KernelMode mode,
                   std::size_t room = 1U << 20U) {
    std::string buffer = text;
    for (std::size_t i = 0; i < line_kernel_padding; ++i) {
        buffer += "\n7a\r*\xff"[i % 6];
    }
    std::vector<char> out(room);
    Answers answers;
    for (;;) {
        const Answered answered =
            kernel.answer(buffer.data() + answers.bytes, text.size() - answers.bytes, mode,
                          out.data(), out.data() + out.size());
        answers.out.append(out.data(), answered.out);
        answers.bytes += answered.bytes;
        answers.lines += answered.lines;
        if (!answered.stopped) {
            return answers;
        }
        if (mode == KernelMode::verify) {
            answers.failed.push_back(answers.lines);
            answers.bytes = text.find('\n', answers.bytes) + 1;
            ++answers.lines;
        } else if (answered.lines == 0) {
            ADD_FAILURE() << "no line fits into " << room << " bytes";
            return answers;
        }
    }
}

// What the kernel must give by the header.
Answers expected_answers(const std::string& text, KernelMode mode) {
    Answers expected;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         end = text.find('\n', expected.bytes)) {
        std::string_view line = std::string_view(text).substr(expected.bytes, end - expected.bytes);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (mode == KernelMode::verify) {
            if (!checkdigit::is_valid(line)) {
                expected.failed.push_back(expected.lines);
            }
        } else {
            if (mode == KernelMode::append) {
                expected.out += line;
            }
            expected.out += checkdigit::compute_check_digit(line);
            expected.out += '\n';
        }
        expected.bytes = end + 1;
        ++expected.lines;
    }
    return expected;
}

void expect_same_answers(const std::string& text, const LineKernel& kernel,
                         std::size_t room = 1U << 20U) {
    for (const KernelMode mode : modes) {
        const Answers got = run_kernel(kernel, text, mode, room);
        const Answers expected = expected_answers(text, mode);
        ASSERT_EQ(got, expected) << mode_name(mode) << " mode, room " << room;
    }
}

// Supported bytes of every value class, so that a wrong weight or value shows in the sum.
char filler(std::size_t position) {
    static constexpr char mixed[] = "7Kz-3a*Q9mT0x5Bd8*Yj1-Np6wE2gU4";
    return mixed[position % (sizeof mixed - 1)];
}

// Each line of `text` followed by its check character, so that verify finds most lines good.
std::string with_checks(const std::string& text) {
    std::string checked;
    std::size_t start = 0;
    for (std::size_t end = text.find('\n'); end != std::string::npos;
         start = end + 1, end = text.find('\n', start)) {
        const std::string_view line = std::string_view(text).substr(start, end - start);
        checked += line;
        checked += checkdigit::compute_check_digit(line);
        checked += '\n';
    }
    return checked;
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

TEST_P(KernelPathTest, EveryByteValueAtEveryPositionOfALine) {
    const LineKernel kernel(GetParam());
    constexpr std::size_t length = 100; // two blocks, across one or two block ends
    std::string text;
    for (std::size_t position = 0; position < length; ++position) {
        text += every_value_at(length, position);
    }
    expect_same_answers(text, kernel);
    expect_same_answers(with_checks(text), kernel);
    // After a first byte of its own, a line's every lane has the other weight.
    for (std::size_t start = 0; start < text.size(); start += length + 1) {
        const std::string_view line = std::string_view(text).substr(start, length);
        check_digit_state sum{};
        kernel.add(sum, line.data(), 1);
        kernel.add(sum, line.data() + 1, line.size() - 1);
        ASSERT_EQ(checkdigit::finish(sum), checkdigit::compute_check_digit(line))
            << "line at " << start;
    }
}

TEST_P(KernelPathTest, EveryLengthUpToThreeBlocksAtEveryAlignment) {
    const LineKernel kernel(GetParam());
    std::string lines;
    for (std::size_t length = 0; length <= 200; ++length) {
        for (std::size_t i = 0; i < length; ++i) {
            lines += filler(i * 7 + length);
        }
        lines += '\n';
    }
    for (std::size_t shift = 0; shift < 64; ++shift) {
        const std::string text = std::string(shift, '5') + "\n" + lines;
        expect_same_answers(text, kernel);
        expect_same_answers(with_checks(text), kernel);
    }
}

TEST_P(KernelPathTest, EveryLastByteOfEveryLength) {
    const LineKernel kernel(GetParam());
    std::string text = "\n";
    for (std::size_t length = 1; length <= 97; ++length) {
        text += every_value_at(length, length - 1);
    }
    expect_same_answers(text, kernel);
}

TEST_P(KernelPathTest, CarriageReturnsAndTheBytesAfterTheLastLf) {
    const LineKernel kernel(GetParam());
    // CR before LF at each place of a block, a lone CR, CR CR LF, and a last line without LF.
    std::string text;
    for (std::size_t length = 0; length < 70; ++length) {
        text +=
            std::string(length, '9') + "\r\n" + "1\r2\n\r\r\n" + std::string(length, 'a') + "\r\n";
    }
    for (const char* last : {"", "12", "12\r", "\r"}) {
        expect_same_answers(text + last, kernel);
        expect_same_answers(with_checks(text) + last, kernel);
    }
}

TEST_P(KernelPathTest, RandomLinesInRoomOfAnySize) {
    // Empty lines, CR LF, lone CRs, unsupported bytes, and lengths around the block size.
    const LineKernel kernel(GetParam());
    std::mt19937 random(20261214U);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        while (text.size() < 5000) {
            const std::size_t length = random() % 4U == 0 ? random() % 300U : random() % 40U;
            for (std::size_t i = 0; i < length; ++i) {
                const auto pick = static_cast<std::uint32_t>(random());
                text += pick % 50U == 0 ? static_cast<char>(pick >> 24U) : filler(pick >> 8U);
            }
            text += random() % 5U == 0 ? "\r\n" : "\n";
        }
        text += "12\r";
        const std::string checked = with_checks(text);
        // Room for the longest line and its answer, and more.
        for (const std::size_t room : {std::size_t{340}, std::size_t{500}, std::size_t{1} << 20U}) {
            expect_same_answers(text, kernel, room);
            expect_same_answers(checked, kernel, room);
        }
    }
}

TEST_P(KernelPathTest, ShortLinesInTheSmallestRoom) {
    const LineKernel kernel(GetParam());
    std::string text;
    for (std::size_t length = 0; length < 300; ++length) {
        text += std::string(length % 7, filler(length)) + (length % 3 == 0 ? "\r\n" : "\n");
    }
    for (std::size_t room = 2; room < 48; ++room) {
        const Answers got = run_kernel(kernel, text, KernelMode::compute, room);
        ASSERT_EQ(got, expected_answers(text, KernelMode::compute)) << "room " << room;
    }
    const Answers got = run_kernel(kernel, text, KernelMode::append, 40);
    ASSERT_EQ(got, expected_answers(text, KernelMode::append));
}

TEST_P(KernelPathTest, ALineAddedInTwoPiecesCutAnywhere) {
    const LineKernel kernel(GetParam());
    std::string line;
    for (std::size_t i = 0; i < 103; ++i) {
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

TEST_P(KernelPathTest, ALongLineWholeAndInPiecesOfAnySize) {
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
    const std::string lines = text + "\n" + text.substr(1) + "\n";
    EXPECT_EQ(run_kernel(kernel, lines, KernelMode::compute),
              expected_answers(lines, KernelMode::compute));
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
