// The lines of the path every build has: one line at a time (verify, a line of each half of the
// text in turn), by the header's weighted values, eight bytes at a time over a line's first bytes
// and then one at a time. A line's bytes are summed until the first that is no character of a
// code: an LF ends the line, which is then answered at once; any other byte (one of no class, or
// a CR before the LF) leaves the line to the header's own functions. In a header of its own, so
// that computeLines' WebAssembly module without SIMD128, which must stay small enough for a
// browser to compile at once, instantiates the compute loop alone.
#ifndef CHECKDIGIT_KERNEL_PORTABLE_LINES_H
#define CHECKDIGIT_KERNEL_PORTABLE_LINES_H

#include "check_digit.h"
#include "line_kernel.h"
#include "line_steps.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kernel {

// In each unit its own, which the compiler inlines where it is used once.
namespace { // NOLINT(cert-dcl59-cpp): each includer wants its own

// What a byte adds at each weight ([0] weight 2, [1] weight 1), as in the header, but an LF's
// entry, which is `line_end`: like `unsupported`, above every value, so that one test a byte
// finds the end of a line's plain bytes.
constexpr std::uint8_t line_end = 0xFE;

struct PortableSteps {
    std::uint8_t added[2][256];
};

constexpr PortableSteps make_portable_steps() {
    PortableSteps steps{};
    for (unsigned weight = 0; weight < 2; ++weight) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            steps.added[weight][byte] = checkdigit::detail::weighted_values.added[weight][byte];
        }
        steps.added[weight][static_cast<unsigned char>('\n')] = line_end;
    }
    return steps;
}

constexpr PortableSteps portable_steps = make_portable_steps();

constexpr bool portable_steps_follow_header() {
    for (unsigned weight = 0; weight < 2; ++weight) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            const std::uint8_t added = checkdigit::detail::weighted_values.added[weight][byte];
            const bool holds = byte == '\n'
                                   ? added == checkdigit::detail::unsupported
                                   : added <= 9 || added == checkdigit::detail::unsupported;
            if (!holds) {
                return false;
            }
        }
    }
    // A window finds its first stop by the stop's bit 4, which no value has.
    return line_end != checkdigit::detail::unsupported && line_end > 9 && (line_end & 0x10U) != 0 &&
           (checkdigit::detail::unsupported & 0x10U) != 0;
}
static_assert(portable_steps_follow_header(), "the portable path's steps differ from the header's");

// Of the line at `line`, which an LF ends: where its first byte that is not a code's stands,
// whether that is its LF, and the sum of the weighted values before it. Reads no byte after it.
struct PlainRun {
    const char* end;
    bool to_lf;
    std::uint64_t sum;
};

PlainRun plain_run(const char* line) {
    std::uint64_t sum = 0;
    const char* at = line;
    std::uint8_t stop = 0;
    for (;; at += 2) {
        const std::uint8_t first = portable_steps.added[0][static_cast<unsigned char>(at[0])];
        if (first > 9) {
            stop = first;
            break;
        }
        sum += first;
        const std::uint8_t second = portable_steps.added[1][static_cast<unsigned char>(at[1])];
        if (second > 9) {
            stop = second;
            ++at;
            break;
        }
        sum += second;
    }
    return {at, stop == line_end, sum};
}

// Of the first `window` bytes of a line: how many come before the first that is not a code's
// (`window` if none is), and the sum of their weighted values. Eight bytes' values at a time in
// the bytes of a word, the first stop found by its top bits, with no branch on where it stands:
// the processor would guess wrong at most lines' ends. Reads all of them, even past the line's
// LF, which the buffer or its padding holds.
constexpr std::size_t window = 24;

struct PlainWindow {
    std::size_t plain;
    std::uint64_t sum;
};

// What a byte adds at each of 4 positions from an even one, in the byte of a word that the
// position has, so that four bytes' values make a word by an or each.
struct ShiftedSteps {
    std::uint32_t at[4][256];
};

constexpr ShiftedSteps make_shifted_steps() {
    ShiftedSteps steps{};
    for (unsigned position = 0; position < 4; ++position) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            steps.at[position][byte] = std::uint32_t{portable_steps.added[position & 1U][byte]}
                                       << (8 * position);
        }
    }
    return steps;
}

constexpr ShiftedSteps shifted_steps = make_shifted_steps();

PlainWindow plain_window(const char* line) {
    constexpr std::uint64_t each_byte = 0x0101010101010101U;
    std::uint64_t sums = 0;     // in each byte, at most 3 values
    std::uint64_t plain = 0;    // in each byte, at most 3 ones
    std::uint64_t open = ~0ULL; // no stop in the words before
    // The values of the four bytes from `at`, in the bytes of a word.
    const auto four = [line](std::size_t at) {
        const auto& steps = shifted_steps.at;
        const auto byte = [line, at](std::size_t i) {
            return static_cast<unsigned char>(line[at + i]);
        };
        return (steps[0][byte(0)] | steps[1][byte(1)]) | (steps[2][byte(2)] | steps[3][byte(3)]);
    };
    for (std::size_t word = 0; word < window; word += 8) {
        const std::uint64_t values = four(word) | std::uint64_t{four(word + 4)} << 32U;
        const std::uint64_t stops = values & 0xF0 * each_byte;
        // The lowest bit of the first stop is its bit 4: the bytes below it.
        const std::uint64_t before_stop = (((stops & (0 - stops)) >> 4U) - 1U) & open;
        sums += values & before_stop;
        plain += before_stop & each_byte;
        open &= stops == 0 ? ~0ULL : 0;
    }
    return {static_cast<std::size_t>((plain * each_byte) >> 56U), (sums * each_byte) >> 56U};
}

// Answers the plain line of `length` bytes at `line`, whose weighted values add up to `sum`, or
// to a number below 256 that leaves the same remainder by 10, as `mode` asks: false, with nothing
// written, if it does not fit or fails (verify).
template <KernelMode mode>
bool answer_plain(const char* line, std::size_t length, std::uint64_t sum, char*& out,
                  const char* out_end) {
    if (mode == KernelMode::verify) {
        if (length == 0) {
            return false;
        }
        // The line's own check character against the one its last byte asks for, each looked
        // up, neither waiting on the other.
        const auto last = static_cast<unsigned char>(line[length - 1]);
        return answer_pair(static_cast<std::ptrdiff_t>(sum), 0)[0] ==
               line_checks.at[last][(length - 1) & 1U];
    }
    const std::size_t copied = mode == KernelMode::append ? length : 0;
    const auto room = static_cast<std::size_t>(out_end - out);
    if (room < copied + 2) {
        return false;
    }
    if (mode == KernelMode::append) {
        // 32 bytes, then 16 at a time, which the padding after the text allows, where the room
        // does: a call for each line would take more than the copy, and a line of up to 32
        // bytes then takes the same steps, whose end the processor need not guess.
        if (room >= copied + 32) {
            std::memcpy(out, line, 16);
            std::memcpy(out + 16, line + 16, 16);
            for (std::size_t at = 32; at < copied; at += 16) {
                std::memcpy(out + at, line + at, 16);
            }
        } else {
            std::memcpy(out, line, copied);
        }
    }
    std::memcpy(out + copied, answer_pair(static_cast<std::ptrdiff_t>(sum), 0), 2);
    out += copied + 2;
    return true;
}

// Answers the line at `line`, which an LF before `lines_end` ends, as `mode` asks: where the
// next line starts, or null, with nothing written, if the line does not fit or fails (verify).
template <KernelMode mode>
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): a line, then the end of the lines
const char* answer_next(const char* line, const char* lines_end, char*& out, const char* out_end) {
    const PlainWindow start = plain_window(line);
    // A line with no stop in the window is a long one, whose bytes go on at the same parity;
    // its sum is taken modulo 10, as the window's is below 256 already.
    PlainRun run = start.plain == window
                       ? plain_run(line + window)
                       : PlainRun{line + start.plain, line[start.plain] == '\n', 0};
    run.sum = start.plain == window ? (run.sum + start.sum) % 10U : start.sum;
    const char* lf = run.end;
    bool answered = false;
    if (run.to_lf) {
        answered =
            answer_plain<mode>(line, static_cast<std::size_t>(lf - line), run.sum, out, out_end);
    } else {
        lf = static_cast<const char*>(
            std::memchr(run.end, '\n', static_cast<std::size_t>(lines_end - run.end)));
        answered = kernel::answer_line(std::string_view(line, static_cast<std::size_t>(lf - line)),
                                       mode, out, out_end);
    }
    return answered ? lf + 1 : nullptr;
}

// Verifies the lines from `from` up to `to`, counting those that hold into `lines`: where the
// first that fails starts, or `to`.
const char* verify_lines(const char* from, const char* to, std::size_t& lines) {
    char* none = nullptr;
    while (from != to) {
        const char* const next = answer_next<KernelMode::verify>(from, to, none, nullptr);
        if (next == nullptr) {
            break;
        }
        from = next;
        ++lines;
    }
    return from;
}

// Verify, which writes nothing, takes the lines of the second half of `text` alongside those of
// the first, a line of each in turn: where one ends waits on the lookups of its bytes, and the
// processor works on the other line meanwhile. Once a line of either fails, each half goes on
// alone from its line, the first half first, so that the answer is the text's first that fails.
// Writes nothing at `out`.
Answered verify_halves(const char* text, const char* lines_end, char* out) {
    const char* const half = text + (lines_end - text) / 2;
    const char* const second_start =
        half == lines_end ? lines_end
                          : static_cast<const char*>(std::memchr(
                                half, '\n', static_cast<std::size_t>(lines_end - half))) +
                                1;
    const char* first = text;
    const char* second = second_start;
    std::size_t pairs = 0;
    char* none = nullptr;
    while (first != second_start && second != lines_end) {
        const char* const first_next =
            answer_next<KernelMode::verify>(first, second_start, none, nullptr);
        const char* const second_next =
            answer_next<KernelMode::verify>(second, lines_end, none, nullptr);
        if (first_next == nullptr || second_next == nullptr) {
            break;
        }
        first = first_next;
        second = second_next;
        ++pairs;
    }
    std::size_t lines = pairs;
    first = verify_lines(first, second_start, lines);
    if (first != second_start) {
        return {static_cast<std::size_t>(first - text), lines, out, true};
    }
    lines += pairs;
    second = verify_lines(second, lines_end, lines);
    return {static_cast<std::size_t>(second - text), lines, out, second != lines_end};
}

// LineKernel::answer on the portable path, in `mode`.
template <KernelMode mode>
Answered portable_lines(const char* text, std::size_t size, char* out, const char* out_end) {
    // Every line up to the last LF ends in one, so the runs need no other bound.
    const char* lines_end = text + size;
    while (lines_end != text && lines_end[-1] != '\n') {
        --lines_end;
    }
    if (mode == KernelMode::verify) {
        return verify_halves(text, lines_end, out);
    }
    const char* line = text;
    std::size_t lines = 0;
    while (line != lines_end) {
        const char* const next = answer_next<mode>(line, lines_end, out, out_end);
        if (next == nullptr) {
            return {static_cast<std::size_t>(line - text), lines, out, true};
        }
        line = next;
        ++lines;
    }
    return {static_cast<std::size_t>(line - text), lines, out, false};
}

} // namespace

} // namespace kernel

#endif
