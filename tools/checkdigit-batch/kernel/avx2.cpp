// The AVX2 path: bytes looked up by nibble in tables from the header, 32 lanes at once, so that a
// line of up to 32 bytes is one vector.
#include "line_loop.h"
#include "nibble_tables.h"
#include "paths.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>

#ifdef CHECKDIGIT_KERNEL_X86

#include <immintrin.h>

namespace {

using kernel::lanes_below;
using kernel::nibble_tables;
using kernel::weight_two_lanes;

struct Avx2 {
    using V = __m256i;

    CHECKDIGIT_TARGET("avx2") static V load(const void* at) {
        return _mm256_loadu_si256(static_cast<const V*>(at));
    }
    CHECKDIGIT_TARGET("avx2") static V table(const std::uint8_t (&entries)[16]) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(static_cast<const __m128i*>(static_cast<const void*>(entries))));
    }
    CHECKDIGIT_TARGET("avx2") V less_ten_if_above(V a) const {
        return _mm256_min_epu8(a, _mm256_sub_epi8(a, ten));
    }

    CHECKDIGIT_TARGET("avx2")
    Avx2()
        : low_nibble(_mm256_set1_epi8(0x0F)), ten(_mm256_set1_epi8(10)),
          dash(_mm256_set1_epi8('-')), newline(_mm256_set1_epi8('\n')),
          value_of_high(table(nibble_tables.value_of_high)),
          class_of_high(table(nibble_tables.class_of_high)),
          classes_of_low(table(nibble_tables.classes_of_low)),
          doubled(table(nibble_tables.doubled)) {}

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    CHECKDIGIT_TARGET("avx2") V added(V text, V weight_two, V lanes, V& unsupported) const {
        const V high = _mm256_and_si256(_mm256_srli_epi16(text, 4), low_nibble);
        const V low = _mm256_and_si256(text, low_nibble);
        const V classes = _mm256_and_si256(_mm256_shuffle_epi8(class_of_high, high),
                                           _mm256_shuffle_epi8(classes_of_low, low));
        unsupported = _mm256_or_si256(
            unsupported,
            _mm256_and_si256(lanes, _mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
        V value = _mm256_add_epi8(_mm256_shuffle_epi8(value_of_high, high), low); // at most 30
        value = less_ten_if_above(less_ten_if_above(value));
        value = _mm256_andnot_si256(_mm256_cmpeq_epi8(text, dash), value);
        const V weighted =
            _mm256_blendv_epi8(value, _mm256_shuffle_epi8(doubled, value), weight_two);
        return _mm256_and_si256(lanes, weighted);
    }

    CHECKDIGIT_TARGET("avx2") std::uint64_t newlines(const char* block) const {
        const V low = _mm256_cmpeq_epi8(load(block), newline);
        const V high = _mm256_cmpeq_epi8(load(block + 32), newline);
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32U;
    }

    CHECKDIGIT_TARGET("avx2") static std::uint64_t total(V sums) {
        __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        half = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
        std::uint64_t sum = 0;
        _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(&sum)), half);
        return sum;
    }

    CHECKDIGIT_TARGET("avx2") char short_check(const char* text, std::size_t size) const {
        V unsupported = _mm256_setzero_si256();
        const V weighted =
            added(load(text), load(weight_two_lanes[0]), load(lanes_below(size, 32)), unsupported);
        const V sums = _mm256_sad_epu8(weighted, _mm256_setzero_si256());
        // Four sums of at most 72 each, in the low 16 bits of 64-bit lanes.
        const __m128i half =
            _mm_add_epi32(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        const auto sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(half)) +
                         static_cast<std::uint32_t>(_mm_extract_epi16(half, 4));
        return LineSum{sum, false, _mm256_testz_si256(unsupported, unsupported) == 0}
            .check_character();
    }

    CHECKDIGIT_TARGET("avx2") void add(LineSum& line, const char* text, std::size_t size) const {
        const V weight_two = load(weight_two_lanes[line.odd_length ? 1 : 0]);
        V sums = _mm256_setzero_si256();
        V unsupported = _mm256_setzero_si256();
        for (std::size_t at = 0; at < size; at += 32) {
            const V weighted =
                added(load(text + at), weight_two, load(lanes_below(size - at, 32)), unsupported);
            sums = _mm256_add_epi64(sums, _mm256_sad_epu8(weighted, _mm256_setzero_si256()));
        }
        line.sum += total(sums);
        line.unsupported = line.unsupported || _mm256_testz_si256(unsupported, unsupported) == 0;
        line.odd_length = line.odd_length != ((size & 1U) != 0);
    }

    V low_nibble;
    V ten;
    V dash;
    V newline;
    V value_of_high;
    V class_of_high;
    V classes_of_low;
    V doubled;
};

CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN std::size_t check_characters_avx2(const char* text, std::size_t size,
                                                     LineCode code, std::uint32_t* ends,
                                                     char* checks) {
    return kernel::check_characters<Avx2>(text, size, code, ends, checks);
}

CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN void add_avx2(LineSum& line, const char* text, std::size_t size) {
    Avx2().add(line, text, size);
}

} // namespace

const kernel::Operations kernel::avx2 = {check_characters_avx2, add_avx2};

#endif // CHECKDIGIT_KERNEL_X86
