// checkdigit-batch's line kernel as a WebAssembly module of its own, for computeLines. It is
// built twice, with SIMD128 and without, since a runtime without SIMD rejects any module that
// holds a vector instruction: the package takes the first that its runtime accepts. The one
// without SIMD also says why a code fails its check, for validate, by the rules that
// checkdigit-batch -c reports.
#include "line_failure.h"
#include "line_kernel.h"
#include "paths.h"

#ifdef CHECKDIGIT_KERNEL_SIMD128
#include "simd128_lanes.h"
#else
#include "portable_lines.h"
#endif

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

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
    return kernel::portable_lines<KernelMode::compute>(text, size, checks, checks_end);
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

#ifndef CHECKDIGIT_KERNEL_SIMD128

// Validate's reasons come from the module without SIMD alone, which every runtime accepts: they
// need no vectors, and the other module must stay within the 4 KiB that a browser compiles at
// once on its main thread.

// Why a code fails, as the package reads it: the failure's kind, as a number in the order of
// Failure::Kind, and what goes with it.
struct ReportedFailure {
    std::uint64_t column;  // unsupported: the place of the first unsupported byte, from 1
    std::uint8_t kind;     // 0 expected, 1 unsupported, 2 empty
    std::uint8_t byte;     // unsupported: that byte
    std::uint8_t expected; // expected: the check character of all of the code but its last byte
};
static_assert(std::is_standard_layout_v<ReportedFailure> && sizeof(ReportedFailure) == 16 &&
                  offsetof(ReportedFailure, kind) == 8 && offsetof(ReportedFailure, byte) == 9 &&
                  offsetof(ReportedFailure, expected) == 10,
              "the package reads the answer at these offsets");
static_assert(static_cast<int>(Failure::Kind::expected) == 0 &&
                  static_cast<int>(Failure::Kind::unsupported) == 1 &&
                  static_cast<int>(Failure::Kind::empty) == 2,
              "the package names the kinds in this order");

// Why a code of `length` characters followed by a last one fails its check, for a code that does,
// written at `reported`: `check` is the check character of all of it but its last character, and
// `bytes` are `size` of its bytes from its `before`th on, which hold its first unsupported byte if
// it has one (those before them are all supported). A code of any length is so answered from the
// few bytes around that one.
extern "C" __attribute__((export_name("line_failure"))) void
line_failure(const char* bytes, std::uint32_t size, std::uint64_t before, std::uint64_t length,
             char check, ReportedFailure* reported) {
    const Failure failure =
        failure_of(length, first_unsupported_in(std::string_view(bytes, size), before), check);
    reported->column = failure.unsupported.column;
    reported->kind = static_cast<std::uint8_t>(failure.kind);
    reported->byte = failure.unsupported.byte;
    reported->expected = static_cast<std::uint8_t>(failure.expected);
}

#endif // CHECKDIGIT_KERNEL_SIMD128
