/* The check character of a code string: a weighted digit sum over digits, letters and the
 * separators '*' and '-', with weights 2 and 1 alternating from the leftmost character.
 *
 * C and C++ callers use compute_check_digit(text, length), or feed a text piece by piece into a
 * check_digit_state when it does not come whole. C++17 callers also get the same computation as
 * constexpr functions in namespace checkdigit, which are the one implementation that all the
 * forms share. */
#ifndef CHECK_DIGIT_H
#define CHECK_DIGIT_H

/* Every comment here is a C comment, since a C89 caller's preprocessor reads the C++ part too.
 *
 * The library's version, which a caller may test at compile time. These three numbers are the
 * project's one statement of its version: the string is made from them, and the build, the
 * packages and the man pages take them from here. */
#define CHECK_DIGIT_VERSION_MAJOR 1
#define CHECK_DIGIT_VERSION_MINOR 2
#define CHECK_DIGIT_VERSION_PATCH 0
#define CHECK_DIGIT_VERSION_TEXT_(major, minor, patch) #major "." #minor "." #patch
#define CHECK_DIGIT_VERSION_TEXT(major, minor, patch) CHECK_DIGIT_VERSION_TEXT_(major, minor, patch)
#define CHECK_DIGIT_VERSION_STRING                                                                 \
    CHECK_DIGIT_VERSION_TEXT(CHECK_DIGIT_VERSION_MAJOR, CHECK_DIGIT_VERSION_MINOR,                 \
                             CHECK_DIGIT_VERSION_PATCH)

#include <stddef.h>
#include <stdint.h>

/* A C++98 neighbour of a C caller includes this header too, and has no noexcept. */
#if defined(__cplusplus) &&                                                                        \
    (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L))
#define CHECK_DIGIT_NOEXCEPT noexcept
#else
#define CHECK_DIGIT_NOEXCEPT
#endif

/* The library is built with hidden visibility, so that its internals cannot clash with another
 * copy's; only the functions marked here are exported. CMake defines CHECK_DIGIT_EXPORTS while
 * it compiles the shared library. */
#if defined(CHECK_DIGIT_EXPORTS) && defined(_WIN32)
#define CHECK_DIGIT_API __declspec(dllexport)
#elif defined(CHECK_DIGIT_EXPORTS) && defined(__GNUC__)
#define CHECK_DIGIT_API __attribute__((visibility("default")))
#else
#define CHECK_DIGIT_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Returns '0' to '9' for the first `length` bytes of `text`, or '?' as soon as a byte is not a
 * digit, an ASCII letter, '*' or '-' (the bytes after it are not read). A zero byte within the
 * length is such a byte: no terminator is looked for. A length of 0 or below returns '0' and
 * reads nothing, so `text` may then be null. */
CHECK_DIGIT_API char compute_check_digit(const char* text, int32_t length) CHECK_DIGIT_NOEXCEPT;

/* The computation so far of a text that arrives in pieces. Callers start it with
 * check_digit_init and advance it with these functions; its members are plain data, which the
 * project's own bulk kernels also write directly, keeping to their meanings below. */
typedef struct check_digit_state {
    uint8_t remainder;   /* the weighted sum so far, modulo 10 */
    uint8_t odd_length;  /* 1 when an odd number of bytes has been fed: the next has weight 1 */
    uint8_t unsupported; /* 1 once an unsupported byte has been fed */
} check_digit_state;

/* Starts the computation of a new text: the state of the empty text, whose check is '0'. */
CHECK_DIGIT_API void check_digit_init(check_digit_state* state) CHECK_DIGIT_NOEXCEPT;

/* Feeds the next `length` bytes of the text. Once an unsupported byte has been fed, nothing more
 * is read, here or in later calls. A length of 0 reads nothing, so `text` may then be null. */
CHECK_DIGIT_API void check_digit_feed(check_digit_state* state, const char* text,
                                      size_t length) CHECK_DIGIT_NOEXCEPT;

/* The check character of all the bytes fed so far: '0' to '9', or '?' if one was unsupported.
 * Feeding a text whole or in pieces of any sizes gives the same character as
 * compute_check_digit. The state is left as it was, so more may be fed. */
CHECK_DIGIT_API char check_digit_finish(const check_digit_state* state) CHECK_DIGIT_NOEXCEPT;

/* 1 when the last of the `length` bytes of `text` is the check character of the bytes before it,
 * else 0: a code followed by its check character. An empty text is 0, and so is a text whose code
 * has an unsupported byte, whatever its last byte ('?' included). A length of 0 reads nothing, so
 * `text` may then be null. */
CHECK_DIGIT_API int check_digit_is_valid(const char* text, size_t length) CHECK_DIGIT_NOEXCEPT;

/* The index of the first of the `length` bytes of `text` that no code may hold, or `length` if
 * there is none: where the check character turns to '?'. A length of 0 reads nothing, so `text`
 * may then be null. */
CHECK_DIGIT_API size_t check_digit_first_unsupported(const char* text,
                                                     size_t length) CHECK_DIGIT_NOEXCEPT;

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

/* The value of a byte by the character classes, or `unsupported`. */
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

/* A doubled value above 9 loses 9, so 0..9 become 0 2 4 6 8 1 3 5 7 9. */
constexpr std::uint8_t doubled(std::uint8_t value) noexcept {
    const auto twice = static_cast<std::uint8_t>(2U * value);
    return twice > 9U ? static_cast<std::uint8_t>(twice - 9U) : twice;
}

/* What a byte adds to the sum, for each position parity: [0] is weight 2 (the 1st, 3rd, ...
 * character), [1] is weight 1. One lookup per byte replaces the chain of class tests. */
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

/* Whether a text holds, from the check character `check` of all its bytes but the last and that
 * last byte: is_valid for a caller that has the check character already. '?' is never one. */
constexpr bool ends_in_check(char check, char last) noexcept {
    return check != '?' && check == last;
}

/* Adds what `byte` adds at the weight of `row`; false, and the sum spoilt, if it is unsupported. */
constexpr bool add(const std::uint8_t (&row)[256], char byte, std::uint64_t& sum) noexcept {
    const std::uint8_t added = row[static_cast<unsigned char>(byte)];
    sum += added;
    return added != unsupported;
}

} /* namespace detail */

/* Feeds `text` into the computation `state` has reached; see check_digit_feed. */
constexpr check_digit_state feed(check_digit_state state, std::string_view text) noexcept {
    if (state.unsupported != 0U) {
        return state;
    }
    /* The row for the next byte's weight, and the row for the byte after it. */
    const auto& first_row = detail::weighted_values.added[state.odd_length];
    const auto& second_row = detail::weighted_values.added[state.odd_length ^ 1U];
    const char* const bytes = text.data();
    const std::size_t length = text.size();
    /* 64 bits hold nine times any length that memory can hold, so the sum is exact. */
    std::uint64_t sum = state.remainder;
    /* Two positions a step, one of each weight, so no weight is tracked from byte to byte; each
     * byte is tested before the next is read. */
    std::size_t i = 0;
    for (; i + 1 < length; i += 2) {
        if (!detail::add(first_row, bytes[i], sum) || !detail::add(second_row, bytes[i + 1], sum)) {
            state.unsupported = 1;
            return state;
        }
    }
    if (i < length && !detail::add(first_row, bytes[i], sum)) {
        state.unsupported = 1;
        return state;
    }
    state.remainder = static_cast<std::uint8_t>(sum % 10U);
    state.odd_length = static_cast<std::uint8_t>(state.odd_length ^ (length & 1U));
    return state;
}

/* The check character of what has been fed into `state`; see check_digit_finish. */
constexpr char finish(check_digit_state state) noexcept {
    return state.unsupported != 0U ? '?' : static_cast<char>('0' + state.remainder);
}

/* The check character of `text`: '0' to '9', or '?' at the first unsupported byte. */
constexpr char compute_check_digit(std::string_view text) noexcept {
    return finish(feed(check_digit_state{}, text));
}

/* The position of the first byte of `text` that no code may hold, or text.size() if there is
 * none: where the check character turns to '?'. */
constexpr std::size_t first_unsupported(std::string_view text) noexcept {
    std::size_t i = 0;
    while (i < text.size() &&
           detail::character_value(static_cast<unsigned char>(text[i])) != detail::unsupported) {
        ++i;
    }
    return i;
}

/* Whether `text` is a code followed by its check character; see check_digit_is_valid. */
constexpr bool is_valid(std::string_view text) noexcept {
    if (text.empty()) {
        return false;
    }
    /* Not substr, whose range check could throw: the library needs no C++ runtime. */
    return detail::ends_in_check(
        compute_check_digit(std::string_view(text.data(), text.size() - 1)), text.back());
}

} /* namespace checkdigit */

#endif /* C++17 */

#endif /* CHECK_DIGIT_H */
