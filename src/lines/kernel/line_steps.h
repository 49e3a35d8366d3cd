// The steps that every path shares: the lowest set bit of a mask, a line's state advanced by a
// block's sum, the tables of a sum's answer and of the check character a line's last byte asks
// for (verify), and one line answered by the header's own functions, which the vector paths do
// for the rare line that their fast way leaves (one with an unsupported byte, or a CR before its
// LF) and the portable path for a line that its plain bytes do not end.
#ifndef CHECKDIGIT_KERNEL_LINE_STEPS_H
#define CHECKDIGIT_KERNEL_LINE_STEPS_H

#include "check_digit.h"
#include "line_kernel.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace kernel {

inline std::size_t lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return static_cast<unsigned>(__builtin_ctzll(bits));
#else
    std::size_t at = 0;
    for (; (bits >> at & 1U) == 0; ++at) {
    }
    return at;
#endif
}

// `line` after `size` more bytes whose weighted values add up to `sum`.
inline check_digit_state fed(check_digit_state line, std::uint64_t sum, bool unsupported,
                             std::size_t size) {
    line.remainder = static_cast<std::uint8_t>((line.remainder + sum) % 10U);
    line.unsupported = static_cast<std::uint8_t>(line.unsupported | (unsupported ? 1U : 0U));
    line.odd_length = static_cast<std::uint8_t>(line.odd_length ^ (size & 1U));
    return line;
}

// The check character and LF of a difference of two sums: at [256 + difference].
struct AnswerPairs {
    char at[512][2];
};

constexpr AnswerPairs make_answer_pairs() {
    AnswerPairs pairs{};
    for (unsigned i = 0; i < 512; ++i) {
        pairs.at[i][0] = static_cast<char>('0' + (i + 1000U - 256U) % 10U);
        pairs.at[i][1] = '\n';
    }
    return pairs;
}

alignas(64) inline constexpr AnswerPairs answer_pairs = make_answer_pairs();

// The check character and LF of bytes whose sum is `sum` - `before`, which lies in (-256, 256).
inline const char* answer_pair(std::ptrdiff_t sum, std::ptrdiff_t before) {
    return (answer_pairs.at + 256)[sum - before];
}

// For verify, by a line's last byte and its weight ([0] weight 2, [1] weight 1): the
// check character of the whole line, that byte included, if the byte is the check character of
// the code before it; 0 if it is no check character. So a line holds when its own check
// character, as compute finds it, is the one here.
struct LineChecks {
    char at[256][2];
};

constexpr LineChecks make_line_checks() {
    LineChecks checks{};
    for (unsigned weight = 0; weight < 2; ++weight) {
        for (unsigned check = 0; check < 10; ++check) {
            const unsigned byte = '0' + check;
            checks.at[byte][weight] = static_cast<char>(
                '0' + (check + checkdigit::detail::weighted_values.added[weight][byte]) % 10U);
        }
    }
    return checks;
}

alignas(64) inline constexpr LineChecks line_checks = make_line_checks();

// Whether, for every byte that a code may end in, at either weight, after a code of each sum,
// the line's check character is the one of line_checks exactly when the header finds the line
// valid.
constexpr bool line_checks_follow_header() {
    const auto& added = checkdigit::detail::weighted_values.added;
    for (unsigned weight = 0; weight < 2; ++weight) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (added[weight][byte] == checkdigit::detail::unsupported) {
                continue;
            }
            for (std::uint8_t remainder = 0; remainder < 10; ++remainder) {
                check_digit_state code{};
                code.remainder = remainder;
                const bool valid = checkdigit::detail::ends_in_check(checkdigit::finish(code),
                                                                     static_cast<char>(byte));
                const auto line = static_cast<char>('0' + (remainder + added[weight][byte]) % 10U);
                if (valid != (line_checks.at[byte][weight] == line)) {
                    return false;
                }
            }
        }
    }
    return true;
}
static_assert(line_checks_follow_header(), "verify's check characters differ from the header's");

// Answers `line`, the bytes before an LF, as `mode` asks: false, with nothing written, if it
// does not fit into [out, out_end) or fails (verify).
inline bool answer_line(std::string_view line, KernelMode mode, char*& out, const char* out_end) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (mode == KernelMode::verify) {
        return checkdigit::is_valid(line);
    }
    const std::size_t copied = mode == KernelMode::append ? line.size() : 0;
    if (static_cast<std::size_t>(out_end - out) < copied + 2) {
        return false;
    }
    if (copied != 0) {
        std::memcpy(out, line.data(), copied);
    }
    out[copied] = checkdigit::compute_check_digit(line);
    out[copied + 1] = '\n';
    out += copied + 2;
    return true;
}

} // namespace kernel

#endif
