// One byte with the operations of a vector's lanes, at compile time: the vector paths write their
// lane arithmetic once for any lanes, and this instance of it is checked against the header for
// every byte value by static_assert.
#ifndef CHECKDIGIT_KERNEL_ONE_LANE_H
#define CHECKDIGIT_KERNEL_ONE_LANE_H

#include <cstdint>

namespace kernel {

struct OneLane {
    using V = std::uint8_t;
    using Table = const std::uint8_t*; // 16 entries

    static constexpr V bytes(unsigned char byte) {
        return byte;
    }
    static constexpr V add(V a, V b) {
        return static_cast<V>(a + b);
    }
    static constexpr V subtract(V a, V b) {
        return static_cast<V>(a - b);
    }
    static constexpr V minimum(V a, V b) {
        return a < b ? a : b;
    }
    static constexpr V equal(V a, V b) {
        return a == b ? 0xFF : 0;
    }
    static constexpr V both(V a, V b) {
        return static_cast<V>(a & b);
    }
    static constexpr V either(V a, V b) {
        return static_cast<V>(a | b);
    }
    static constexpr V but_not(V a, V b) {
        return static_cast<V>(a & ~b);
    }
    // `if_set` where `mask` is 0xFF, `if_clear` where it is 0.
    static constexpr V select(V mask, V if_set, V if_clear) {
        return either(both(mask, if_set), but_not(if_clear, mask));
    }
    static constexpr V high_nibbles(V a) {
        return static_cast<V>(a >> 4U);
    }
    static constexpr V low_nibbles(V a) {
        return static_cast<V>(a & 15U);
    }
    // A lookup by a nibble, or by an index with the top bit, which the byte shuffles of AVX2,
    // NEON and SIMD128 all look up as 0; they differ between, where this gives a byte that no
    // check of the lookups takes.
    static constexpr V look_up(Table table, V index) {
        return index < 16 ? table[index] : index >= 0x80 ? 0 : 0xEE;
    }
};

} // namespace kernel

#endif
