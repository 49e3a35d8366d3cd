/* The check character of a code string: a weighted digit sum over digits, letters and the
 * separators '*' and '-', with weights 2 and 1 alternating from the leftmost character.
 *
 * C and C++ callers use compute_check_digit(text, length); C++17 callers also get
 * checkdigit::compute_check_digit(std::string_view), which is constexpr and is the one
 * implementation that both forms share. */
#ifndef CHECK_DIGIT_H
#define CHECK_DIGIT_H

#include <stdint.h>

#ifdef __cplusplus
#define CHECK_DIGIT_NOEXCEPT noexcept
extern "C" {
#else
#define CHECK_DIGIT_NOEXCEPT
#endif

/* Returns '0' to '9' for the first `length` bytes of `text`, or '?' as soon as a byte is not a
 * digit, an ASCII letter, '*' or '-' (the bytes after it are not read). A zero byte within the
 * length is such a byte: no terminator is looked for. A length of 0 or below returns '0' and
 * reads nothing, so `text` may then be null. */
char compute_check_digit(const char* text, int32_t length) CHECK_DIGIT_NOEXCEPT;

#ifdef __cplusplus
} /* extern "C" */
#endif

#if defined(__cplusplus) &&                                                                        \
    (__cplusplus >= 201703L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201703L))

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace checkdigit {
namespace detail {

constexpr std::uint8_t unsupported = 0xFF;

// The value of a byte by the character classes, or `unsupported`.
constexpr std::uint8_t character_value(unsigned char byte) noexcept {
    if (byte == '*' || byte == '-' || byte == '0') {
        return 0;
    }
    if (byte >= '1' && byte <= '9') {
        return static_cast<std::uint8_t>(byte - '0');
    }
    const auto lower = static_cast<unsigned char>(byte | 0x20U);
    if (lower >= 'a' && lower <= 'z') {
        return static_cast<std::uint8_t>(lower % 10U);
    }
    return unsupported;
}

// A doubled value above 9 loses 9, so 0..9 become 0 2 4 6 8 1 3 5 7 9.
constexpr std::uint8_t doubled(std::uint8_t value) noexcept {
    const auto twice = static_cast<std::uint8_t>(2U * value);
    return twice > 9U ? static_cast<std::uint8_t>(twice - 9U) : twice;
}

// What a byte adds to the sum, for each position parity: [0] is weight 2 (the 1st, 3rd, ...
// character), [1] is weight 1. One lookup per byte replaces the chain of class tests.
struct weighted_table {
    std::uint8_t added[2][256];
};

constexpr weighted_table make_weighted_table() noexcept {
    weighted_table table{};
    for (unsigned byte = 0; byte < 256U; ++byte) {
        const std::uint8_t value = character_value(static_cast<unsigned char>(byte));
        table.added[0][byte] = value == unsupported ? unsupported : doubled(value);
        table.added[1][byte] = value;
    }
    return table;
}

inline constexpr weighted_table weighted_values = make_weighted_table();

} // namespace detail

// The check character of `text`: '0' to '9', or '?' at the first unsupported byte.
constexpr char compute_check_digit(std::string_view text) noexcept {
    const auto& added = detail::weighted_values.added;
    const char* const bytes = text.data();
    const std::size_t length = text.size();
    // 64 bits hold nine times any length that memory can hold, so the sum is exact.
    std::uint64_t sum = 0;
    // Two positions a step, weight 2 then weight 1, so no weight is tracked from byte to byte.
    for (std::size_t i = 0; i < length; i += 2) {
        const std::uint8_t first = added[0][static_cast<unsigned char>(bytes[i])];
        if (first == detail::unsupported) {
            return '?';
        }
        sum += first;
        if (i + 1 == length) {
            break;
        }
        const std::uint8_t second = added[1][static_cast<unsigned char>(bytes[i + 1])];
        if (second == detail::unsupported) {
            return '?';
        }
        sum += second;
    }
    return static_cast<char>('0' + sum % 10U);
}

} // namespace checkdigit

#endif /* C++17 */

#endif /* CHECK_DIGIT_H */
