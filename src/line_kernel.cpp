/*
 * Computes one check character for each LF-terminated line of a buffer. The shared loop
 * check_lines first records the offset of each LF in `ends`, then passes the lines between them to
 * the `add` of its Path, which folds a piece into a LineSum: sum, unsupported flag and position
 * parity. The paths differ in how many bytes they classify at once, and are meant to agree with
 * the table in the header. LineKernel holds the two functions of one path and does not ask the
 * processor, so path_available has to be true for that path first.
 */
#include "line_kernel.h"

#include "check_digit.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define CHECKDIGIT_KERNEL_X86 1
#include <immintrin.h>
#ifdef _MSC_VER
#include <intrin.h>
#endif
#elif defined(__aarch64__) || defined(_M_ARM64)
#define CHECKDIGIT_KERNEL_NEON 1
#include <arm_neon.h>
#endif

// GCC and Clang compile a function for an instruction set beyond the build's baseline when it
// says so, and `flatten` pulls the shared line loop into it; MSVC needs neither.
#if defined(__GNUC__)
#define CHECKDIGIT_TARGET(isa) __attribute__((target(isa)))
#define CHECKDIGIT_FLATTEN __attribute__((flatten))
#else
#define CHECKDIGIT_TARGET(isa)
#define CHECKDIGIT_FLATTEN
#endif

namespace {

// Index of the lowest set bit: 0b1000 gives 3. `bits` must not be zero, since the builtin is
// undefined there and the loop below would not end.
int lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return __builtin_ctzll(bits);
#else
    int at = 0;
    for (; (bits & 1U) == 0; bits >>= 1U) {
        ++at;
    }
    return at;
#endif
}

// Finds the LFs of text[0, size), 64 bytes at a time, then computes each line from its ends, so
// that the only branches per line are on its length, which are predictable.
template <typename Path>
std::size_t check_lines(const char* text, std::size_t size, LinePart part, std::uint32_t* ends,
                        char* checks) {
    // Text after the last LF is not computed: "12\n3" gives a count of 1 and ends[0] = 2. `ends`
    // and `checks` need room for an entry per LF, and offsets have to fit in 32 bits.
    std::size_t count = 0;
    for (std::size_t block = 0; block < size; block += 64) {
        // Reads a full 64 bytes even when fewer remain, so up to 63 bytes past `size` must be
        // readable.
        std::uint64_t bits = Path::newlines(text + block);
        // Drops LFs found beyond the text: with 5 bytes left the mask is (1 << 5) - 1 = 31, which
        // keeps bits 0 to 4. A full block skips this, as a shift by 64 is undefined.
        if (size - block < 64) {
            bits &= (std::uint64_t{1} << (size - block)) - 1U;
        }
        // `bits & (bits - 1)` clears the lowest set bit, so there is one turn per LF and `ends`
        // comes out ascending, which the second loop relies on.
        for (; bits != 0; bits &= bits - 1U) {
            ends[count++] =
                static_cast<std::uint32_t>(block + static_cast<unsigned>(lowest_bit(bits)));
        }
    }
    std::size_t start = 0;
    for (std::size_t line = 0; line < count; ++line) {
        const std::size_t end = ends[line];
        std::size_t length = end - start;
        // The length test comes first: on an empty line, text[end - 1] is the LF of the line
        // before, or lies ahead of the buffer. One CR at most is dropped.
        if (length > 0 && text[end - 1] == '\r') {
            --length;
        }
        LineSum sum;
        // For `code` the last character stays out of the sum, so "1234" is summed as "123". A line
        // of one character is left with length 0 but is not flagged here.
        if (part == LinePart::code) {
            sum.unsupported = length == 0; // no code at all
            length -= length > 0 ? 1U : 0U;
        }
        // `add` only ever turns the unsupported flag on, so the flag set above for an empty line
        // survives it.
        Path::add(sum, text + start, length);
        checks[line] = sum.check();
        start = end + 1;
    }
    return count;
}

// One byte at a time, with the header's own table: the path every build has.
struct Portable {
    static std::uint64_t newlines(const char* block) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 64; ++i) {
            // Widened to 64 bits before the shift, since i reaches 63.
            bits |= std::uint64_t{block[i] == '\n'} << i;
        }
        return bits;
    }

    // Continues from the parity in `line`, so a line may be fed in pieces. '7' at weight 2 adds 14
    // - 9 = 5, then 'A' at weight 1 adds 97 % 10 = 7, giving 12 whether they come in one call or
    // two.
    static void add(LineSum& line, const char* text, std::size_t size) {
        const auto& added = checkdigit::detail::weighted_values.added;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t value =
                added[line.odd_length ? 1 : 0][static_cast<unsigned char>(text[i])];
            // An unsupported byte adds 0 and still takes up a position. The vector paths do the
            // same, so the sum and parity agree between paths even for a flagged line.
            const bool unsupported = value == checkdigit::detail::unsupported;
            line.unsupported = line.unsupported || unsupported;
            line.sum += unsupported ? 0U : value;
            line.odd_length = !line.odd_length;
        }
    }
};

// The vector paths classify 16 or 32 bytes of a line at once, from its first byte, so lane i
// holds position i (mod 2 the weight). The constants are the character classes: digits, ASCII
// letters of either case, '*' and '-'; a test holds them against the header for every byte
// value in every lane.
//
// Lanes of 0xFF where a byte with weight 2 stands, for a piece that starts at an even and at an
// odd position of its line.
alignas(32) constexpr unsigned char weight_two_lanes[2][32] = {
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0,
     0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},
    {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF,
     0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}};

// 32 lanes of 0xFF then 32 of 0: the 32 bytes from (32 - n) cover the first n lanes.
constexpr unsigned char first_lanes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// Mask for the first n of `width` lanes, where `width` is at most 32. For n = 5 it points at
// offset 27: five bytes of 0xFF, then zeros. Capping n keeps a load of `width` bytes inside the
// 64.
const unsigned char* lanes_below(std::size_t n, std::size_t width) {
    return first_lanes + 32 - (n < width ? n : width);
}

#ifdef CHECKDIGIT_KERNEL_X86

// Works on 16 lanes. SSE2 has no unsigned "at most" comparison for bytes, so range tests take an
// unsigned minimum and compare for equality.
struct Sse2 {
    using V = __m128i;

    CHECKDIGIT_TARGET("sse2") static V load(const void* at) {
        // An unaligned load, because lines start at any address and lanes_below returns any
        // offset.
        return _mm_loadu_si128(static_cast<const V*>(at));
    }
    CHECKDIGIT_TARGET("sse2") static V bytes(char c) {
        return _mm_set1_epi8(c);
    }
    // a - b where a >= b, else a: what a conditional subtraction leaves, with no branch.
    CHECKDIGIT_TARGET("sse2") static V less_if_above(V a, char b) {
        // The subtraction wraps: with b = 10, 13 gives min(13, 3) = 3, while 3 gives min(3, 249) =
        // 3.
        return _mm_min_epu8(a, _mm_sub_epi8(a, bytes(b)));
    }
    // Lanes of 0xFF where `a` is at most `limit`, unsigned.
    CHECKDIGIT_TARGET("sse2") static V at_most(V a, char limit) {
        return _mm_cmpeq_epi8(_mm_min_epu8(a, bytes(limit)), a);
    }

    // What each byte adds to the sum, at the weights `weight_two` gives; `supported` is 0xFF
    // where the byte is of a character class.
    CHECKDIGIT_TARGET("sse2") static V weighted(V text, V weight_two, V& supported) {
        // Bytes below '0' wrap to large values, '/' to 255, so a single upper limit tests both
        // ends of the range.
        const V digit = _mm_sub_epi8(text, bytes('0'));
        const V is_digit = at_most(digit, 9);
        // Setting 0x20 folds 'A' (65) onto 'a' (97). The neighbours stay out: '@' becomes 96 and
        // wraps to 255, '[' becomes 123 and gives 26.
        const V letter = _mm_sub_epi8(_mm_or_si128(text, bytes(0x20)), bytes('a'));
        const V is_letter = at_most(letter, 25);
        // '*' and '-' count as supported here, but neither mask below selects them, so their value
        // stays 0.
        supported = _mm_or_si128(
            _mm_or_si128(is_digit, is_letter),
            _mm_or_si128(_mm_cmpeq_epi8(text, bytes('*')), _mm_cmpeq_epi8(text, bytes('-'))));
        // A letter's value is its lower case code modulo 10, and 'a' is 97: (letter + 7) mod 10,
        // where letter + 7 is at most 32.
        V value = _mm_or_si128(_mm_and_si128(is_digit, digit),
                               _mm_and_si128(is_letter, _mm_add_epi8(letter, bytes(7))));
        // Three rounds are needed for the largest value: 'z' gives 25 + 7 = 32, then 22, 12 and 2.
        // Digits are below 10 and pass unchanged.
        value = less_if_above(less_if_above(less_if_above(value, 10), 10), 10);
        // Doubles are even and at most 18, so the case of exactly 9, which would turn into 0,
        // cannot arise. 7 gives 14, then 5.
        const V doubled = less_if_above(_mm_add_epi8(value, value), 9);
        return _mm_or_si128(_mm_and_si128(weight_two, doubled),
                            _mm_andnot_si128(weight_two, value));
    }

    CHECKDIGIT_TARGET("sse2") static std::uint64_t newlines(const char* block) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const V found = _mm_cmpeq_epi8(load(block + 16 * i), bytes('\n'));
            // Lane 3 of the second vector becomes bit 19. The widening comes before the shift,
            // which reaches 48.
            bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(found))} << (16 * i);
        }
        return bits;
    }

    // 32 bytes a step, as two vectors whose lanes are summed before one psadbw.
    CHECKDIGIT_TARGET("sse2") static void add(LineSum& line, const char* text, std::size_t size) {
        // One choice serves the whole call, because steps of 32 bytes keep the parity of lane 0.
        const V weight_two = load(weight_two_lanes[line.odd_length ? 1 : 0]);
        V sums = _mm_setzero_si128();
        V bad = _mm_setzero_si128();
        for (std::size_t at = 0; at < size; at += 32) {
            const std::size_t left = size - at;
            // Both vectors are loaded whole, up to 31 bytes past the piece, and these masks
            // discard the surplus. With 20 bytes left they cover 16 and 4 lanes. Below 16 the high
            // count is forced to 0, as left - 16 would wrap and switch on all its lanes.
            const V low_lanes = load(lanes_below(left, 16));
            const V high_lanes = load(lanes_below(left < 16 ? 0 : left - 16, 16));
            V low_supported;
            V high_supported;
            const V low = weighted(load(text + at), weight_two, low_supported);
            const V high = weighted(load(text + at + 16), weight_two, high_supported);
            // A lane holds at most 9 + 9 = 18, so the byte addition cannot overflow.
            const V both =
                _mm_add_epi8(_mm_and_si128(low, low_lanes), _mm_and_si128(high, high_lanes));
            // The sum of absolute differences from zero adds each group of 8 bytes into a 64-bit
            // lane.
            sums = _mm_add_epi64(sums, _mm_sad_epu8(both, _mm_setzero_si128()));
            // A lane is bad where it belongs to the piece and its byte is not supported; bytes
            // past the end have a zero mask.
            bad = _mm_or_si128(bad, _mm_or_si128(_mm_andnot_si128(low_supported, low_lanes),
                                                 _mm_andnot_si128(high_supported, high_lanes)));
        }
        sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
#if defined(__x86_64__) || defined(_M_X64)
        // _mm_cvtsi128_si64 exists only on 64-bit x86, so the 32-bit branch stores the low half to
        // memory instead.
        line.sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(sums));
#else
        std::uint64_t sum = 0;
        _mm_storel_epi64(reinterpret_cast<V*>(&sum), sums);
        line.sum += sum;
#endif
        line.unsupported = line.unsupported || _mm_movemask_epi8(bad) != 0;
        // Exclusive or of the two parities: an odd piece after an odd length makes it even again.
        line.odd_length = line.odd_length != ((size & 1U) != 0);
    }
};

// The same steps as Sse2 on 32 lanes, so one vector covers a step and one mask is enough.
struct Avx2 {
    using V = __m256i;

    CHECKDIGIT_TARGET("avx2") static V load(const void* at) {
        return _mm256_loadu_si256(static_cast<const V*>(at));
    }
    CHECKDIGIT_TARGET("avx2") static V bytes(char c) {
        return _mm256_set1_epi8(c);
    }
    CHECKDIGIT_TARGET("avx2") static V less_if_above(V a, char b) {
        return _mm256_min_epu8(a, _mm256_sub_epi8(a, bytes(b)));
    }
    CHECKDIGIT_TARGET("avx2") static V at_most(V a, char limit) {
        return _mm256_cmpeq_epi8(_mm256_min_epu8(a, bytes(limit)), a);
    }

    // As Sse2::weighted, 32 lanes wide.
    CHECKDIGIT_TARGET("avx2") static V weighted(V text, V weight_two, V& supported) {
        const V digit = _mm256_sub_epi8(text, bytes('0'));
        const V is_digit = at_most(digit, 9);
        const V letter = _mm256_sub_epi8(_mm256_or_si256(text, bytes(0x20)), bytes('a'));
        const V is_letter = at_most(letter, 25);
        supported = _mm256_or_si256(_mm256_or_si256(is_digit, is_letter),
                                    _mm256_or_si256(_mm256_cmpeq_epi8(text, bytes('*')),
                                                    _mm256_cmpeq_epi8(text, bytes('-'))));
        V value = _mm256_or_si256(_mm256_and_si256(is_digit, digit),
                                  _mm256_and_si256(is_letter, _mm256_add_epi8(letter, bytes(7))));
        value = less_if_above(less_if_above(less_if_above(value, 10), 10), 10);
        const V doubled = less_if_above(_mm256_add_epi8(value, value), 9);
        // The blend goes by the top bit of each mask byte and takes the second operand where it is
        // set, hence `doubled` in second place.
        return _mm256_blendv_epi8(value, doubled, weight_two);
    }

    CHECKDIGIT_TARGET("avx2") static std::uint64_t newlines(const char* block) {
        const V low = _mm256_cmpeq_epi8(load(block), bytes('\n'));
        const V high = _mm256_cmpeq_epi8(load(block + 32), bytes('\n'));
        // The mask of 32 lanes comes back as a signed int. Without the cast to 32 unsigned bits,
        // an LF in lane 31 would extend its sign over the upper half.
        return std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(low))} |
               std::uint64_t{static_cast<std::uint32_t>(_mm256_movemask_epi8(high))} << 32U;
    }

    CHECKDIGIT_TARGET("avx2") static void add(LineSum& line, const char* text, std::size_t size) {
        const V weight_two = load(weight_two_lanes[line.odd_length ? 1 : 0]);
        V sums = _mm256_setzero_si256();
        V bad = _mm256_setzero_si256();
        for (std::size_t at = 0; at < size; at += 32) {
            const V lanes = load(lanes_below(size - at, 32));
            V supported;
            const V added =
                _mm256_and_si256(weighted(load(text + at), weight_two, supported), lanes);
            sums = _mm256_add_epi64(sums, _mm256_sad_epu8(added, _mm256_setzero_si256()));
            bad = _mm256_or_si256(bad, _mm256_andnot_si256(supported, lanes));
        }
        // `sums` has four 64-bit lanes: the two 128-bit halves are added first, then the two lanes
        // that remain.
        __m128i half =
            _mm_add_epi64(_mm256_castsi256_si128(sums), _mm256_extracti128_si256(sums, 1));
        half = _mm_add_epi64(half, _mm_unpackhi_epi64(half, half));
#if defined(__x86_64__) || defined(_M_X64)
        line.sum += static_cast<std::uint64_t>(_mm_cvtsi128_si64(half));
#else
        std::uint64_t sum = 0;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(&sum), half);
        line.sum += sum;
#endif
        // Compared with 0 rather than tested for being positive, because a bad byte in lane 31
        // makes the mask negative.
        line.unsupported = line.unsupported || _mm256_movemask_epi8(bad) != 0;
        line.odd_length = line.odd_length != ((size & 1U) != 0);
    }
};

// These wrappers carry the instruction set for the template inlined into them, and give LineKernel
// plain functions to point at. They may run only on a processor that has that set.
CHECKDIGIT_TARGET("sse2")
CHECKDIGIT_FLATTEN std::size_t check_lines_sse2(const char* text, std::size_t size, LinePart part,
                                                std::uint32_t* ends, char* checks) {
    return check_lines<Sse2>(text, size, part, ends, checks);
}
CHECKDIGIT_TARGET("sse2")
CHECKDIGIT_FLATTEN void add_sse2(LineSum& line, const char* text, std::size_t size) {
    Sse2::add(line, text, size);
}
CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN std::size_t check_lines_avx2(const char* text, std::size_t size, LinePart part,
                                                std::uint32_t* ends, char* checks) {
    return check_lines<Avx2>(text, size, part, ends, checks);
}
CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN void add_avx2(LineSum& line, const char* text, std::size_t size) {
    Avx2::add(line, text, size);
}

bool processor_has(KernelPath path) {
#if defined(_MSC_VER) && !defined(__clang__)
    // __cpuid fills EAX, EBX, ECX and EDX in that order, so index 3 is EDX and index 2 is ECX.
    // OSXSAVE is tested ahead of _xgetbv, which faults without it.
    int registers[4];
    __cpuid(registers, 1);
    const bool sse2 = (registers[3] & (1 << 26)) != 0;
    // AVX2 also needs the system to save the wide registers (OSXSAVE, and XCR0's bits 1 and 2).
    const bool saves_avx = (registers[2] & (1 << 27)) != 0 && (_xgetbv(0) & 6U) == 6U;
    // Overwrites `registers`, so the SSE2 and OSXSAVE answers from leaf 1 have to be taken before
    // this call.
    __cpuidex(registers, 7, 0);
    const bool avx2 = saves_avx && (registers[1] & (1 << 5)) != 0;
#else
    // Fills the data that __builtin_cpu_supports reads, which matters when the call comes during
    // static initialisation.
    __builtin_cpu_init();
    const bool sse2 = __builtin_cpu_supports("sse2") != 0;
    const bool avx2 = __builtin_cpu_supports("avx2") != 0;
#endif
    return path == KernelPath::sse2 ? sse2 : path == KernelPath::avx2 && avx2;
}

#endif // CHECKDIGIT_KERNEL_X86

#ifdef CHECKDIGIT_KERNEL_NEON

// Steps of 32 bytes as two vectors, as in Sse2, but NEON compares unsigned bytes directly and can
// add up a whole vector in one instruction.
struct Neon {
    using V = uint8x16_t;

    static V load(const void* at) {
        return vld1q_u8(static_cast<const std::uint8_t*>(at));
    }
    static V less_if_above(V a, std::uint8_t b) {
        return vminq_u8(a, vsubq_u8(a, vdupq_n_u8(b)));
    }

    // As Sse2::weighted.
    static V weighted(V text, V weight_two, V& supported) {
        const V digit = vsubq_u8(text, vdupq_n_u8('0'));
        const V is_digit = vcleq_u8(digit, vdupq_n_u8(9));
        const V letter = vsubq_u8(vorrq_u8(text, vdupq_n_u8(0x20)), vdupq_n_u8('a'));
        const V is_letter = vcleq_u8(letter, vdupq_n_u8(25));
        supported =
            vorrq_u8(vorrq_u8(is_digit, is_letter),
                     vorrq_u8(vceqq_u8(text, vdupq_n_u8('*')), vceqq_u8(text, vdupq_n_u8('-'))));
        V value = vorrq_u8(vandq_u8(is_digit, digit),
                           vandq_u8(is_letter, vaddq_u8(letter, vdupq_n_u8(7))));
        value = less_if_above(less_if_above(less_if_above(value, 10), 10), 10);
        const V doubled = less_if_above(vaddq_u8(value, value), 9);
        // Selects `doubled` where the mask bits are set; the mask is the first operand, unlike in
        // the AVX2 blend.
        return vbslq_u8(weight_two, doubled, value);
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
            found[i] = vandq_u8(vceqq_u8(load(block + 16 * i), newline), bit);
        }
        // Eight neighbouring lanes carry distinct bits, so three rounds of pairwise adding merge
        // them into one byte without a carry. An LF at offset 19 is lane 3 of found[1], weight 8,
        // and ends as bit 3 of byte 2, which is bit 19.
        V sums = vpaddq_u8(vpaddq_u8(found[0], found[1]), vpaddq_u8(found[2], found[3]));
        sums = vpaddq_u8(sums, sums);
        return vgetq_lane_u64(vreinterpretq_u64_u8(sums), 0);
    }

    static void add(LineSum& line, const char* text, std::size_t size) {
        const V weight_two = load(weight_two_lanes[line.odd_length ? 1 : 0]);
        std::uint64_t sum = 0;
        V bad = vdupq_n_u8(0);
        for (std::size_t at = 0; at < size; at += 32) {
            const std::size_t left = size - at;
            const V low_lanes = load(lanes_below(left, 16));
            const V high_lanes = load(lanes_below(left < 16 ? 0 : left - 16, 16));
            V low_supported;
            V high_supported;
            const V low = weighted(load(text + at), weight_two, low_supported);
            const V high = weighted(load(text + at + 16), weight_two, high_supported);
            // The widening sum is needed: 16 lanes of up to 18 make 288, more than a byte holds.
            sum += vaddlvq_u8(vaddq_u8(vandq_u8(low, low_lanes), vandq_u8(high, high_lanes)));
            // vbicq_u8 clears the bits of its second operand, the reverse of the operand order of
            // x86's andnot.
            bad = vorrq_u8(bad, vorrq_u8(vbicq_u8(low_lanes, low_supported),
                                         vbicq_u8(high_lanes, high_supported)));
        }
        line.sum += sum;
        line.unsupported = line.unsupported || vmaxvq_u8(bad) != 0;
        line.odd_length = line.odd_length != ((size & 1U) != 0);
    }
};

// No target attribute here, as NEON belongs to the AArch64 baseline.
std::size_t check_lines_neon(const char* text, std::size_t size, LinePart part, std::uint32_t* ends,
                             char* checks) {
    return check_lines<Neon>(text, size, part, ends, checks);
}
void add_neon(LineSum& line, const char* text, std::size_t size) {
    Neon::add(line, text, size);
}

#endif // CHECKDIGIT_KERNEL_NEON

std::size_t check_lines_portable(const char* text, std::size_t size, LinePart part,
                                 std::uint32_t* ends, char* checks) {
    return check_lines<Portable>(text, size, part, ends, checks);
}
void add_portable(LineSum& line, const char* text, std::size_t size) {
    Portable::add(line, text, size);
}

} // namespace

// True when the path is compiled into this build and the processor can run it. Only the x86 paths
// need the question at run time.
bool path_available(KernelPath path) {
    switch (path) {
    case KernelPath::portable:
        return true;
    case KernelPath::sse2:
    case KernelPath::avx2:
#ifdef CHECKDIGIT_KERNEL_X86
        return processor_has(path);
#else
        return false;
#endif
    case KernelPath::neon:
#ifdef CHECKDIGIT_KERNEL_NEON
        return true;
#else
        return false;
#endif
    }
    // Reached only with a value that matches none of the cases.
    return false;
}

// The order is the preference: AVX2 stands ahead of SSE2 because a processor with the former has
// the latter too. NEON never competes with them, since a build holds one family at most.
KernelPath fastest_path() {
    for (const KernelPath path : {KernelPath::avx2, KernelPath::neon, KernelPath::sse2}) {
        if (path_available(path)) {
            return path;
        }
    }
    return KernelPath::portable;
}

// Starts from the portable pair, so a path this build lacks still leaves both pointers usable. A
// path that is built in is taken without asking the processor.
LineKernel::LineKernel(KernelPath path) : check_lines_(check_lines_portable), add_(add_portable) {
    switch (path) {
#ifdef CHECKDIGIT_KERNEL_X86
    case KernelPath::sse2:
        check_lines_ = check_lines_sse2;
        add_ = add_sse2;
        break;
    case KernelPath::avx2:
        check_lines_ = check_lines_avx2;
        add_ = add_avx2;
        break;
#endif
#ifdef CHECKDIGIT_KERNEL_NEON
    case KernelPath::neon:
        check_lines_ = check_lines_neon;
        add_ = add_neon;
        break;
#endif
    // Covers `portable` and the paths of the other architecture, which keep the pair set above.
    default:
        break;
    }
}
