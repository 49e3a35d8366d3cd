// checkdigit-batch's line kernel as a WebAssembly module of its own, for computeLines. It is
// built twice, with SIMD128 and without, since a runtime without SIMD rejects any module that
// holds a vector instruction: the package takes the first that its runtime accepts.
#include "line_kernel.h"
#include "paths.h"

#ifdef CHECKDIGIT_KERNEL_SIMD128
#include "simd128_lanes.h"
#endif

#include <cstddef>
#include <cstdint>

// The module links no C library: the functions of one that the kernel may call, byte by byte, which
// the compiler must neither turn back into calls of themselves nor unroll, to keep the module
// small.
extern "C" {

// NOLINTNEXTLINE(readability-non-const-parameter): the C library's own declaration
__attribute__((no_builtin("memchr"))) void* memchr(const void* bytes, int value, std::size_t size) {
    auto* at = static_cast<unsigned char*>(const_cast<void*>(bytes));
#pragma clang loop vectorize(disable) unroll(disable)
    for (auto* const end = at + size; at != end; ++at) {
        if (*at == static_cast<unsigned char>(value)) {
            return at;
        }
    }
    return nullptr;
}

__attribute__((no_builtin("memcpy"))) void* memcpy(void* to, const void* from, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
    const auto* in = static_cast<const unsigned char*>(from);
#pragma clang loop vectorize(disable) unroll(disable)
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = in[i];
    }
    return to;
}

__attribute__((no_builtin("memset"))) void* memset(void* to, int value, std::size_t size) {
    auto* out = static_cast<unsigned char*>(to);
#pragma clang loop vectorize(disable) unroll(disable)
    for (std::size_t i = 0; i < size; ++i) {
        out[i] = static_cast<unsigned char>(value);
    }
    return to;
}

} // extern "C"

namespace {

// The lines answered as the kernel's compute mode answers them, a check character and an LF each,
// at `checks`: by the SIMD128 path's loop where the build has SIMD128, else by the portable path.
// Only the compute loop is instantiated, which keeps the module small.
Answered answered_lines(const char* text, std::size_t size, char* checks, char* checks_end) {
#ifdef CHECKDIGIT_KERNEL_SIMD128
    return kernel::answer_lines<kernel::PrefixBlocks<kernel::Simd128Vectors>, KernelMode::compute>(
        text, size, checks, checks_end);
#else
    return kernel::portable.answer(text, size, KernelMode::compute, checks, checks_end);
#endif
}

// Of the check character and LF of each of `lines` lines at `checks`, keeps the check characters,
// one after the other from `checks` on: 16 at a time where the build has SIMD128.
void keep_check_characters(char* checks, std::size_t lines) {
#ifdef CHECKDIGIT_KERNEL_SIMD128
    for (std::size_t i = 0; i < lines; i += 16) {
        const v128_t first = wasm_v128_load(checks + 2 * i);
        const v128_t second = wasm_v128_load(checks + 2 * i + 16);
        wasm_v128_store(checks + i, wasm_i8x16_shuffle(first, second, 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                                       18, 20, 22, 24, 26, 28, 30));
    }
#else
    for (std::size_t i = 0; i < lines; ++i) {
        checks[i] = checks[2 * i];
    }
#endif
}

} // namespace

// For each line of text[0, size) that ends in LF, in order, its check character in `checks`, as
// checkdigit-batch answers whole lines (a CR before the LF is not the line's); 2 * size + 128
// bytes of room in `checks`, and `padding` bytes after the text that may be read. Gives the
// number of lines.
extern "C" __attribute__((export_name("check_lines"))) std::uint32_t
check_lines(const char* text, std::uint32_t size, char* checks) {
    const Answered answered =
        answered_lines(text, size, checks, checks + 2 * std::size_t{size} + 128);
    keep_check_characters(checks, answered.lines);
    return static_cast<std::uint32_t>(answered.lines);
}

// How many bytes after its text the kernel may read.
extern "C" __attribute__((export_name("padding"))) std::uint32_t padding() {
    return line_kernel_padding;
}
