// The lane operations of the SIMD128 path, in a header of their own: the path's unit builds the
// kernel's loops on them, and computeLines' WebAssembly module, which must stay small enough for a
// browser to compile at once, instantiates the compute loop alone from them.
#ifndef CHECKDIGIT_KERNEL_SIMD128_LANES_H
#define CHECKDIGIT_KERNEL_SIMD128_LANES_H

#include "nibble_tables.h"

#include <cstddef>
#include <cstdint>

#include <wasm_simd128.h>

#define CHECKDIGIT_LOOP_TARGET
#include "vector_loops.h"

namespace kernel {

// In each unit a type of its own, whose loops the compiler inlines where they are used once.
namespace { // NOLINT(cert-dcl59-cpp): each includer wants a type of its own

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
    static Table table(const std::uint8_t (&entries)[16]) {
        return wasm_v128_load(entries);
    }
};

// The lane operations that the shared loops take, on SIMD128's 16 lanes.
struct Simd128Vectors : NibbleVectors<Simd128Lanes> {
    static constexpr std::size_t width = 16;

    static V load(const void* at) {
        return wasm_v128_load(at);
    }
    static void store(void* at, V lanes) {
        wasm_v128_store(at, lanes);
    }
    static V none() {
        return wasm_u8x16_splat(0);
    }
    static bool any(V lanes) {
        return wasm_v128_any_true(lanes);
    }

    // The sum so far, in four lanes of 32 bits: 16 lanes of at most 9 each add up to little.
    static V no_sums() {
        return none();
    }
    static V plus(V sums, V added) {
        return wasm_i32x4_add(
            sums, wasm_u32x4_extadd_pairwise_u16x8(wasm_u16x8_extadd_pairwise_u8x16(added)));
    }
    static std::uint64_t total(V sums) {
        return std::uint64_t{wasm_u32x4_extract_lane(sums, 0)} + wasm_u32x4_extract_lane(sums, 1) +
               wasm_u32x4_extract_lane(sums, 2) + wasm_u32x4_extract_lane(sums, 3);
    }

    // For the prefix sums: one group of 16 lanes.
    // The last lane of `before`, then the lanes but the last.
    static V shift_in(V before, V lanes) {
        return wasm_i8x16_shuffle(before, lanes, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27,
                                  28, 29, 30);
    }
    // Each lane plus those 2, 4, 6, ... lanes before it.
    static V prefix_in_groups(V lanes) {
        const V zero = none();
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

} // namespace

} // namespace kernel

#endif
