// The SSE2 path. SSE2 has no byte lookup, so a byte's class is a range, found by unsigned
// comparisons, and its value an offset from the range's first byte, modulo 10. That arithmetic
// is written once for any lanes: SSE2's 16, and one byte at compile time, where it is checked
// against the header's weighted values for every byte value. The offsets come from the header,
// so that a change of the rules either reaches this path or stops the build.
#include "check_digit.h"
#include "one_lane.h"
#include "paths.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>

#ifdef CHECKDIGIT_KERNEL_X86

#include <immintrin.h>

#define CHECKDIGIT_LOOP_TARGET CHECKDIGIT_TARGET("sse2")
#include "vector_loops.h"

namespace {

using kernel::OneLane;

// The lane operations that the ranges take, on SSE2's 16 lanes.
struct Sse2Lanes {
    using V = __m128i;

    CHECKDIGIT_TARGET("sse2") static V bytes(unsigned char byte) {
        return _mm_set1_epi8(static_cast<char>(byte));
    }
    CHECKDIGIT_TARGET("sse2") static V add(V a, V b) {
        return _mm_add_epi8(a, b);
    }
    CHECKDIGIT_TARGET("sse2") static V subtract(V a, V b) {
        return _mm_sub_epi8(a, b);
    }
    CHECKDIGIT_TARGET("sse2") static V minimum(V a, V b) {
        return _mm_min_epu8(a, b);
    }
    CHECKDIGIT_TARGET("sse2") static V equal(V a, V b) {
        return _mm_cmpeq_epi8(a, b);
    }
    CHECKDIGIT_TARGET("sse2") static V both(V a, V b) {
        return _mm_and_si128(a, b);
    }
    CHECKDIGIT_TARGET("sse2") static V either(V a, V b) {
        return _mm_or_si128(a, b);
    }
    CHECKDIGIT_TARGET("sse2") static V but_not(V a, V b) {
        return _mm_andnot_si128(b, a);
    }
};

// The value of the first byte of each range, by the header.
constexpr std::uint8_t digit_offset = checkdigit::detail::character_value('0');
constexpr std::uint8_t letter_offset = checkdigit::detail::character_value('a');

// a - b where a >= b, else a: what a conditional subtraction leaves, with no branch.
template <typename Lanes>
CHECKDIGIT_TARGET("sse2")
constexpr typename Lanes::V less_if_above(typename Lanes::V a, unsigned char b) {
    return Lanes::minimum(a, Lanes::subtract(a, Lanes::bytes(b)));
}

// Lanes of 0xFF where `a` is at most `limit`, unsigned.
template <typename Lanes>
CHECKDIGIT_TARGET("sse2")
constexpr typename Lanes::V at_most(typename Lanes::V a, unsigned char limit) {
    return Lanes::equal(Lanes::minimum(a, Lanes::bytes(limit)), a);
}

// Each byte's value, 0 for a byte of no class, whose lanes `unsupported` gets as 0xFF.
template <typename Lanes>
CHECKDIGIT_TARGET("sse2")
constexpr typename Lanes::V
    value_by_ranges(typename Lanes::V text, typename Lanes::V& unsupported) {
    using V = typename Lanes::V;
    const V digit = Lanes::subtract(text, Lanes::bytes('0'));
    const V is_digit = at_most<Lanes>(digit, 9);
    const V letter = Lanes::subtract(Lanes::either(text, Lanes::bytes(0x20)), Lanes::bytes('a'));
    const V is_letter = at_most<Lanes>(letter, 25);
    const V in_ranges = Lanes::either(is_digit, is_letter);
    const V supported =
        Lanes::either(in_ranges, Lanes::either(Lanes::equal(text, Lanes::bytes('*')),
                                               Lanes::equal(text, Lanes::bytes('-'))));
    unsupported = Lanes::but_not(Lanes::bytes(0xFF), supported);
    // The smaller of the two offsets from the ranges' first bytes is a digit's or a letter's own:
    // a digit's from 'a' wraps round to above 200, a letter's from '0' is at least 10 more than
    // its own. At most 25 + 9 before the modulo, which conditional subtractions of 20 and then 10
    // make; 0 for a byte in neither range.
    const V value = Lanes::minimum(Lanes::add(digit, Lanes::bytes(digit_offset)),
                                   Lanes::add(letter, Lanes::bytes(letter_offset)));
    return Lanes::both(in_ranges, less_if_above<Lanes>(less_if_above<Lanes>(value, 20), 10));
}

template <typename Lanes>
CHECKDIGIT_TARGET("sse2")
constexpr typename Lanes::V doubled_by_ranges(typename Lanes::V value) {
    return less_if_above<Lanes>(Lanes::add(value, value), 9);
}

// What each byte of `text` adds to the sum, at weight 2 in the lanes of `weight_two` and 1 in
// the others.
template <typename Lanes>
CHECKDIGIT_TARGET("sse2")
// NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
constexpr typename Lanes::V weighted_by_ranges(typename Lanes::V text, typename Lanes::V weight_two,
                                               typename Lanes::V& unsupported) {
    const typename Lanes::V value = value_by_ranges<Lanes>(text, unsupported);
    return Lanes::either(Lanes::both(weight_two, doubled_by_ranges<Lanes>(value)),
                         Lanes::but_not(value, weight_two));
}

constexpr bool ranges_follow_header() {
    return kernel::lane_follows_header(
        [](std::uint8_t text, std::uint8_t& unsupported) {
            return value_by_ranges<OneLane>(text, unsupported);
        },
        [](std::uint8_t value) { return doubled_by_ranges<OneLane>(value); },
        [](std::uint8_t text, std::uint8_t weight_two, std::uint8_t& unsupported) {
            return weighted_by_ranges<OneLane>(text, weight_two, unsupported);
        });
}
static_assert(ranges_follow_header(),
              "the rules in check_digit.h need more than the ranges of SSE2");

// The lane operations that the shared loops take, on SSE2's 16 lanes.
struct Sse2Vectors : Sse2Lanes {
    static constexpr std::size_t width = 16;

    CHECKDIGIT_TARGET("sse2") static V load(const void* at) {
        return _mm_loadu_si128(static_cast<const V*>(at));
    }
    CHECKDIGIT_TARGET("sse2") static void store(void* at, V lanes) {
        _mm_storeu_si128(static_cast<V*>(at), lanes);
    }
    CHECKDIGIT_TARGET("sse2") static V none() {
        return _mm_setzero_si128();
    }
    CHECKDIGIT_TARGET("sse2") static bool any(V lanes) {
        return _mm_movemask_epi8(lanes) != 0;
    }

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    CHECKDIGIT_TARGET("sse2") static V weighted(V text, V weight_two, V& unsupported) {
        return weighted_by_ranges<Sse2Lanes>(text, weight_two, unsupported);
    }

    // Sums in two 64-bit lanes.
    CHECKDIGIT_TARGET("sse2") static V no_sums() {
        return _mm_setzero_si128();
    }
    CHECKDIGIT_TARGET("sse2") static V plus(V sums, V added) {
        return _mm_add_epi64(sums, _mm_sad_epu8(added, _mm_setzero_si128()));
    }
    CHECKDIGIT_TARGET("sse2") static std::uint64_t total(V sums) {
        sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
        std::uint64_t sum = 0;
        _mm_storel_epi64(static_cast<V*>(static_cast<void*>(&sum)), sums);
        return sum;
    }

    // For the prefix sums: one group of 16 lanes.
    CHECKDIGIT_TARGET("sse2") static V value(V text, V& unsupported) {
        return value_by_ranges<Sse2Lanes>(text, unsupported);
    }
    CHECKDIGIT_TARGET("sse2") static V doubled(V value) {
        return doubled_by_ranges<Sse2Lanes>(value);
    }
    CHECKDIGIT_TARGET("sse2") static V shift_in(V before, V lanes) {
        return _mm_or_si128(_mm_slli_si128(lanes, 1), _mm_srli_si128(before, 15));
    }
    CHECKDIGIT_TARGET("sse2") static V prefix_in_groups(V lanes) {
        lanes = _mm_add_epi8(lanes, _mm_slli_si128(lanes, 2));
        lanes = _mm_add_epi8(lanes, _mm_slli_si128(lanes, 4));
        return _mm_add_epi8(lanes, _mm_slli_si128(lanes, 8));
    }
    CHECKDIGIT_TARGET("sse2") static V across_groups(V lanes) {
        return lanes;
    }
    CHECKDIGIT_TARGET("sse2") static V last_pair(V lanes) {
        return _mm_shuffle_epi32(_mm_shufflehi_epi16(lanes, 0xFF), 0xFF);
    }
    CHECKDIGIT_TARGET("sse2") static std::uint64_t bits(const V (&lanes)[4]) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 4; ++i) {
            bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(lanes[i]))}
                    << (16 * i);
        }
        return bits;
    }
};

} // namespace

const kernel::Operations kernel::sse2 = kernel::path_operations<Sse2Vectors>();

#endif // CHECKDIGIT_KERNEL_X86
