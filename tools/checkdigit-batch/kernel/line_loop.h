// The loops that every path shares. A block of 64 bytes is compared with LF at once, and the
// position of every LF goes into `ends`. Then each line is one step: a line of up to 32 bytes in
// one call of the path's short_check, which has no branch on the line's bytes, so the only
// branches per line are on its length, which are predictable. Longer lines, and pieces of a line,
// go through the path's add.
//
// Reading the file through mmap instead of read() was tried: on the machines measured it cost
// more user and system time than the copy it saves.
#ifndef CHECKDIGIT_KERNEL_LINE_LOOP_H
#define CHECKDIGIT_KERNEL_LINE_LOOP_H

#include "check_digit.h"
#include "line_kernel.h"

#include <cstddef>
#include <cstdint>

namespace kernel {

inline int lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return __builtin_ctzll(bits);
#else
    int at = 0;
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

// LineKernel::check_characters on the path `Path`, which gives `newlines` (the LFs of 64 bytes
// as bits), `short_check` (the check character of up to 32 bytes) and `add`.
template <typename Path>
std::size_t check_characters(const char* text, std::size_t size, LineCode code, std::uint32_t* ends,
                             char* checks) {
    const Path path;
    std::size_t count = 0;
    for (std::size_t block = 0; block < size; block += 64) {
        std::uint64_t bits = path.newlines(text + block);
        if (size - block < 64) {
            bits &= (std::uint64_t{1} << (size - block)) - 1U;
        }
        for (; bits != 0; bits &= bits - 1U) {
            ends[count++] =
                static_cast<std::uint32_t>(block + static_cast<unsigned>(lowest_bit(bits)));
        }
    }
    std::size_t start = 0;
    for (std::size_t line = 0; line < count; start = ends[line] + 1, ++line) {
        const std::size_t end = ends[line];
        std::size_t length = end - start;
        if (length > 0 && text[end - 1] == '\r') {
            --length;
        }
        if (code == LineCode::all_but_last_byte) {
            if (length == 0) {
                checks[line] = '?'; // no code at all
                continue;
            }
            --length;
        }
        if (length <= 32) {
            checks[line] = path.short_check(text + start, length);
        } else {
            check_digit_state sum{};
            path.add(sum, text + start, length);
            checks[line] = checkdigit::finish(sum);
        }
    }
    return count;
}

} // namespace kernel

#endif
