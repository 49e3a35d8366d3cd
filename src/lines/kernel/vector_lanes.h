// What the vector paths share. They classify 16 or 32 bytes of a line at once, from its first
// byte, so lane i holds position i and the weights are a fixed pattern of lanes: each byte's
// weighted value by its class in a mask of the first n lanes, then one sum of the lanes (psadbw
// on x86) and one test of the unsupported lanes. A line of up to 32 bytes takes one vector with
// AVX2 and two with SSE2 or NEON.
#ifndef CHECKDIGIT_KERNEL_VECTOR_LANES_H
#define CHECKDIGIT_KERNEL_VECTOR_LANES_H

#include <cstddef>

namespace kernel {

// Lanes of 0xFF where a byte with weight 2 stands, for a piece that starts at an even and at an
// odd position of its line.
alignas(32) inline constexpr unsigned char weight_two_lanes[2][32] = {
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0,
     0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},
    {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF,
     0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}};

// 32 lanes of 0xFF then 32 of 0: the bytes from (32 - n) cover the first n lanes.
inline constexpr unsigned char first_lanes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// A mask of the first n lanes of a vector `width` lanes wide.
inline const unsigned char* lanes_below(std::size_t n, std::size_t width) {
    return first_lanes + 32 - (n < width ? n : width);
}

} // namespace kernel

#endif
