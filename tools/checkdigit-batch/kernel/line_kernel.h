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
#include <string_view>

// How far past the end of its buffer the kernel may read.
constexpr std::size_t line_kernel_padding = 64;

// Which bytes of each line are its code: the whole line (to compute or append its check
// character), or all but its last byte (to verify that byte).
enum class LineCode { whole_line, all_but_last_byte };

namespace kernel {

// One path's operations, which its own unit defines.
struct Operations {
    std::size_t (*check_characters)(const char*, std::size_t, LineCode, std::uint32_t*, char*);
    void (*add)(check_digit_state&, const char*, std::size_t);
};

} // namespace kernel

// The ways the kernel can run, from the plainest: each gives the same bytes as the others.
enum class KernelPath { portable, sse2, avx2, neon };

struct KernelPathEntry {
    KernelPath path;
    const char* name;                     // as CHECKDIGIT_KERNEL names it
    const kernel::Operations* operations; // null where this build has no such path
    bool (*processor_has)();              // whether this processor runs it
};

// Every path, in the order of KernelPath: the one list that the tool, its tests and its
// benchmarks go through.
extern const KernelPathEntry kernel_paths[4];

// Whether this build and this processor can run `path`.
bool path_available(const KernelPathEntry& path);

// The fastest path that this build and this processor can run.
const KernelPathEntry& fastest_path();

// The path called `name`, or null if there is none of that name.
const KernelPathEntry* path_named(std::string_view name);

class LineKernel {
  public:
    // `path` must be available.
    explicit LineKernel(const KernelPathEntry& path = fastest_path())
        : operations_(path.operations) {}

    // For each line of text[0, size) that ends in LF, in order: the offset of its LF in `ends`,
    // and in `checks` the check character ('0' to '9' or '?') of the line's code, as `code`
    // takes it; a CR right before the LF is not the line's, and an empty line has no code
    // without its last byte ('?'). Bytes after the last LF are left for the caller. Both arrays
    // have room for `size` entries; `size` is below 2^32. Gives the number of lines.
    std::size_t check_characters(const char* text, std::size_t size, LineCode code,
                                 std::uint32_t* ends, char* checks) const {
        return operations_->check_characters(text, size, code, ends, checks);
    }

    // Feeds text[0, size), the next piece of a line, into `line`, as check_digit_feed would.
    void add(check_digit_state& line, const char* text, std::size_t size) const {
        operations_->add(line, text, size);
    }

  private:
    const kernel::Operations* operations_;
};

#endif
