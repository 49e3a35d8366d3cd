// checkdigit-batch's line kernel as a WebAssembly module of its own, for computeLines. It is
// built twice, with SIMD128 and without, since a runtime without SIMD rejects any module that
// holds a vector instruction: the package takes the first that its runtime accepts. The SIMD128
// path looks each byte up by its two nibbles in the tables that the kernel builds from the
// header, as the NEON path does, 16 lanes at once; the other is the kernel's portable path.
#include "line_loop.h"
#include "nibble_tables.h"
#include "paths.h"

#include <cstddef>
#include <cstdint>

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
        V classes = wasm_u8x16_splat(0);
        const V weighted = tables().weighted(text, weight_two, classes);
        const V no_class = wasm_i8x16_eq(classes, wasm_u8x16_splat(0));
        unsupported = wasm_v128_or(unsupported, wasm_v128_and(lanes, no_class));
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

// For each line of text[0, size) that ends in LF: its check character in `checks` and the offset
// of its LF in `ends`, as LineKernel::check_characters gives them for whole lines; `size` bytes
// of room in `checks` and `size` entries in `ends`, and 64 bytes after the text that may be
// read. Gives the number of lines.
extern "C" __attribute__((export_name("check_lines"))) std::uint32_t
check_lines(const char* text, std::uint32_t size, char* checks, std::uint32_t* ends) {
#ifdef __wasm_simd128__
    return static_cast<std::uint32_t>(
        kernel::check_characters<Simd128>(text, size, LineCode::whole_line, ends, checks));
#else
    return static_cast<std::uint32_t>(
        kernel::portable.check_characters(text, size, LineCode::whole_line, ends, checks));
#endif
}

// How many bytes after its text the kernel may read.
extern "C" __attribute__((export_name("padding"))) std::uint32_t padding() {
    return line_kernel_padding;
}
