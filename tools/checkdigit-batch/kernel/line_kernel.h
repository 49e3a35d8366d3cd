// The check characters of many lines at once, for checkdigit-batch: vector code that finds the
// lines of a buffer and computes each line's check character with no per-byte branch.
//
// Unlike compute_check_digit, which reads no byte after the first unsupported one, the kernel
// reads the whole buffer it is given and `line_kernel_padding` bytes after it, which the caller
// owns (their values do not matter). The rules are the header's: each path takes its values from
// checkdigit::detail::character_value, through tables built from it at compile time or through
// vector arithmetic checked against it for every byte value by static_assert; and the tests hold
// every path against checkdigit::compute_check_digit on every byte value at every position of a
// line.
#ifndef CHECKDIGIT_LINE_KERNEL_H
#define CHECKDIGIT_LINE_KERNEL_H

#include "check_digit.h"

#include <cstddef>
#include <cstdint>

// How far past the end of its buffer the kernel may read.
constexpr std::size_t line_kernel_padding = 64;

// The ways the kernel can run, from the plainest: each gives the same bytes as the others.
enum class KernelPath { portable, sse2, avx2, neon };

// Whether this build and this processor can run `path`.
bool path_available(KernelPath path);

// The fastest path that this build and this processor can run.
KernelPath fastest_path();

// Which bytes of each line are its code: the whole line (to compute or append its check
// character), or all but its last byte (to verify that byte).
enum class LineCode { whole_line, all_but_last_byte };

// The weighted sum of a line so far, for a line that arrives in pieces.
struct LineSum {
    std::uint64_t sum = 0;
    bool odd_length = false; // an odd number of bytes so far: the next byte has weight 1
    bool unsupported = false;

    // '0' to '9', or '?' once an unsupported byte has been added.
    char check_character() const {
        check_digit_state state{};
        state.remainder = static_cast<std::uint8_t>(sum % 10U);
        state.unsupported = unsupported ? 1U : 0U;
        return checkdigit::finish(state);
    }
};

class LineKernel {
  public:
    explicit LineKernel(KernelPath path = fastest_path());

    // For each line of text[0, size) that ends in LF, in order: the offset of its LF in `ends`,
    // and in `checks` the check character ('0' to '9' or '?') of the line's code, as `code`
    // takes it; a CR right before the LF is not the line's, and an empty line has no code
    // without its last byte ('?'). Bytes after the last LF are left for the caller. Both arrays
    // have room for `size` entries; `size` is below 2^32. Gives the number of lines.
    std::size_t check_characters(const char* text, std::size_t size, LineCode code,
                                 std::uint32_t* ends, char* checks) const {
        return check_characters_(text, size, code, ends, checks);
    }

    // Adds text[0, size), the next piece of a line, to `line`.
    void add(LineSum& line, const char* text, std::size_t size) const {
        add_(line, text, size);
    }

  private:
    std::size_t (*check_characters_)(const char*, std::size_t, LineCode, std::uint32_t*, char*);
    void (*add_)(LineSum&, const char*, std::size_t);
};

#endif
