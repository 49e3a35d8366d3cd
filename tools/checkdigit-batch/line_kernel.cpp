// How the kernel works. A block of 64 bytes is compared with LF at once, and the position of
// every LF goes into `ends`. Then each line is one step: a vector loaded from its first byte, so
// that lane i holds the line's byte i and the weights are a fixed pattern of lanes; a mask of
// the first n lanes; each byte's weighted value by its class; one sum of the lanes (psadbw on
// x86) and one test of the unsupported lanes.
// A line of up to 32 bytes takes one vector with AVX2 and two with SSE2 or NEON, so no branch
// depends on the line's bytes, only on its length. Longer lines, and pieces of a line, loop over
// 32 bytes at a time with the same step.
//
// Reading the file through mmap instead of read() was tried: on the machines measured it cost
// more user and system time than the copy it saves.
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

int lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return __builtin_ctzll(bits);
#else
    int at = 0;
    for (; (bits >> at & 1U) == 0; ++at) {
    }
    return at;
#endif
}

// Finds the LFs of text[0, size), 64 bytes at a time, then computes each line from its ends:
// a line of up to 32 bytes in one step with no branch, so the only branches per line are on its
// length, which are predictable.
template <typename Path>
std::size_t check_lines(const char* text, std::size_t size, LineAnswer answer, std::uint32_t* ends,
                        char* checks) {
    const Path path;
    std::size_t count = 0;
    for (std::size_t block = 0; block < size; block += 64) {
        std::uint64_t bits = path.newlines(text + block);
        if (size - block < 64) {
            bits &= (std::uint64_t{1} << (size - block)) - 1U;
        }
        for (; bits != 0; bits &= bits - 1U) {
            ends[count++] =
                static_cast<std::uint32_t>(block + static_cast<unsigned>(lowest_bit(bits)));
        }
    }
    std::size_t start = 0;
    for (std::size_t line = 0; line < count; start = ends[line] + 1, ++line) {
        const std::size_t end = ends[line];
        std::size_t length = end - start;
        if (length > 0 && text[end - 1] == '\r') {
            --length;
        }
        if (answer == LineAnswer::failure) {
            if (length == 0) {
                checks[line] = '?'; // no code at all
                continue;
            }
            --length;
        }
        char check = 0;
        if (length <= 32) {
            check = path.short_check(text + start, length);
        } else {
            LineSum sum;
            path.add(sum, text + start, length);
            check = sum.check();
        }
        const bool passes =
            answer == LineAnswer::failure && check != '?' && check == text[start + length];
        checks[line] = passes ? '\0' : check;
    }
    return count;
}

// One byte at a time, with the header's own table: the path every build has.
struct Portable {
    static std::uint64_t newlines(const char* block) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 64; ++i) {
            bits |= static_cast<std::uint64_t>(block[i] == '\n' ? 1U : 0U) << i;
        }
        return bits;
    }

    static void add(LineSum& line, const char* text, std::size_t size) {
        const auto& added = checkdigit::detail::weighted_values.added;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t value =
                added[line.odd_length ? 1 : 0][static_cast<unsigned char>(text[i])];
            const bool unsupported = value == checkdigit::detail::unsupported;
            line.unsupported = line.unsupported || unsupported;
            line.sum += unsupported ? 0U : value;
            line.odd_length = !line.odd_length;
        }
    }

    static char short_check(const char* text, std::size_t size) {
        LineSum sum;
        add(sum, text, size);
        return sum.check();
    }
};

// The vector paths classify 16 or 32 bytes of a line at once, from its first byte, so lane i
// holds position i and the weights are a fixed pattern of lanes.
//
// Lanes of 0xFF where a byte with weight 2 stands, for a piece that starts at an even and at an
// odd position of its line.
alignas(32) constexpr unsigned char weight_two_lanes[2][32] = {
    {0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0,
     0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0},
    {0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF,
     0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF, 0, 0xFF}};

// 32 lanes of 0xFF then 32 of 0: the bytes from (32 - n) cover the first n lanes.
constexpr unsigned char first_lanes[64] = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

const unsigned char* lanes_below(std::size_t n, std::size_t width) {
    return first_lanes + 32 - (n < width ? n : width);
}

// Where a byte lookup instruction exists (AVX2, NEON), a byte is looked up by its two nibbles.
// The tables come from the header's character classes: each high nibble accepts a set of low
// nibbles, and each distinct set gets a bit; a byte is supported when the bits of its two nibbles
// meet. Its value is value_of_high[high] + low, modulo 10, for every supported byte but '-'.
struct NibbleTables {
    std::uint8_t value_of_high[16];
    std::uint8_t class_of_high[16];  // the bit of the set of low nibbles this one accepts
    std::uint8_t classes_of_low[16]; // the bits of the sets this low nibble is in
    std::uint8_t doubled[16];        // a value at weight 2
};

constexpr NibbleTables make_nibble_tables() {
    using checkdigit::detail::character_value;
    NibbleTables tables{};
    unsigned accepted_by_class[8] = {};
    unsigned classes = 0;
    for (unsigned high = 0; high < 16; ++high) {
        unsigned accepted = 0; // a bit for each low nibble
        for (unsigned low = 16; low-- > 0;) {
            const std::uint8_t value =
                character_value(static_cast<unsigned char>(high << 4U | low));
            if (value != checkdigit::detail::unsupported) {
                accepted |= 1U << low;
                tables.value_of_high[high] = static_cast<std::uint8_t>((value + 20U - low) % 10U);
            }
        }
        if (accepted == 0) {
            continue;
        }
        unsigned bit = 0;
        while (bit < classes && accepted_by_class[bit] != accepted) {
            ++bit;
        }
        if (bit == classes) {
            accepted_by_class[classes++] = accepted; // more than 8 sets fail to compile
        }
        tables.class_of_high[high] = static_cast<std::uint8_t>(1U << bit);
        for (unsigned low = 0; low < 16; ++low) {
            if ((accepted >> low & 1U) != 0) {
                tables.classes_of_low[low] =
                    static_cast<std::uint8_t>(tables.classes_of_low[low] | 1U << bit);
            }
        }
    }
    for (std::uint8_t value = 0; value < 10; ++value) {
        tables.doubled[value] = checkdigit::detail::doubled(value);
    }
    return tables;
}

constexpr NibbleTables nibble_tables = make_nibble_tables();

// The byte whose value the nibble sum gets wrong, set to 0 apart: the tables' one exception.
constexpr bool only_dash_differs() {
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::uint8_t value =
            checkdigit::detail::character_value(static_cast<unsigned char>(byte));
        const unsigned sum = nibble_tables.value_of_high[byte >> 4U] + (byte & 15U);
        if (value != checkdigit::detail::unsupported && sum % 10U != value && byte != '-') {
            return false;
        }
    }
    return checkdigit::detail::character_value('-') == 0;
}
static_assert(only_dash_differs(), "a byte other than '-' needs its own case in the vector paths");

#ifdef CHECKDIGIT_KERNEL_X86

// SSE2 has no byte lookup: the classes are ranges, found by unsigned comparisons.
struct Sse2 {
    using V = __m128i;

    CHECKDIGIT_TARGET("sse2") static V load(const void* at) {
        return _mm_loadu_si128(static_cast<const V*>(at));
    }
    CHECKDIGIT_TARGET("sse2") static V bytes(char c) {
        return _mm_set1_epi8(c);
    }
    // a - b where a >= b, else a: what a conditional subtraction leaves, with no branch.
    CHECKDIGIT_TARGET("sse2") static V less_if_above(V a, char b) {
        return _mm_min_epu8(a, _mm_sub_epi8(a, bytes(b)));
    }
    // Lanes of 0xFF where `a` is at most `limit`, unsigned.
    CHECKDIGIT_TARGET("sse2") static V at_most(V a, char limit) {
        return _mm_cmpeq_epi8(_mm_min_epu8(a, bytes(limit)), a);
    }

    // What each byte adds to the sum, at the weights `weight_two` gives, in the lanes of
    // `lanes`; `unsupported` gains the lanes of bytes of no character class.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    CHECKDIGIT_TARGET("sse2") static V added(V text, V weight_two, V lanes, V& unsupported) {
        const V digit = _mm_sub_epi8(text, bytes('0'));
        const V is_digit = at_most(digit, 9);
        const V letter = _mm_sub_epi8(_mm_or_si128(text, bytes(0x20)), bytes('a'));
        const V is_letter = at_most(letter, 25);
        const V supported = _mm_or_si128(
            _mm_or_si128(is_digit, is_letter),
            _mm_or_si128(_mm_cmpeq_epi8(text, bytes('*')), _mm_cmpeq_epi8(text, bytes('-'))));
        unsupported = _mm_or_si128(unsupported, _mm_andnot_si128(supported, lanes));
        // A letter's value is its lower case code modulo 10, and 'a' is 97: (letter + 7) mod 10,
        // where letter + 7 is at most 32.
        V value = _mm_or_si128(_mm_and_si128(is_digit, digit),
                               _mm_and_si128(is_letter, _mm_add_epi8(letter, bytes(7))));
        value = less_if_above(less_if_above(less_if_above(value, 10), 10), 10);
        const V doubled = less_if_above(_mm_add_epi8(value, value), 9);
        return _mm_and_si128(lanes, _mm_or_si128(_mm_and_si128(weight_two, doubled),
                                                 _mm_andnot_si128(weight_two, value)));
    }

    CHECKDIGIT_TARGET("sse2") static std::uint64_t newlines(const char* block) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 4; ++i) {
            const V found = _mm_cmpeq_epi8(load(block + std::size_t{16} * i), bytes('\n'));
            bits |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(found))} << (16 * i);
        }
        return bits;
    }

    // The sums of 32 bytes from `text`, of which `size` count, as two vectors whose lanes are
    // added before one psadbw.
    CHECKDIGIT_TARGET("sse2")
    static V sums_of_32(const char* text, std::size_t size, V weight_two, V& unsupported) {
        const V low_lanes = load(lanes_below(size, 16));
        const V high_lanes = load(lanes_below(size < 16 ? 0 : size - 16, 16));
        const V low = added(load(text), weight_two, low_lanes, unsupported);
        const V high = added(load(text + 16), weight_two, high_lanes, unsupported);
        return _mm_sad_epu8(_mm_add_epi8(low, high), _mm_setzero_si128());
    }

    CHECKDIGIT_TARGET("sse2") static std::uint64_t total(V sums) {
        sums = _mm_add_epi64(sums, _mm_unpackhi_epi64(sums, sums));
        std::uint64_t sum = 0;
        _mm_storel_epi64(static_cast<V*>(static_cast<void*>(&sum)), sums);
        return sum;
    }

    CHECKDIGIT_TARGET("sse2") static char short_check(const char* text, std::size_t size) {
        V unsupported = _mm_setzero_si128();
        const V sums = sums_of_32(text, size, load(weight_two_lanes[0]), unsupported);
        const auto low_sum = static_cast<std::uint32_t>(_mm_cvtsi128_si32(sums));
        const auto high_sum =
            static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
        return LineSum{low_sum + high_sum, false, _mm_movemask_epi8(unsupported) != 0}.check();
    }

    CHECKDIGIT_TARGET("sse2") static void add(LineSum& line, const char* text, std::size_t size) {
        const V weight_two = load(weight_two_lanes[line.odd_length ? 1 : 0]);
        V sums = _mm_setzero_si128();
        V unsupported = _mm_setzero_si128();
        for (std::size_t at = 0; at < size; at += 32) {
            sums = _mm_add_epi64(sums, sums_of_32(text + at, size - at, weight_two, unsupported));
        }
        line.sum += total(sums);
        line.unsupported = line.unsupported || _mm_movemask_epi8(unsupported) != 0;
        line.odd_length = line.odd_length != ((size & 1U) != 0);
    }
};

// AVX2 looks bytes up by nibble, 32 lanes at once: a line of up to 32 bytes is one vector.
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

    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): as in Sse2::added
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
        return LineSum{sum, false, _mm256_testz_si256(unsupported, unsupported) == 0}.check();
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

CHECKDIGIT_TARGET("sse2")
CHECKDIGIT_FLATTEN std::size_t check_lines_sse2(const char* text, std::size_t size,
                                                LineAnswer answer, std::uint32_t* ends,
                                                char* checks) {
    return check_lines<Sse2>(text, size, answer, ends, checks);
}
CHECKDIGIT_TARGET("sse2")
CHECKDIGIT_FLATTEN void add_sse2(LineSum& line, const char* text, std::size_t size) {
    Sse2::add(line, text, size);
}
CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN std::size_t check_lines_avx2(const char* text, std::size_t size,
                                                LineAnswer answer, std::uint32_t* ends,
                                                char* checks) {
    return check_lines<Avx2>(text, size, answer, ends, checks);
}
CHECKDIGIT_TARGET("avx2")
CHECKDIGIT_FLATTEN void add_avx2(LineSum& line, const char* text, std::size_t size) {
    Avx2().add(line, text, size);
}

bool processor_has(KernelPath path) {
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4];
    __cpuid(registers, 1);
    const bool sse2 = (registers[3] & (1 << 26)) != 0;
    // AVX2 also needs the system to save the wide registers (OSXSAVE, and XCR0's bits 1 and 2).
    const bool saves_avx = (registers[2] & (1 << 27)) != 0 && (_xgetbv(0) & 6U) == 6U;
    __cpuidex(registers, 7, 0);
    const bool avx2 = saves_avx && (registers[1] & (1 << 5)) != 0;
#else
    __builtin_cpu_init();
    const bool sse2 = __builtin_cpu_supports("sse2");
    const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    return path == KernelPath::sse2 ? sse2 : path == KernelPath::avx2 && avx2;
}

#endif // CHECKDIGIT_KERNEL_X86

#ifdef CHECKDIGIT_KERNEL_NEON

// NEON looks bytes up by nibble like AVX2, 16 lanes at once: a short line is two vectors.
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
        return LineSum{sum, false, vmaxvq_u8(unsupported) != 0}.check();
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

std::size_t check_lines_neon(const char* text, std::size_t size, LineAnswer answer,
                             std::uint32_t* ends, char* checks) {
    return check_lines<Neon>(text, size, answer, ends, checks);
}
void add_neon(LineSum& line, const char* text, std::size_t size) {
    Neon().add(line, text, size);
}

#endif // CHECKDIGIT_KERNEL_NEON

std::size_t check_lines_portable(const char* text, std::size_t size, LineAnswer answer,
                                 std::uint32_t* ends, char* checks) {
    return check_lines<Portable>(text, size, answer, ends, checks);
}
void add_portable(LineSum& line, const char* text, std::size_t size) {
    Portable::add(line, text, size);
}

} // namespace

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
    return false;
}

KernelPath fastest_path() {
    for (const KernelPath path : {KernelPath::avx2, KernelPath::neon, KernelPath::sse2}) {
        if (path_available(path)) {
            return path;
        }
    }
    return KernelPath::portable;
}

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
    default:
        break;
    }
}
