// The steps that every path shares: the lowest set bit of a mask, a line's state advanced by a
// block's sum, and one line answered by the header's own functions, which the portable path does
// for every line and the vector paths for the rare line that their fast way leaves (one with an
// unsupported byte, or a CR before its LF).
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
