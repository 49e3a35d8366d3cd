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
#include "paths.h"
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
// lanes, which `Lanes` gives: `width` lanes of type V, load(), none() (all lanes 0) and any(),
// both() and either(), weighted() (each byte's weighted value, and its unsupported lanes), and
// sums of those values through no_sums(), plus() and total().
template <typename Lanes>
struct VectorLoops : Lanes {
    using V = typename Lanes::V;

    // What each byte of `text` adds to the sum, at the weights `weight_two` gives, in the lanes
    // of `lanes`; `unsupported` gains the lanes of bytes of no character class.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    CHECKDIGIT_LOOP_TARGET static V added(V text, V weight_two, V lanes, V& unsupported) {
        V unsupported_here = Lanes::none();
        const V weighted = Lanes::weighted(text, weight_two, unsupported_here);
        unsupported = Lanes::either(unsupported, Lanes::both(lanes, unsupported_here));
        return Lanes::both(lanes, weighted);
    }

    CHECKDIGIT_LOOP_TARGET static void add(check_digit_state& line, const char* text,
                                           std::size_t size) {
        const V weight_two = Lanes::load(weight_two_lanes[line.odd_length]);
        auto sums = Lanes::no_sums();
        V unsupported = Lanes::none();
        for (std::size_t at = 0; at < size; at += Lanes::width) {
            const V lanes = Lanes::load(lanes_below(size - at, Lanes::width));
            sums = Lanes::plus(sums, added(Lanes::load(text + at), weight_two, lanes, unsupported));
        }
        line = fed(line, Lanes::total(sums), Lanes::any(unsupported), size);
    }
};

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

    // Copies 32 bytes, a vector at a time.
    CHECKDIGIT_LOOP_TARGET static void copy_32(char* to, const char* from) {
        for (std::size_t at = 0; at < 32; at += Lanes::width) {
            Lanes::store(to + at, Lanes::load(from + at));
        }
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

// The room that the answers of `lines` lines with no unsupported byte, of `bytes` bytes in all,
// take in `mode`, with the fixed-size copy of append.
template <KernelMode mode>
constexpr std::size_t room_for(std::size_t lines, std::size_t bytes) {
    return mode == KernelMode::verify ? 0
                                      : 2 * lines + (mode == KernelMode::append ? bytes + 32 : 0);
}

// Answers the line with no unsupported byte that ends at the LF at `e` of the block at
// `block_text`, whose sums are `block_sums`, as `mode` asks, from S at the LF before it
// (`before`, counted from the block's start: below 0 for a line that began in a block before,
// where only its parity matters) and the LF's own, into room that the caller has made: false,
// with nothing written, if it fails (verify), which an empty line does before this is asked.
// Positions count from the block, so that a line's parity is that of e and before alone.
template <typename Blocks, KernelMode mode>
CHECKDIGIT_LOOP_TARGET bool
answer_plain_line(const char* block_text, const std::uint8_t* block_sums, std::ptrdiff_t before,
                  std::size_t e, std::ptrdiff_t before_sum, char*& out) {
    // 1 when the line, of e - before - 1 bytes, has an even length, whose sum ends at e - 1.
    const std::size_t even = (e ^ static_cast<std::size_t>(before)) & 1U;
    if (mode == KernelMode::verify) {
        // The last byte, at weight 1 in a line of even length, is the code's check character.
        const auto last =
            static_cast<unsigned char>(block_text[static_cast<std::ptrdiff_t>(e) - 1]);
        return answer_pair(*(block_sums + e - even), before_sum)[0] == line_checks.at[last][even];
    }
    if (mode == KernelMode::append) {
        // Copies of a fixed size, which the padding and the room allow, then the two bytes over
        // the copies' end: no call that would make the compiler save the vectors around it.
        // `span`, the line's bytes and its LF, is even for a line of odd length, whose sum ends
        // at e, and odd for one of even length, whose sum ends at e - 1.
        const char* const line = block_text + before + 1;
        const auto span = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e) - before);
        Blocks::copy_32(out, line);
        if (span > 33) {
            std::size_t copied = 32;
            do {
                Blocks::copy_32(out + copied, line + copied);
                copied += 32;
            } while (copied < span);
        }
        const std::ptrdiff_t sum_at = static_cast<std::ptrdiff_t>(e + (~span & 1U)) - 1;
        std::memcpy(out + span - 1, answer_pair(block_sums[sum_at], before_sum), 2);
        out += span + 1;
        return true;
    }
    // The sum at e - 1 is the one byte before the block for a line of even length ending at 0,
    // so the pointer goes back from e rather than an index wrapping round.
    std::memcpy(out, answer_pair(*(block_sums + e - even), before_sum), 2);
    out += 2;
    return true;
}

// S at the LF before the open line, which follows the LF at `before` of this block, as the next
// block sees it: the negative of what the line has summed in this block, whose sums are
// `block_sums`, modulo 10.
inline std::ptrdiff_t next_block_start(std::ptrdiff_t last_sum, const std::uint8_t* block_sums,
                                       std::ptrdiff_t before) {
    return '0' - answer_pair(block_sums[62 + (static_cast<std::size_t>(before) & 1U)], last_sum)[0];
}

// LineKernel::answer on a vector path, in `mode`. One function, so that the compiler keeps the
// common block's loop in registers: split into a function for each kind of block, it took up to
// 5 more instructions a line.
template <typename Blocks, KernelMode mode>
// NOLINTNEXTLINE(readability-function-cognitive-complexity): kept whole, as said above
CHECKDIGIT_LOOP_TARGET Answered answer_lines(const char* text, std::size_t size, char* out,
                                             char* const out_end) {
    // Each block's sums are made before the lines of the block before it are answered, so that
    // they are under way, not yet to start, when the processor finds that it guessed wrong where
    // those lines end. The blocks take turns at [64 + i] and [192 + i], S of byte i of the block;
    // a line that began in a block before reads [62] or [63] (or [190] or [191]), the one of its
    // start's parity, as its start's S there: 0.
    alignas(64) std::uint8_t sums[256] = {};
    auto last_doubled = Blocks::start();
    std::size_t lines = 0;
    std::ptrdiff_t before = -1;           // the LF before the next line, from the block's start
    std::ptrdiff_t last_sum = 0;          // S there
    std::uint64_t unsupported_before = 0; // 1 when the open line has one in a block before
    BlockBits next_bits = size != 0 ? Blocks::block(text, last_doubled, sums + 64) : BlockBits{};
    for (std::size_t block = 0; block < size; block += 64) {
        const char* const block_text = text + block;
        const std::uint8_t* const block_sums = sums + 64 + (block & 64U) * 2U;
        const BlockBits bits = next_bits;
        if (block + 64 < size) {
            next_bits =
                Blocks::block(block_text + 64, last_doubled, sums + 64 + (~block & 64U) * 2U);
        }
        const std::uint64_t block_newlines = bits.newlines & below(size - block);
        // The open line's unsupported byte stands for the block's first line at its first byte.
        std::uint64_t unsupported = bits.unsupported | unsupported_before;
        // An empty line fails verify, which the common block leaves to the header's functions.
        const std::uint64_t empty_lines =
            mode == KernelMode::verify
                ? block_newlines & (block_newlines << 1U | (before == -1 ? 1U : 0U))
                : 0;
        if ((unsupported | empty_lines) == 0 &&
            static_cast<std::size_t>(out_end - out) >=
                room_for<mode>(64, static_cast<std::size_t>(63 - before))) {
            // The common block, all of whose lines are plain and fit, in room for a line at each
            // byte: a loop that the compiler can keep in registers. Lines are counted one by one
            // rather than by a count of bits, which SSE2 lacks.
            for (std::uint64_t newlines = block_newlines; newlines != 0;
                 newlines &= newlines - 1U) {
                const std::size_t e = lowest_bit(newlines);
                if (!answer_plain_line<Blocks, mode>(block_text, block_sums, before, e, last_sum,
                                                     out)) {
                    return {
                        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(block) + before + 1),
                        lines, out, true};
                }
                ++lines;
                before = static_cast<std::ptrdiff_t>(e);
                last_sum = block_sums[e];
            }
        } else {
            for (std::uint64_t newlines = block_newlines; newlines != 0;
                 newlines &= newlines - 1U) {
                const std::size_t e = lowest_bit(newlines);
                const char* const line = block_text + before + 1;
                const auto length =
                    static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e) - before - 1);
                const bool answered =
                    plain_line(unsupported, newlines) && (mode != KernelMode::verify || length != 0)
                        ? static_cast<std::size_t>(out_end - out) >= room_for<mode>(1, length) &&
                              answer_plain_line<Blocks, mode>(block_text, block_sums, before, e,
                                                              last_sum, out)
                        : answer_line(std::string_view(line, length), mode, out, out_end);
                if (!answered) {
                    return {
                        static_cast<std::size_t>(static_cast<std::ptrdiff_t>(block) + before + 1),
                        lines, out, true};
                }
                ++lines;
                before = static_cast<std::ptrdiff_t>(e);
                last_sum = block_sums[e];
            }
            unsupported_before = unsupported != 0 ? 1U : 0U;
        }
        last_sum = next_block_start(last_sum, block_sums, before);
        before -= 64;
    }
    // `before` counts from the end of the last block now.
    const std::size_t blocks_end = (size + 63) / 64 * 64;
    return {static_cast<std::size_t>(static_cast<std::ptrdiff_t>(blocks_end) + before + 1), lines,
            out, false};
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

// A vector path's operations on the lanes of `Vectors`, which its unit names.
template <typename Vectors>
CHECKDIGIT_LOOP_TARGET CHECKDIGIT_FLATTEN Answered answer_path(const char* text, std::size_t size,
                                                               KernelMode mode, char* out,
                                                               char* out_end) {
    return answer<PrefixBlocks<Vectors>>(text, size, mode, out, out_end);
}

template <typename Vectors>
CHECKDIGIT_LOOP_TARGET CHECKDIGIT_FLATTEN void add_path(check_digit_state& line, const char* text,
                                                        std::size_t size) {
    VectorLoops<Vectors>::add(line, text, size);
}

template <typename Vectors>
constexpr Operations path_operations() noexcept {
    return {answer_path<Vectors>, add_path<Vectors>};
}

} // namespace kernel

#endif
