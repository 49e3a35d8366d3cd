// The NEON path: bytes looked up by nibble in tables from the header, like AVX2, 16 lanes at
// once, so that a line of up to 32 bytes is two vectors.
#include "line_loop.h"
#include "nibble_tables.h"
#include "paths.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>

#ifdef CHECKDIGIT_KERNEL_NEON

#include <arm_neon.h>

namespace {

using kernel::lanes_below;
using kernel::nibble_tables;
using kernel::weight_two_lanes;

struct Neon {
    using V = uint8x16_t;

    static V load(const void* at) {
        return vld1q_u8(static_cast<const std::uint8_t*>(at));
    }

    Neon()
        : value_of_high(vld1q_u8(nibble_tables.value_of_high)),
          class_of_high(vld1q_u8(nibble_tables.class_of_high)),
          classes_of_low(vld1q_u8(nibble_tables.classes_of_low)),
          doubled(vld1q_u8(nibble_tables.doubled)) {}

    static V less_ten_if_above(V a) {
        return vminq_u8(a, vsubq_u8(a, vdupq_n_u8(10)));
    }

    V added(V text, V weight_two, V lanes, V& unsupported) const {
        const V high = vshrq_n_u8(text, 4);
        const V low = vandq_u8(text, vdupq_n_u8(0x0F));
        const V classes =
            vandq_u8(vqtbl1q_u8(class_of_high, high), vqtbl1q_u8(classes_of_low, low));
        unsupported = vorrq_u8(unsupported, vandq_u8(lanes, vceqzq_u8(classes)));
        V value = vaddq_u8(vqtbl1q_u8(value_of_high, high), low);
        value = less_ten_if_above(less_ten_if_above(value));
        value = vbicq_u8(value, vceqq_u8(text, vdupq_n_u8('-')));
        return vandq_u8(lanes, vbslq_u8(weight_two, vqtbl1q_u8(doubled, value), value));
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

    // The sum of 32 bytes from `text`, of which `size` count.
    std::uint32_t sum_of_32(const char* text, std::size_t size, V weight_two,
                            V& unsupported) const {
        const V low_lanes = load(lanes_below(size, 16));
        const V high_lanes = load(lanes_below(size < 16 ? 0 : size - 16, 16));
        const V low = added(load(text), weight_two, low_lanes, unsupported);
        const V high = added(load(text + 16), weight_two, high_lanes, unsupported);
        return vaddlvq_u8(vaddq_u8(low, high));
    }

    char short_check(const char* text, std::size_t size) const {
        V unsupported = vdupq_n_u8(0);
        const std::uint32_t sum = sum_of_32(text, size, load(weight_two_lanes[0]), unsupported);
        return LineSum{sum, false, vmaxvq_u8(unsupported) != 0}.check_character();
    }

    void add(LineSum& line, const char* text, std::size_t size) const {
        const V weight_two = load(weight_two_lanes[line.odd_length ? 1 : 0]);
        std::uint64_t sum = 0;
        V unsupported = vdupq_n_u8(0);
        for (std::size_t at = 0; at < size; at += 32) {
            sum += sum_of_32(text + at, size - at, weight_two, unsupported);
        }
        line.sum += sum;
        line.unsupported = line.unsupported || vmaxvq_u8(unsupported) != 0;
        line.odd_length = line.odd_length != ((size & 1U) != 0);
    }

    V value_of_high;
    V class_of_high;
    V classes_of_low;
    V doubled;
};

std::size_t check_characters_neon(const char* text, std::size_t size, LineCode code,
                                  std::uint32_t* ends, char* checks) {
    return kernel::check_characters<Neon>(text, size, code, ends, checks);
}

void add_neon(LineSum& line, const char* text, std::size_t size) {
    Neon().add(line, text, size);
}

} // namespace

const kernel::Operations kernel::neon = {check_characters_neon, add_neon};

#endif // CHECKDIGIT_KERNEL_NEON
