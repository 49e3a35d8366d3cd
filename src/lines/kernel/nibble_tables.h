// The tables of the paths that look a byte up by its two nibbles (AVX2 and NEON), built at
// compile time from the header's character classes and doubling, and checked against the
// header's weighted values for every byte value, so that a change of the rules either reaches
// these paths or stops the build.
#ifndef CHECKDIGIT_KERNEL_NIBBLE_TABLES_H
#define CHECKDIGIT_KERNEL_NIBBLE_TABLES_H

#include "check_digit.h"
#include "one_lane.h"
#include "paths.h"

#include <cstdint>

// The instruction set that this architecture's nibble path needs beyond the build's baseline:
// AVX2 on x86, none on 64-bit ARM, whose baseline has NEON.
#ifdef CHECKDIGIT_KERNEL_X86
#define CHECKDIGIT_NIBBLE_TARGET() CHECKDIGIT_TARGET("avx2")
#else
#define CHECKDIGIT_NIBBLE_TARGET()
#endif

namespace kernel {

// Each high nibble accepts a set of low nibbles, and each distinct set gets a bit; a byte is
// supported when the bits of its two nibbles meet. A byte's value is value_of_high[high] +
// value_of_low[low], modulo 10, looked up in `remainder`: that sum is below 16 for every byte but
// those of a high nibble whose bytes all have value 0 yet no single value_of_high, which gets
// 0x80, so that their sum has the top bit, which the byte shuffles of AVX2, NEON and SIMD128 all
// look up as 0.
struct NibbleTables {
    std::uint8_t value_of_high[16];
    std::uint8_t value_of_low[16];   // the low nibble modulo 10
    std::uint8_t class_of_high[16];  // the bit of the set of low nibbles this one accepts
    std::uint8_t classes_of_low[16]; // the bits of the sets this low nibble is in
    std::uint8_t doubled[16];        // a value at weight 2
    std::uint8_t remainder[16];      // modulo 10
};

// value_of_high for the bytes of `high` that the header supports: the value of the first less its
// low nibble, or 0x80 if that does not hold for all of them and all of them have value 0. A high
// nibble that needs neither fails the checks below.
constexpr std::uint8_t value_of_high_nibble(unsigned high) {
    using checkdigit::detail::character_value;
    std::uint8_t of_high = 0;
    bool first = true;
    bool additive = true;
    bool all_zero = true;
    for (unsigned low = 0; low < 16; ++low) {
        const std::uint8_t value = character_value(static_cast<unsigned char>(high << 4U | low));
        if (value == checkdigit::detail::unsupported) {
            continue;
        }
        const auto wanted = static_cast<std::uint8_t>((value + 10U - low % 10U) % 10U);
        if (first) {
            of_high = wanted;
            first = false;
        }
        additive = additive && wanted == of_high;
        all_zero = all_zero && value == 0;
    }
    return additive || !all_zero ? of_high : 0x80;
}

constexpr NibbleTables make_nibble_tables() {
    using checkdigit::detail::character_value;
    NibbleTables tables{};
    unsigned accepted_by_class[8] = {};
    unsigned classes = 0;
    for (unsigned high = 0; high < 16; ++high) {
        unsigned accepted = 0; // a bit for each low nibble
        for (unsigned low = 0; low < 16; ++low) {
            if (character_value(static_cast<unsigned char>(high << 4U | low)) !=
                checkdigit::detail::unsupported) {
                accepted |= 1U << low;
            }
        }
        tables.value_of_high[high] = value_of_high_nibble(high);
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
    for (std::uint8_t low = 0; low < 16; ++low) {
        tables.value_of_low[low] = static_cast<std::uint8_t>(low % 10U);
    }
    for (std::uint8_t value = 0; value < 10; ++value) {
        tables.doubled[value] = checkdigit::detail::doubled(value);
    }
    for (std::uint8_t sum = 0; sum < 16; ++sum) {
        tables.remainder[sum] = static_cast<std::uint8_t>(sum % 10U);
    }
    return tables;
}

inline constexpr NibbleTables nibble_tables = make_nibble_tables();

// The tables as a path's lanes hold them, and the lookup in them.
template <typename Lanes>
struct NibbleLookup {
    using V = typename Lanes::V;

    // Each byte's value; a byte of no class, whose lanes `unsupported` gets as 0xFF, has one
    // below 10 all the same, 0 for an LF. Written once for the lanes of AVX2, NEON and SIMD128,
    // and for OneLane, whose instance is checked below.
    CHECKDIGIT_NIBBLE_TARGET() constexpr V value(V text, V& unsupported) const {
        const V high = Lanes::high_nibbles(text);
        const V low = Lanes::low_nibbles(text);
        const V classes =
            Lanes::both(Lanes::look_up(class_of_high, high), Lanes::look_up(classes_of_low, low));
        unsupported = Lanes::equal(classes, Lanes::bytes(0));
        return Lanes::look_up(remainder, Lanes::add(Lanes::look_up(value_of_high, high),
                                                    Lanes::look_up(value_of_low, low)));
    }

    CHECKDIGIT_NIBBLE_TARGET() constexpr V doubled_value(V value) const {
        return Lanes::look_up(doubled, value);
    }

    // What each byte of `text` adds to the sum, at weight 2 in the lanes of `weight_two` and 1
    // in the others.
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    CHECKDIGIT_NIBBLE_TARGET() constexpr V weighted(V text, V weight_two, V& unsupported) const {
        const V single = value(text, unsupported);
        return Lanes::select(weight_two, doubled_value(single), single);
    }

    typename Lanes::Table value_of_high;
    typename Lanes::Table value_of_low;
    typename Lanes::Table class_of_high;
    typename Lanes::Table classes_of_low;
    typename Lanes::Table doubled;
    typename Lanes::Table remainder;
};

constexpr bool nibble_lookup_follows_header() {
    const NibbleLookup<OneLane> tables = {nibble_tables.value_of_high, nibble_tables.value_of_low,
                                          nibble_tables.class_of_high, nibble_tables.classes_of_low,
                                          nibble_tables.doubled,       nibble_tables.remainder};
    return lane_follows_header(
        [&](std::uint8_t text, std::uint8_t& unsupported) {
            return tables.value(text, unsupported);
        },
        [&](std::uint8_t value) { return tables.doubled_value(value); },
        [&](std::uint8_t text, std::uint8_t weight_two, std::uint8_t& unsupported) {
            return tables.weighted(text, weight_two, unsupported);
        });
}
static_assert(nibble_lookup_follows_header(),
              "the rules in check_digit.h need more than the nibble lookup of AVX2 and NEON");

// The operations that the shared loops take from the nibble lookup, on the lanes of `Lanes`,
// whose table() loads a table: where they are used, which an optimising compiler takes out of
// the loop.
template <typename Lanes>
struct NibbleVectors : Lanes {
    using V = typename Lanes::V;
    using Lookup = NibbleLookup<Lanes>;

    CHECKDIGIT_NIBBLE_TARGET() static Lookup tables() {
        return {
            Lanes::table(nibble_tables.value_of_high), Lanes::table(nibble_tables.value_of_low),
            Lanes::table(nibble_tables.class_of_high), Lanes::table(nibble_tables.classes_of_low),
            Lanes::table(nibble_tables.doubled),       Lanes::table(nibble_tables.remainder)};
    }
    // NOLINTNEXTLINE(bugprone-easily-swappable-parameters): all are vectors of lanes
    CHECKDIGIT_NIBBLE_TARGET() static V weighted(V text, V weight_two, V& unsupported) {
        return tables().weighted(text, weight_two, unsupported);
    }
    CHECKDIGIT_NIBBLE_TARGET() static V value(V text, V& unsupported) {
        return tables().value(text, unsupported);
    }
    CHECKDIGIT_NIBBLE_TARGET() static V doubled(V value) {
        return tables().doubled_value(value);
    }
};

} // namespace kernel

#endif
