// The loops of the vector paths around their lane operations. A vector path's unit defines
// CHECKDIGIT_LOOP_TARGET, the instruction set that its lanes need, before it includes this
// header, so that the loops are compiled for it: a vector kept on the stack of a function
// compiled without it need not be aligned for it.
//
// Whole lines are answered through prefix sums. With v(j) the value of byte j and d(j) its
// doubled value (both 0 for an LF), let R(j) = d(j - 1) + v(j). A line that follows an LF at
// q and ends at the LF at e weighs its bytes 2, 1, 2, 1, ... from q + 1, so its sum is that of
// R(j) over q < j <= e with j of q's parity: for an odd length R(e) = d(e - 1) + 0 ends it, for
// an even one R(e - 1). So with S(i) the sum of R(j) over j <= i of i's parity, the line's sum
// is S(e or e - 1) - S(q): two loads and a subtraction a line, whatever its length.
//
// Each block of 64 bytes gives its LFs and its unsupported bytes as bits, and S for each of its
// bytes, summed from the block's start: R by lookups and a shift of one byte, then the sums of
// each parity within each 16 bytes by three shifts and adds, then the carries from the 16 bytes
// before. Only S modulo 10 matters, so S is kept in a byte by subtracting multiples of 10 where
// it could overflow, and the difference of two such bytes, which lies in (-256, 256), gives the
// check character and LF through a table. A line that crosses into the next block takes what it
// has summed so far, modulo 10, as the negative of its start's S there. A line with an
// unsupported byte, or a CR before its LF, is answered by the header's functions.
#ifndef CHECKDIGIT_KERNEL_VECTOR_LOOPS_H
#define CHECKDIGIT_KERNEL_VECTOR_LOOPS_H

#include "check_digit.h"
#include "line_kernel.h"
#include "line_steps.h"
#include "vector_lanes.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#ifndef CHECKDIGIT_LOOP_TARGET
#error "a vector path defines CHECKDIGIT_LOOP_TARGET before it includes vector_loops.h"
#endif

namespace kernel {

// The add of a vector path, for a line that comes in pieces, around the operations of its
// lanes, which `Lanes` gives: `width` lanes of type V,
// load(), none() (all lanes 0) and any(), added() (each byte's weighted value in the lanes
// asked for, and its unsupported lanes), and sums of those values through no_sums(), plus()
// and total().
template <typename Lanes>
struct VectorLoops : Lanes {
    using V = typename Lanes::V;

    CHECKDIGIT_LOOP_TARGET static void add(check_digit_state& line, const char* text,
                                           std::size_t size) {
        const V weight_two = Lanes::load(weight_two_lanes[line.odd_length]);
        auto sums = Lanes::no_sums();
        V unsupported = Lanes::none();
        for (std::size_t at = 0; at < size; at += Lanes::width) {
            const V lanes = Lanes::load(lanes_below(size - at, Lanes::width));
            sums = Lanes::plus(
                sums, Lanes::added(Lanes::load(text + at), weight_two, lanes, unsupported));
        }
        line = fed(line, Lanes::total(sums), Lanes::any(unsupported), size);
    }
};

// The check character and LF of a difference of two sums: at [256 + difference].
struct AnswerPairs {
    char at[512][2];
};

constexpr AnswerPairs make_answer_pairs() {
    AnswerPairs pairs{};
    for (unsigned i = 0; i < 512; ++i) {
        pairs.at[i][0] = static_cast<char>('0' + (i + 1000U - 256U) % 10U);
        pairs.at[i][1] = '\n';
    }
    return pairs;
}

alignas(64) inline constexpr AnswerPairs answer_pairs = make_answer_pairs();

// Of a block of 64 bytes: its LFs, and its bytes of no character class but LF.
struct BlockBits {
    std::uint64_t newlines;
    std::uint64_t unsupported;
};

// The prefix sums of blocks, from the operations of `Lanes`: `width` lanes of 16-byte groups,
// value() of each byte (below 10 for an unsupported one, whose lanes it gives) and doubled(),
// shift_in() (the vector one byte on, with the last byte of the one before in front),
// prefix_in_groups() (the sums of each parity within each group), across_groups() (the last two
// sums of the groups before added to each group of a vector), last_pair() (the vector's last two
// bytes, in every pair of lanes), and bits() of the lanes of 0xFF of the vectors of 64 bytes.
template <typename Lanes>
struct PrefixBlocks {
    using V = typename Lanes::V;
    static constexpr unsigned vectors = 64 / Lanes::width;

    // What a block takes from the one before: d of its last byte, in the last lane.
    CHECKDIGIT_LOOP_TARGET static V start() {
        return Lanes::bytes(0);
    }

    // a - b where a >= b, else a: a byte's value modulo b, where it was below 2b.
    CHECKDIGIT_LOOP_TARGET static V less(V a, unsigned char b) {
        return Lanes::minimum(a, Lanes::subtract(a, Lanes::bytes(b)));
    }

    // Writes S of the 64 bytes at `text`, from their start, to `sums`.
    CHECKDIGIT_LOOP_TARGET static BlockBits block(const char* text, V& last_doubled,
                                                  std::uint8_t* sums) {
        V newline[vectors];
        V unknown[vectors]; // the unsupported bytes but LF
        V carry = Lanes::bytes(0);
        for (unsigned i = 0; i < vectors; ++i) {
            const V bytes = Lanes::load(text + Lanes::width * i);
            V unsupported = Lanes::bytes(0);
            const V value = Lanes::value(bytes, unsupported); // 0 for an LF
            const V doubled = Lanes::doubled(value);
            newline[i] = Lanes::equal(bytes, Lanes::bytes('\n'));
            unknown[i] = Lanes::but_not(unsupported, newline[i]);
            // R below 19; the sums of 8 of those below 145, then 80; with those of the group
            // before in the vector below 160 (AVX2, whose first vector has no carry), and with
            // the carry below 160 (16 lanes) or 240 (AVX2's second vector, the last).
            const V pairs = Lanes::add(Lanes::shift_in(last_doubled, doubled), value);
            last_doubled = doubled;
            const V in_vector = Lanes::across_groups(less(Lanes::prefix_in_groups(pairs), 80));
            const V sum = Lanes::add(in_vector, carry);
            Lanes::store(sums + Lanes::width * i, sum);
            carry = less(Lanes::last_pair(sum), 80); // below 80
        }
        return {Lanes::bits(newline), Lanes::bits(unknown)};
    }
};

inline std::size_t count_bits(std::uint64_t bits) {
#if defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_popcountll(bits));
#else
    std::size_t count = 0;
    for (; bits != 0; bits &= bits - 1U) {
        ++count;
    }
    return count;
#endif
}

// The bits of the first `count` bytes of a block.
inline std::uint64_t below(std::size_t count) {
    return count < 64 ? (std::uint64_t{1} << count) - 1U : ~std::uint64_t{0};
}

// Whether the line whose LF is the lowest of `lfs` has none of the `unsupported` bytes, which
// then lose those up to that LF.
inline bool plain_line(std::uint64_t& unsupported, std::uint64_t lfs) {
    if (unsupported == 0) {
        return true;
    }
    const std::uint64_t through_lf = lfs ^ (lfs - 1U);
    const bool plain = (unsupported & through_lf) == 0;
    unsupported &= ~through_lf;
    return plain;
}

// The check character and LF of bytes whose sum is `sum` - `before`, which lies in (-256, 256).
inline const char* answer_pair(std::ptrdiff_t sum, std::ptrdiff_t before) {
    return (answer_pairs.at + 256)[sum - before];
}

// The room that the answers of `lines` lines with no unsupported byte, of `bytes` bytes in all,
// take in `mode`, with the fixed-size copy of append.
template <KernelMode mode>
constexpr std::size_t room_for(std::size_t lines, std::size_t bytes) {
    return mode == KernelMode::verify ? 0
                                      : 2 * lines + (mode == KernelMode::append ? bytes + 32 : 0);
}

// Answers a line of `length` bytes at `line` with no unsupported byte, as `mode` asks, from S at
// its LF (`at`) and at the LF before it (`before`), into room that the caller has made: false,
// with nothing written, if it fails (verify).
template <KernelMode mode>
CHECKDIGIT_LOOP_TARGET bool answer_plain_line(const char* line, std::size_t length,
                                              const std::uint8_t* at, std::ptrdiff_t before,
                                              char*& out) {
    const std::size_t even = ~length & 1U;
    if (mode == KernelMode::verify) {
        // The code is all but the last byte, which holds only if it is a digit. For a code of
        // odd length, the sum at e - 1 holds the last byte's value too.
        const std::size_t last =
            length == 0 ? 10U : static_cast<unsigned char>(line[length - 1]) - std::size_t{'0'};
        const std::ptrdiff_t sum =
            *(at - 2 + even) - static_cast<std::ptrdiff_t>(last & (0 - even));
        return last <= 9 && answer_pair(sum, before)[0] == line[length - 1];
    }
    if (mode == KernelMode::append) {
        // A fixed-size copy, which the padding allows, then the two bytes over its end.
        if (length <= 32) {
            std::memcpy(out, line, 32);
        } else {
            std::memcpy(out, line, length);
        }
        out += length;
    }
    std::memcpy(out, answer_pair(*(at - even), before), 2);
    out += 2;
    return true;
}

// S at the LF before the open line, which starts at `start`, as the next block sees it: the
// negative of what the line has summed in this block, whose sums are `block_sums`, modulo 10.
inline std::ptrdiff_t next_block_start(std::ptrdiff_t last_sum, const std::uint8_t* block_sums,
                                       std::size_t start) {
    return '0' - answer_pair(block_sums[63 - (start & 1U)], last_sum)[0];
}

// LineKernel::answer on a vector path, in `mode`.
template <typename Blocks, KernelMode mode>
CHECKDIGIT_LOOP_TARGET Answered answer_lines(const char* text, std::size_t size, char* out,
                                             char* const out_end) {
    // [64 + i] is S of byte i of the block. A line that began in a block before reads [62] or
    // [63], the one of its start's parity, as its start's S there: 0.
    alignas(64) std::uint8_t sums[128] = {};
    const std::uint8_t* const block_sums = sums + 64;
    auto last_doubled = Blocks::start();
    std::size_t lines = 0;
    std::size_t start = 0;                // of the next line
    std::ptrdiff_t last_sum = 0;          // S at the LF before it
    std::uint64_t unsupported_before = 0; // 1 when the open line has one in a block before
    for (std::size_t block = 0; block < size; block += 64) {
        const BlockBits bits = Blocks::block(text + block, last_doubled, sums + 64);
        const std::uint64_t block_newlines = bits.newlines & below(size - block);
        const std::size_t block_lines = count_bits(block_newlines);
        lines += block_lines;
        // The open line's unsupported byte stands for the block's first line at its first byte.
        std::uint64_t unsupported = bits.unsupported | unsupported_before;
        if (unsupported == 0 && static_cast<std::size_t>(out_end - out) >=
                                    room_for<mode>(block_lines, block + 64 - start)) {
            // The common block, all of whose lines are plain and fit: a loop that the compiler
            // can keep in registers.
            for (std::uint64_t newlines = block_newlines; newlines != 0;
                 newlines &= newlines - 1U) {
                const std::size_t e = lowest_bit(newlines);
                const std::size_t length = block + e - start;
                if (!answer_plain_line<mode>(text + start, length, block_sums + e, last_sum, out)) {
                    return {start, lines - count_bits(newlines), out, true};
                }
                start += length + 1;
                last_sum = block_sums[e];
            }
            last_sum = next_block_start(last_sum, block_sums, start);
            continue;
        }
        for (std::uint64_t newlines = block_newlines; newlines != 0; newlines &= newlines - 1U) {
            const std::size_t e = lowest_bit(newlines);
            const char* const line = text + start;
            const std::size_t length = block + e - start;
            const bool answered =
                plain_line(unsupported, newlines)
                    ? static_cast<std::size_t>(out_end - out) >= room_for<mode>(1, length) &&
                          answer_plain_line<mode>(line, length, block_sums + e, last_sum, out)
                    : answer_line(std::string_view(line, length), mode, out, out_end);
            if (!answered) {
                return {start, lines - count_bits(newlines), out, true};
            }
            start += length + 1;
            last_sum = block_sums[e];
        }
        unsupported_before = unsupported != 0 ? 1U : 0U;
        last_sum = next_block_start(last_sum, block_sums, start);
    }
    return {start, lines, out, false};
}

// LineKernel::answer on a vector path.
template <typename Blocks>
CHECKDIGIT_LOOP_TARGET Answered answer(const char* text, std::size_t size, KernelMode mode,
                                       char* out, char* out_end) {
    switch (mode) {
    case KernelMode::compute:
        return answer_lines<Blocks, KernelMode::compute>(text, size, out, out_end);
    case KernelMode::append:
        return answer_lines<Blocks, KernelMode::append>(text, size, out, out_end);
    case KernelMode::verify:
        break;
    }
    return answer_lines<Blocks, KernelMode::verify>(text, size, out, out_end);
}

} // namespace kernel

#endif
