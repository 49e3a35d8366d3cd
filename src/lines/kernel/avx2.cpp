// The AVX2 path: bytes looked up by nibble in tables from the header, 32 lanes at once.
#include "nibble_tables.h"
#include "paths.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>

#ifdef CHECKDIGIT_KERNEL_X86

#include <immintrin.h>

// The loops also take BMI1 (tzcnt, blsr), which the processors with AVX2 have; the choice of
// path checks for both.
#define CHECKDIGIT_LOOP_TARGET CHECKDIGIT_TARGET("avx2,bmi")
#include "vector_loops.h"

namespace {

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
    CHECKDIGIT_TARGET("avx2") static V either(V a, V b) {
        return _mm256_or_si256(a, b);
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
    // A table in each half; a vector kept in an object would need the object aligned to 32
    // bytes wherever it is copied, so the tables are loaded where they are used.
    CHECKDIGIT_TARGET("avx2") static Table table(const std::uint8_t (&entries)[16]) {
        return _mm256_broadcastsi128_si256(
            _mm_loadu_si128(static_cast<const __m128i*>(static_cast<const void*>(entries))));
    }
};

// The lane operations that the shared loops take, on AVX2's 32 lanes.
struct Avx2Vectors : kernel::NibbleVectors<Avx2Lanes> {
    static constexpr std::size_t width = 32;

    CHECKDIGIT_TARGET("avx2") static V load(const void* at) {
        return _mm256_loadu_si256(static_cast<const V*>(at));
    }
    CHECKDIGIT_TARGET("avx2") static void store(void* at, V lanes) {
        _mm256_storeu_si256(static_cast<V*>(at), lanes);
    }
    CHECKDIGIT_TARGET("avx2") static V none() {
        return _mm256_setzero_si256();
    }
    CHECKDIGIT_TARGET("avx2") static bool any(V lanes) {
        return _mm256_testz_si256(lanes, lanes) == 0;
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

    // For the prefix sums: two groups of 16 lanes.
    CHECKDIGIT_TARGET("avx2") static V shift_in(V before, V lanes) {
        return _mm256_alignr_epi8(lanes, _mm256_permute2x128_si256(before, lanes, 0x21), 15);
    }
    CHECKDIGIT_TARGET("avx2") static V prefix_in_groups(V lanes) {
        lanes = _mm256_add_epi8(lanes, _mm256_slli_si256(lanes, 2));
        lanes = _mm256_add_epi8(lanes, _mm256_slli_si256(lanes, 4));
        return _mm256_add_epi8(lanes, _mm256_slli_si256(lanes, 8));
    }
    CHECKDIGIT_TARGET("avx2") static V last_pair_in_groups(V lanes) {
        return _mm256_shuffle_epi8(lanes, _mm256_set1_epi16(0x0F0E)); // bytes 14 and 15
    }
    CHECKDIGIT_TARGET("avx2") static V across_groups(V lanes) {
        const V low_group = last_pair_in_groups(lanes);
        return _mm256_add_epi8(lanes, _mm256_permute2x128_si256(low_group, low_group, 0x08));
    }
    CHECKDIGIT_TARGET("avx2") static V last_pair(V lanes) {
        const V pairs = last_pair_in_groups(lanes);
        return _mm256_permute2x128_si256(pairs, pairs, 0x11);
    }
    CHECKDIGIT_TARGET("avx2") static std::uint64_t bits(const V (&lanes)[2]) {
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes[0]))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(lanes[1]))} << 32U;
    }
};

} // namespace

const kernel::Operations kernel::avx2 = kernel::path_operations<Avx2Vectors>();

#endif // CHECKDIGIT_KERNEL_X86
