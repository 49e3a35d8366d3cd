// The check characters of many lines at once, for checkdigit-batch and computeLines: vector code
// that finds the lines of a buffer and computes each line's check character with no per-byte
// branch, writing the answers straight into the output.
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

// What the kernel writes for each line that ends in LF, as the tool's modes ask: its check
// character and LF (compute); the line without its CR, then its check character and LF
// (append); or nothing, stopping before a line that is not a code followed by its check
// character (verify). A CR right before the LF is not the line's.
enum class KernelMode { compute, append, verify };

// How far the kernel went: the lines it answered, and the bytes they take with their LFs.
struct Answered {
    std::size_t bytes;
    std::size_t lines;
    char* out;    // past what it wrote
    bool stopped; // before a line that did not fit into the room left, or that fails (verify)
};

namespace kernel {

// One path's operations, which its own unit defines.
struct Operations {
    Answered (*answer)(const char*, std::size_t, KernelMode, char*, char*);
    void (*add)(check_digit_state&, const char*, std::size_t);
};

} // namespace kernel

// The ways the kernel can run, from the plainest: each gives the same bytes as the others.
enum class KernelPath { portable, sse2, avx2, neon, simd128 };
constexpr std::size_t kernel_path_count = 5;

struct KernelPathEntry {
    KernelPath path;
    const char* name;                     // as CHECKDIGIT_KERNEL names it
    const kernel::Operations* operations; // null where this build has no such path
    bool (*processor_has)();              // whether this processor runs it
};

// Every path, in the order of KernelPath: the one list that the tool, its tests and its
// benchmarks go through.
extern const KernelPathEntry kernel_paths[kernel_path_count];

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

    // Answers the lines of text[0, size) that end in LF, from the first, as `mode` asks, writing
    // into [out, out_end), until a line stops it or no LF follows. Bytes after the last LF are
    // left for the caller.
    Answered answer(const char* text, std::size_t size, KernelMode mode, char* out,
                    char* out_end) const {
        return operations_->answer(text, size, mode, out, out_end);
    }

    // Feeds text[0, size), the next piece of a line, into `line`, as check_digit_feed would.
    void add(check_digit_state& line, const char* text, std::size_t size) const {
        operations_->add(line, text, size);
    }

  private:
    const kernel::Operations* operations_;
};

#endif
