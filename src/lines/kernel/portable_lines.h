// The lines of the path every build has: one line at a time, one byte at a time, by the header's
// weighted values. A line's bytes are summed until the first that is no character of a code: an
// LF ends the line, which is then answered at once; any other byte (one of no class, or a CR
// before the LF) leaves the line to the header's own functions. In a header of its own, so that
// computeLines' WebAssembly module without SIMD128, which must stay small enough for a browser to
// compile at once, instantiates the compute loop alone.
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
    return line_end != checkdigit::detail::unsupported && line_end > 9;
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

// Answers the plain line of `length` bytes at `line`, whose weighted values add up to `sum`, as
// `mode` asks: false, with nothing written, if it does not fit or fails (verify).
template <KernelMode mode>
bool answer_plain(const char* line, std::size_t length, std::uint64_t sum, char*& out,
                  const char* out_end) {
    if (mode == KernelMode::verify) {
        if (length == 0) {
            return false;
        }
        const auto last = static_cast<unsigned char>(line[length - 1]);
        const std::uint64_t code = sum - portable_steps.added[(length - 1) & 1U][last];
        return checkdigit::detail::ends_in_check(static_cast<char>('0' + code % 10U),
                                                 static_cast<char>(last));
    }
    const std::size_t copied = mode == KernelMode::append ? length : 0;
    const auto room = static_cast<std::size_t>(out_end - out);
    if (room < copied + 2) {
        return false;
    }
    if (mode == KernelMode::append) {
        // 16 bytes at a time, which the padding after the text allows, where the room does;
        // a call for each line would take more than the copy.
        if (room >= copied + 16) {
            for (std::size_t at = 0; at < copied; at += 16) {
                std::memcpy(out + at, line + at, 16);
            }
        } else {
            std::memcpy(out, line, copied);
        }
    }
    out[copied] = static_cast<char>('0' + sum % 10U);
    out[copied + 1] = '\n';
    out += copied + 2;
    return true;
}

// LineKernel::answer on the portable path, in `mode`.
template <KernelMode mode>
Answered portable_lines(const char* text, std::size_t size, char* out, const char* out_end) {
    // Every line up to the last LF ends in one, so the runs need no other bound.
    const char* lines_end = text + size;
    while (lines_end != text && lines_end[-1] != '\n') {
        --lines_end;
    }
    const char* line = text;
    std::size_t lines = 0;
    bool stopped = false;
    while (line != lines_end) {
        const PlainRun run = plain_run(line);
        const char* lf = run.end;
        if (run.to_lf) {
            stopped = !answer_plain<mode>(line, static_cast<std::size_t>(lf - line), run.sum, out,
                                          out_end);
        } else {
            lf = static_cast<const char*>(
                std::memchr(run.end, '\n', static_cast<std::size_t>(lines_end - run.end)));
            stopped = !kernel::answer_line(
                std::string_view(line, static_cast<std::size_t>(lf - line)), mode, out, out_end);
        }
        if (stopped) {
            break;
        }
        line = lf + 1;
        ++lines;
    }
    return {static_cast<std::size_t>(line - text), lines, out, stopped};
}

} // namespace

} // namespace kernel

#endif
