// One byte with the operations of a vector's lanes, at compile time: the vector paths write their
// lane arithmetic once for any lanes, and this instance of it is checked against the header for
// every byte value by static_assert.
#ifndef CHECKDIGIT_KERNEL_ONE_LANE_H
#define CHECKDIGIT_KERNEL_ONE_LANE_H

#include "check_digit.h"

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

// Whether a path's lane arithmetic on OneLane gives the header's weighted values for every byte
// value at both weights: `value` (a byte's value, below 10 and 0 for an LF where the byte has no
// class, whose lane it sets in `unsupported`), `doubled` (a value at weight 2) and `weighted` (a
// byte's value at weight 2 where the lane of `weight_two` is set, else at weight 1, and its lane
// in `unsupported` as `value` gives it).
template <typename Value, typename Doubled, typename Weighted>
constexpr bool lane_follows_header(Value value, Doubled doubled, Weighted weighted) {
    const auto& added = checkdigit::detail::weighted_values.added;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const auto text = static_cast<std::uint8_t>(byte);
        const bool supported = added[1][byte] != checkdigit::detail::unsupported;
        std::uint8_t unsupported = 0;
        const std::uint8_t single = value(text, unsupported);
        std::uint8_t weighted_unsupported[2] = {};
        const std::uint8_t at_weight[2] = {weighted(text, 0xFF, weighted_unsupported[0]),
                                           weighted(text, 0, weighted_unsupported[1])};
        const bool agrees =
            supported ? unsupported == 0 && single == added[1][byte] &&
                            doubled(single) == added[0][byte] && at_weight[0] == added[0][byte] &&
                            at_weight[1] == added[1][byte] && weighted_unsupported[0] == 0 &&
                            weighted_unsupported[1] == 0
                      : unsupported == 0xFF && single < 10 && (byte != '\n' || single == 0) &&
                            weighted_unsupported[0] == 0xFF && weighted_unsupported[1] == 0xFF;
        if (!agrees) {
            return false;
        }
    }
    return true;
}

} // namespace kernel

#endif
