// The tables of the paths that look a byte up by its two nibbles (AVX2 and NEON), built at
// compile time from the header's character classes and doubling, and checked against the
// header's weighted values for every byte value, so that a change of the rules either reaches
// these paths or stops the build.
#ifndef CHECKDIGIT_KERNEL_NIBBLE_TABLES_H
#define CHECKDIGIT_KERNEL_NIBBLE_TABLES_H

#include "check_digit.h"

#include <cstdint>

namespace kernel {

// Each high nibble accepts a set of low nibbles, and each distinct set gets a bit; a byte is
// supported when the bits of its two nibbles meet. Its value is value_of_high[high] + low,
// modulo 10, for every supported byte but '-', which is set to 0 apart.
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

inline constexpr NibbleTables nibble_tables = make_nibble_tables();

// What the nibble paths make of `byte`, step by step as their lanes do: its value at weight 1,
// or `unsupported`.
constexpr std::uint8_t looked_up(unsigned byte) {
    const unsigned high = byte >> 4U;
    const unsigned low = byte & 15U;
    if ((nibble_tables.class_of_high[high] & nibble_tables.classes_of_low[low]) == 0) {
        return checkdigit::detail::unsupported;
    }
    unsigned value = nibble_tables.value_of_high[high] + low;
    for (int step = 0; step < 2; ++step) { // the lanes take 10 off twice, with no division
        value = value >= 10U ? value - 10U : value;
    }
    return byte == '-' ? 0 : static_cast<std::uint8_t>(value);
}

constexpr bool nibble_lookup_follows_header() {
    const auto& added = checkdigit::detail::weighted_values.added;
    for (unsigned byte = 0; byte < 256; ++byte) {
        const std::uint8_t value = looked_up(byte);
        // The lanes look the doubled value up in a table of 16: a value above 9 is never right.
        const std::uint8_t twice = value > 9U ? value : nibble_tables.doubled[value];
        if (value != added[1][byte] || twice != added[0][byte]) {
            return false;
        }
    }
    return true;
}
static_assert(nibble_lookup_follows_header(),
              "the rules in check_digit.h need more than the nibble lookup of AVX2 and NEON");

} // namespace kernel

#endif
