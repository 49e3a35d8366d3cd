// checkdigit-batch's line kernel as a WebAssembly module of its own, for computeLines. It is
// built twice, with SIMD128 and without, since a runtime without SIMD rejects any module that
// holds a vector instruction: the package takes the first that its runtime accepts. The SIMD128
// path looks each byte up by its two nibbles in the tables that the kernel builds from the
// header, as the NEON path does, 16 lanes at once; the other feeds each line to the header, as
// the kernel's portable path does.
#include "line_loop.h"
#include "nibble_tables.h"
#include "paths.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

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
    static V but_not(V a, V b) {
        return wasm_v128_andnot(a, b);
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

// The lane operations that the kernel's shared loops take, on SIMD128's 16 lanes.
struct Simd128Vectors {
    using V = v128_t;
    static constexpr std::size_t width = 16;

    static V load(const void* at) {
        return wasm_v128_load(at);
    }
    static V none() {
        return wasm_u8x16_splat(0);
    }
    static bool any(V lanes) {
        return wasm_v128_any_true(lanes);
    }

    // The nibble tables, loaded where they are used, which the compiler takes out of the loop.
    static kernel::NibbleLookup<Simd128Lanes> tables() {
        return {load(nibble_tables.value_of_high), load(nibble_tables.class_of_high),
                load(nibble_tables.classes_of_low), load(nibble_tables.doubled)};
    }

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    static V added(V text, V weight_two, V lanes, V& unsupported) {
        V unsupported_here = wasm_u8x16_splat(0);
        const V weighted = tables().weighted(text, weight_two, unsupported_here);
        unsupported = wasm_v128_or(unsupported, wasm_v128_and(lanes, unsupported_here));
        return wasm_v128_and(lanes, weighted);
    }

    // The sum so far, as a number: each lane at most 9, widened pairwise.
    static std::uint64_t no_sums() {
        return 0;
    }
    static std::uint64_t plus(std::uint64_t sum, V added) {
        const V sums = wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(added));
        return sum + wasm_u32x4_extract_lane(sums, 0) + wasm_u32x4_extract_lane(sums, 1) +
               wasm_u32x4_extract_lane(sums, 2) + wasm_u32x4_extract_lane(sums, 3);
    }
    static std::uint64_t total(std::uint64_t sum) {
        return sum;
    }

    static std::uint64_t newlines(const char* block) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const V found =
                wasm_i8x16_eq(load(block + std::size_t{16} * i), wasm_u8x16_splat('\n'));
            bits |= std::uint64_t{static_cast<std::uint16_t>(wasm_i8x16_bitmask(found))}
                    << (16 * i);
        }
        return bits;
    }
};

using Simd128 = kernel::VectorLoops<Simd128Vectors>;

} // namespace

#endif // __wasm_simd128__

namespace {

// The LFs of the 64 bytes at `block`, as bits.
std::uint64_t newlines(const char* block) {
#ifdef __wasm_simd128__
    return Simd128Vectors::newlines(block);
#else
    std::uint64_t bits = 0;
    for (unsigned i = 0; i < 64; ++i) {
        bits |= static_cast<std::uint64_t>(block[i] == '\n' ? 1U : 0U) << i;
    }
    return bits;
#endif
}

void add(check_digit_state& line, const char* text, std::size_t size) {
#ifdef __wasm_simd128__
    Simd128::add(line, text, size);
#else
    line = checkdigit::feed(line, std::string_view(text, size)); // as the portable path does
#endif
}

} // namespace

// For each line of text[0, size) that ends in LF: its check character in `checks` and the offset
// of its LF in `ends`, as checkdigit-batch answers whole lines (a CR before the LF is not the
// line's); `size` bytes of room in `checks` and `size` entries in `ends`, and 64 bytes after the
// text that may be read. Gives the number of lines.
extern "C" __attribute__((export_name("check_lines"))) std::uint32_t
check_lines(const char* text, std::uint32_t size, char* checks, std::uint32_t* ends) {
    std::uint32_t count = 0;
    std::uint32_t start = 0;
    for (std::uint32_t block = 0; block < size; block += 64) {
        std::uint64_t bits = newlines(text + block);
        if (size - block < 64) {
            bits &= (std::uint64_t{1} << (size - block)) - 1U;
        }
        for (; bits != 0; bits &= bits - 1U) {
            const std::uint32_t end = block + static_cast<std::uint32_t>(kernel::lowest_bit(bits));
            const std::uint32_t length =
                end - start - (end > start && text[end - 1] == '\r' ? 1U : 0U);
            check_digit_state line{};
            add(line, text + start, length);
            checks[count] = checkdigit::finish(line);
            ends[count++] = end;
            start = end + 1;
        }
    }
    return count;
}

// How many bytes after its text the kernel may read.
extern "C" __attribute__((export_name("padding"))) std::uint32_t padding() {
    return line_kernel_padding;
}
