// The AVX2 path: bytes looked up by nibble in tables from the header, 32 lanes at once, so that a
// line of up to 32 bytes is one vector.
#include "nibble_tables.h"
#include "paths.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>

#ifdef CHECKDIGIT_KERNEL_X86

#include <immintrin.h>

#define CHECKDIGIT_LOOP_TARGET CHECKDIGIT_TARGET("avx2")
#include "vector_loops.h"

namespace {

using kernel::nibble_tables;

// The lane operations of the nibble lookup, on AVX2's 32 lanes.
struct Avx2Lanes {
    using V = __m256i;
    using Table = V; // the 16 entries in each half

    CHECKDIGIT_TARGET("avx2") static V bytes(unsigned char byte) {
        return _mm256_set1_epi8(static_cast<char>(byte));
    }
    CHECKDIGIT_TARGET("avx2") static V add(V a, V b) {
        return _mm256_add_epi8(a, b);
    }
    CHECKDIGIT_TARGET("avx2") static V subtract(V a, V b) {
        return _mm256_sub_epi8(a, b);
    }
    CHECKDIGIT_TARGET("avx2") static V minimum(V a, V b) {
        return _mm256_min_epu8(a, b);
    }
    CHECKDIGIT_TARGET("avx2") static V equal(V a, V b) {
        return _mm256_cmpeq_epi8(a, b);
    }
    CHECKDIGIT_TARGET("avx2") static V both(V a, V b) {
        return _mm256_and_si256(a, b);
    }
    CHECKDIGIT_TARGET("avx2") static V but_not(V a, V b) {
        return _mm256_andnot_si256(b, a);
    }
    CHECKDIGIT_TARGET("avx2") static V select(V mask, V if_set, V if_clear) {
        return _mm256_blendv_epi8(if_clear, if_set, mask);
    }
    CHECKDIGIT_TARGET("avx2") static V high_nibbles(V a) {
        return _mm256_and_si256(_mm256_srli_epi16(a, 4), bytes(0x0F));
    }
    CHECKDIGIT_TARGET("avx2") static V low_nibbles(V a) {
        return _mm256_and_si256(a, bytes(0x0F));
    }
    CHECKDIGIT_TARGET("avx2") static V look_up(Table table, V nibbles) {
        return _mm256_shuffle_epi8(table, nibbles);
    }
};

// The lane operations that the shared loops take, on AVX2's 32 lanes.
struct Avx2Vectors {
    using V = __m256i;
    static constexpr std::size_t width = 32;

    CHECKDIGIT_TARGET("avx2") static V load(const void* at) {
        return _mm256_loadu_si256(static_cast<const V*>(at));
    }
    CHECKDIGIT_TARGET("avx2") static V table(const std::uint8_t (&entries)[16]) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(static_cast<const __m128i*>(static_cast<const void*>(entries))));
    }
    CHECKDIGIT_TARGET("avx2") static V none() {
        return _mm256_setzero_si256();
    }
    CHECKDIGIT_TARGET("avx2") static bool any(V lanes) {
        return _mm256_testz_si256(lanes, lanes) == 0;
    }

    // What each byte adds to the sum, at the weights `weight_two` gives, in the lanes of
    // `lanes`; `unsupported` gains the lanes of bytes of no character class.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    CHECKDIGIT_TARGET("avx2") static V added(V text, V weight_two, V lanes, V& unsupported) {
        // Loaded here, where an optimising compiler takes them out of the loop: a vector kept
        // in the object would need the object aligned to 32 bytes wherever it is copied.
        const kernel::NibbleLookup<Avx2Lanes> tables{
            table(nibble_tables.value_of_high), table(nibble_tables.class_of_high),
            table(nibble_tables.classes_of_low), table(nibble_tables.doubled)};
        V classes = _mm256_setzero_si256();
        const V weighted = tables.weighted(text, weight_two, classes);
        unsupported = _mm256_or_si256(
            unsupported,
            _mm256_and_si256(lanes, _mm256_cmpeq_epi8(classes, _mm256_setzero_si256())));
        return _mm256_and_si256(lanes, weighted);
    }

    // Sums in four 64-bit lanes.
    CHECKDIGIT_TARGET("avx2") static V no_sums() {
        return _mm256_setzero_si256();
    }
    CHECKDIGIT_TARGET("avx2") static V plus(V sums, V added) {
        return _mm256_add_epi64(sums, _mm256_sad_epu8(added, _mm256_setzero_si256()));
    }
    CHECKDIGIT_TARGET("avx2") static std::uint64_t total(V sums) {
        __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        half = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
        std::uint64_t sum = 0;
        _mm_storel_epi64(static_cast<__m128i*>(static_cast<void*>(&sum)), half);
        return sum;
    }

    CHECKDIGIT_TARGET("avx2") static std::uint64_t newlines(const char* block) {
        const V newline = _mm256_set1_epi8('\n');
        const V low = _mm256_cmpeq_epi8(load(block), newline);
        const V high = _mm256_cmpeq_epi8(load(block + 32), newline);
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32U;
    }
};

using Avx2 = kernel::VectorLoops<Avx2Vectors>;

CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN std::size_t check_characters_avx2(const char* text, std::size_t size,
                                                     LineCode code, std::uint32_t* ends,
                                                     char* checks) {
    return kernel::check_characters<Avx2>(text, size, code, ends, checks);
}

CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN void add_avx2(check_digit_state& line, const char* text, std::size_t size) {
    Avx2().add(line, text, size);
}

} // namespace

const kernel::Operations kernel::avx2 = {check_characters_avx2, add_avx2};

#endif // CHECKDIGIT_KERNEL_X86
