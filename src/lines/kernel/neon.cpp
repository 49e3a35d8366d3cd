// The NEON path: bytes looked up by nibble in tables from the header, like AVX2, 16 lanes at
// once.
#include "nibble_tables.h"
#include "paths.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>

#ifdef CHECKDIGIT_KERNEL_NEON

#include <arm_neon.h>

#define CHECKDIGIT_LOOP_TARGET
#include "vector_loops.h"

namespace {

// The lane operations of the nibble lookup, on NEON's 16 lanes.
struct NeonLanes {
    using V = uint8x16_t;
    using Table = V;

    static V bytes(unsigned char byte) {
        return vdupq_n_u8(byte);
    }
    static V add(V a, V b) {
        return vaddq_u8(a, b);
    }
    static V subtract(V a, V b) {
        return vsubq_u8(a, b);
    }
    static V minimum(V a, V b) {
        return vminq_u8(a, b);
    }
    static V equal(V a, V b) {
        return vceqq_u8(a, b);
    }
    static V both(V a, V b) {
        return vandq_u8(a, b);
    }
    static V either(V a, V b) {
        return vorrq_u8(a, b);
    }
    static V but_not(V a, V b) {
        return vbicq_u8(a, b);
    }
    static V select(V mask, V if_set, V if_clear) {
        return vbslq_u8(mask, if_set, if_clear);
    }
    static V high_nibbles(V a) {
        return vshrq_n_u8(a, 4);
    }
    static V low_nibbles(V a) {
        return vandq_u8(a, vdupq_n_u8(0x0F));
    }
    static V look_up(Table table, V nibbles) {
        return vqtbl1q_u8(table, nibbles);
    }
    static Table table(const std::uint8_t (&entries)[16]) {
        return vld1q_u8(entries);
    }
};

// The lane operations that the shared loops take, on NEON's 16 lanes.
struct NeonVectors : kernel::NibbleVectors<NeonLanes> {
    static constexpr std::size_t width = 16;

    static V load(const void* at) {
        return vld1q_u8(static_cast<const std::uint8_t*>(at));
    }
    static void store(void* at, V lanes) {
        vst1q_u8(static_cast<std::uint8_t*>(at), lanes);
    }
    static V none() {
        return vdupq_n_u8(0);
    }
    static bool any(V lanes) {
        return vmaxvq_u8(lanes) != 0;
    }

    // The sum so far, as a number.
    static std::uint64_t no_sums() {
        return 0;
    }
    static std::uint64_t plus(std::uint64_t sum, V added) {
        return sum + vaddlvq_u8(added);
    }
    static std::uint64_t total(std::uint64_t sum) {
        return sum;
    }

    // For the prefix sums: one group of 16 lanes.
    static V shift_in(V before, V lanes) {
        return vextq_u8(before, lanes, 15);
    }
    static V prefix_in_groups(V lanes) {
        const V zero = vdupq_n_u8(0);
        lanes = vaddq_u8(lanes, vextq_u8(zero, lanes, 14));
        lanes = vaddq_u8(lanes, vextq_u8(zero, lanes, 12));
        return vaddq_u8(lanes, vextq_u8(zero, lanes, 8));
    }
    static V across_groups(V lanes) {
        return lanes;
    }
    static V last_pair(V lanes) {
        return vreinterpretq_u8_u16(vdupq_laneq_u16(vreinterpretq_u16_u8(lanes), 7));
    }
    // Each byte's bit, as x86's movemask gives it: the lanes of each vector are weighed by
    // their bit and added pairwise down to 8 bytes.
    static std::uint64_t bits(const V (&lanes)[4]) {
        static constexpr std::uint8_t bit_of_lane[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                         1, 2, 4, 8, 16, 32, 64, 128};
        const V bit = vld1q_u8(bit_of_lane);
        V sums = vpaddq_u8(vpaddq_u8(vandq_u8(lanes[0], bit), vandq_u8(lanes[1], bit)),
                           vpaddq_u8(vandq_u8(lanes[2], bit), vandq_u8(lanes[3], bit)));
        sums = vpaddq_u8(sums, sums);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
    }
};

} // namespace

const kernel::Operations kernel::neon = kernel::path_operations<NeonVectors>();

#endif // CHECKDIGIT_KERNEL_NEON
