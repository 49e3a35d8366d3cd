// The NEON path: bytes looked up by nibble in tables from the header, like AVX2, 16 lanes at
// once, so that a line of up to 32 bytes is two vectors.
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

using kernel::nibble_tables;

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
};

// The lane operations that the shared loops take, on NEON's 16 lanes.
struct NeonVectors {
    using V = uint8x16_t;
    static constexpr std::size_t width = 16;

    static V load(const void* at) {
        return vld1q_u8(static_cast<const std::uint8_t*>(at));
    }
    static V none() {
        return vdupq_n_u8(0);
    }
    static bool any(V lanes) {
        return vmaxvq_u8(lanes) != 0;
    }

    // The tables are loaded once for a call of the kernel, not once for each vector.
    NeonVectors()
        : tables{vld1q_u8(nibble_tables.value_of_high), vld1q_u8(nibble_tables.class_of_high),
                 vld1q_u8(nibble_tables.classes_of_low), vld1q_u8(nibble_tables.doubled)} {}

    V added(V text, V weight_two, V lanes, V& unsupported) const {
        V classes = vdupq_n_u8(0);
        const V weighted = tables.weighted(text, weight_two, classes);
        unsupported = vorrq_u8(unsupported, vandq_u8(lanes, vceqzq_u8(classes)));
        return vandq_u8(lanes, weighted);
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

    // Each byte's bit, as x86's movemask gives it: the lanes of each vector are weighed by
    // their bit and added pairwise down to 8 bytes.
    static std::uint64_t newlines(const char* block) {
        static constexpr std::uint8_t bit_of_lane[16] = {1, 2, 4, 8, 16, 32, 64, 128,
                                                         1, 2, 4, 8, 16, 32, 64, 128};
        const V bit = vld1q_u8(bit_of_lane);
        const V newline = vdupq_n_u8('\n');
        V found[4];
        for (unsigned i = 0; i < 4; ++i) {
            found[i] = vandq_u8(vceqq_u8(load(block + std::size_t{16} * i), newline), bit);
        }
        V sums = vpaddq_u8(vpaddq_u8(found[0], found[1]), vpaddq_u8(found[2], found[3]));
        sums = vpaddq_u8(sums, sums);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
    }

    kernel::NibbleLookup<NeonLanes> tables;
};

using Neon = kernel::VectorLoops<NeonVectors>;

std::size_t check_characters_neon(const char* text, std::size_t size, LineCode code,
                                  std::uint32_t* ends, char* checks) {
    return kernel::check_characters<Neon>(text, size, code, ends, checks);
}

void add_neon(check_digit_state& line, const char* text, std::size_t size) {
    Neon().add(line, text, size);
}

} // namespace

const kernel::Operations kernel::neon = {check_characters_neon, add_neon};

#endif // CHECKDIGIT_KERNEL_NEON
