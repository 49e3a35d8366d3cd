// checkdigit-batch's line kernel as a WebAssembly module of its own, for computeLines. It is
// built twice, with SIMD128 and without, since a runtime without SIMD rejects any module that
// holds a vector instruction: the package takes the first that its runtime accepts. The SIMD128
// path is the kernel's prefix-sum loop over the lane operations below, looking each byte up by its
// two nibbles in the tables that the kernel builds from the header, as the NEON path does, 16
// lanes at once; the other feeds each line to the header, as the kernel's portable path does.
// The one without SIMD also says why a code fails its check, for validate, by the rules that
// checkdigit-batch -c reports.
#include "line_failure.h"
#include "line_loop.h"
#include "nibble_tables.h"
#include "paths.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <type_traits>

#ifdef __wasm_simd128__

#include <wasm_simd128.h>

#define CHECKDIGIT_LOOP_TARGET
#include "vector_loops.h"

namespace {

using kernel::nibble_tables;

// The lane operations of the nibble lookup, on SIMD128's 16 lanes.
struct Simd128Lanes {
    using V = v128_t;
    using Table = V;

    static V bytes(unsigned char byte) {
        return wasm_u8x16_splat(byte);
    }
    static V add(V a, V b) {
        return wasm_i8x16_add(a, b);
    }
    static V subtract(V a, V b) {
        return wasm_i8x16_sub(a, b);
    }
    static V minimum(V a, V b) {
        return wasm_u8x16_min(a, b);
    }
    static V equal(V a, V b) {
        return wasm_i8x16_eq(a, b);
    }
    static V both(V a, V b) {
        return wasm_v128_and(a, b);
    }
    static V either(V a, V b) {
        return wasm_v128_or(a, b);
    }
    // b's lanes are all 0 or all 1 here, as those of every comparison: subtracting them with
    // saturation clears a's lanes in one instruction. The compiler turns an and-not with a
    // comparison into a select, which Node 20 makes three (the kernel 5% faster there).
    static V but_not(V a, V b) {
        return wasm_u8x16_sub_sat(a, b);
    }
    static V select(V mask, V if_set, V if_clear) {
        return wasm_v128_bitselect(if_set, if_clear, mask);
    }
    static V high_nibbles(V a) {
        return wasm_u8x16_shr(a, 4);
    }
    static V low_nibbles(V a) {
        return wasm_v128_and(a, wasm_u8x16_splat(0x0F));
    }
    static V look_up(Table table, V nibbles) {
        return wasm_i8x16_swizzle(table, nibbles);
    }
};

// The lane operations of the kernel's prefix sums, on SIMD128's 16 lanes: one group.
struct Simd128Vectors : Simd128Lanes {
    static constexpr std::size_t width = 16;

    static V load(const void* at) {
        return wasm_v128_load(at);
    }
    static void store(void* at, V lanes) {
        wasm_v128_store(at, lanes);
    }
    // The nibble tables, loaded where they are used, which the compiler takes out of the loop.
    static kernel::NibbleLookup<Simd128Lanes> tables() {
        return {load(nibble_tables.value_of_high), load(nibble_tables.value_of_low),
                load(nibble_tables.class_of_high), load(nibble_tables.classes_of_low),
                load(nibble_tables.doubled)};
    }
    static V value(V text, V& unsupported) {
        return tables().value(text, unsupported);
    }
    static V doubled(V value) {
        return tables().doubled_value(value);
    }
    // The last lane of `before`, then the lanes but the last.
    static V shift_in(V before, V lanes) {
        return wasm_i8x16_shuffle(before, lanes, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                  28, 29, 30);
    }
    // Each lane plus those 2, 4, 6, ... lanes before it.
    static V prefix_in_groups(V lanes) {
        const V zero = wasm_u8x16_splat(0);
        lanes = wasm_i8x16_add(lanes, wasm_i8x16_shuffle(zero, lanes, 14, 15, 16, 17, 18, 19, 20,
                                                         21, 22, 23, 24, 25, 26, 27, 28, 29));
        lanes = wasm_i8x16_add(lanes, wasm_i8x16_shuffle(zero, lanes, 12, 13, 14, 15, 16, 17, 18,
                                                         19, 20, 21, 22, 23, 24, 25, 26, 27));
        return wasm_i8x16_add(lanes, wasm_i8x16_shuffle(zero, lanes, 8, 9, 10, 11, 12, 13, 14, 15,
                                                        16, 17, 18, 19, 20, 21, 22, 23));
    }
    static V across_groups(V lanes) {
        return lanes;
    }
    static V last_pair(V lanes) {
        return wasm_i16x8_shuffle(lanes, lanes, 7, 7, 7, 7, 7, 7, 7, 7);
    }
    static std::uint64_t bits(const V (&lanes)[4]) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 4; ++i) {
            bits |= std::uint64_t{wasm_i8x16_bitmask(lanes[i])} << (16 * i);
        }
        return bits;
    }
};

// Answers the lines as the kernel's compute does, a check character and an LF each, at `checks`,
// then keeps the check characters alone: the even bytes, 16 from each 32.
std::uint32_t check_lines_here(const char* text, std::uint32_t size, char* checks) {
    const Answered answered =
        kernel::answer_lines<kernel::PrefixBlocks<Simd128Vectors>, KernelMode::compute>(
            text, size, checks, checks + 2 * std::size_t{size} + 128);
    for (std::size_t i = 0; i < answered.lines; i += 16) {
        const v128_t first = wasm_v128_load(checks + 2 * i);
        const v128_t second = wasm_v128_load(checks + 2 * i + 16);
        wasm_v128_store(checks + i, wasm_i8x16_shuffle(first, second, 0, 2, 4, 6, 8, 10, 12, 14, 16,
                                                       18, 20, 22, 24, 26, 28, 30));
    }
    return static_cast<std::uint32_t>(answered.lines);
}

} // namespace

#else

namespace {

// Answers each line by the header, as the kernel's portable path does.
std::uint32_t check_lines_here(const char* text, std::uint32_t size, char* checks) {
    std::uint32_t count = 0;
    std::uint32_t start = 0;
    for (std::uint32_t at = 0; at < size; ++at) {
        if (text[at] == '\n') {
            const std::uint32_t length =
                at - start - (at > start && text[at - 1] == '\r' ? 1U : 0U);
            checks[count++] =
                checkdigit::compute_check_digit(std::string_view(text + start, length));
            start = at + 1;
        }
    }
    return count;
}

} // namespace

#endif // __wasm_simd128__

// For each line of text[0, size) that ends in LF, in order, its check character in `checks`, as
// checkdigit-batch answers whole lines (a CR before the LF is not the line's); 2 * size + 128
// bytes of room in `checks`, and `padding` bytes after the text that may be read. Gives the
// number of lines.
extern "C" __attribute__((export_name("check_lines"))) std::uint32_t
check_lines(const char* text, std::uint32_t size, char* checks) {
    return check_lines_here(text, size, checks);
}

// How many bytes after its text the kernel may read.
extern "C" __attribute__((export_name("padding"))) std::uint32_t padding() {
    return line_kernel_padding;
}

#ifndef __wasm_simd128__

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

#endif // __wasm_simd128__
