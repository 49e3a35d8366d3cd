// Why a line is not a code followed by its check character: the one statement of the three
// reasons, which checkdigit-batch's verify mode and the bindings' validate calls all report.
// Pure and header-only, so that every form, native or WebAssembly, takes it as it is.
#ifndef CHECKDIGIT_LINE_FAILURE_H
#define CHECKDIGIT_LINE_FAILURE_H

#include "check_digit.h"

#include <cstdint>
#include <string_view>

// The first byte of a line that no code may hold, and its place in the line counted from 1;
// column 0 when the line has none.
struct Unsupported {
    unsigned char byte = 0;
    std::uint64_t column = 0;
};

// The first unsupported byte of `bytes`, which follow the first `before` bytes of their line.
inline Unsupported first_unsupported_in(std::string_view bytes, std::uint64_t before = 0) {
    const std::size_t at = checkdigit::first_unsupported(bytes);
    if (at == bytes.size()) {
        return {};
    }
    return {static_cast<unsigned char>(bytes[at]), before + at + 1};
}

// Why a line fails, in a form that a script or a caller can take apart.
struct Failure {
    enum class Kind { expected, unsupported, empty } kind = Kind::empty;
    char expected = 0;       // Kind::expected: the code's own check character
    Unsupported unsupported; // Kind::unsupported: the first unsupported byte of the line
};

// Why a line fails, for a line that does, from what is known of it at its end, whether it came
// whole or in pieces: its length, its first unsupported byte, and the check character of its
// code, which is all of the line but its last byte.
inline Failure failure_of(std::uint64_t length, Unsupported unsupported, char check) {
    Failure failure;
    if (length == 0) {
        return failure;
    }
    if (unsupported.column != 0) {
        failure.kind = Failure::Kind::unsupported;
        failure.unsupported = unsupported;
        return failure;
    }
    failure.kind = Failure::Kind::expected;
    failure.expected = check;
    return failure;
}

// The check character of all of a line but its last byte `last`, from the line's own check
// character `whole` (a digit, so `last` is supported) and its length: by a table made by feeding
// each byte after a code of each remainder, so that it follows the header's rules, whatever they
// are. A code's remainder and the byte after it give the line's, one for one.
struct RestChecks {
    char at[2][256][10]; // by the last byte's index modulo 2, the byte and the line's check
};

constexpr RestChecks make_rest_checks() {
    RestChecks table{};
    for (unsigned parity = 0; parity < 2; ++parity) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            for (unsigned remainder = 0; remainder < 10; ++remainder) {
                check_digit_state code{};
                code.remainder = static_cast<std::uint8_t>(remainder);
                code.odd_length = static_cast<std::uint8_t>(parity);
                const auto last = static_cast<char>(byte);
                const char whole =
                    checkdigit::finish(checkdigit::feed(code, std::string_view(&last, 1)));
                if (whole != '?') {
                    table.at[parity][byte][whole - '0'] = static_cast<char>('0' + remainder);
                }
            }
        }
    }
    return table;
}

inline constexpr RestChecks rest_checks = make_rest_checks();

// Whether each supported byte takes the ten remainders to ten different check characters, so
// that the table has one entry for each.
constexpr bool rest_checks_are_whole() {
    for (unsigned parity = 0; parity < 2; ++parity) {
        for (unsigned byte = 0; byte < 256; ++byte) {
            unsigned filled = 0;
            for (const char check : rest_checks.at[parity][byte]) {
                filled += check != 0 ? 1U : 0U;
            }
            if (filled != 0 && filled != 10) {
                return false;
            }
        }
    }
    return true;
}
static_assert(rest_checks_are_whole(), "a byte takes two remainders to the same check character");

// The check character of all of a line of `length` bytes but its last, `last`, from the line's own
// check character `whole`, a digit.
inline char rest_check(char whole, char last, std::uint64_t length) {
    return rest_checks.at[(length - 1) & 1U][static_cast<unsigned char>(last)][whole - '0'];
}

// Whether a whole line holds, and why not if it does not, from its bytes and its own check
// character, without reading it again unless it holds an unsupported byte.
struct LineVerdict {
    bool holds;
    Failure failure;
};

inline LineVerdict verdict_of(std::string_view line, char whole) {
    if (line.empty()) {
        return {false, Failure{}};
    }
    if (whole == '?') {
        return {false, failure_of(line.size(), first_unsupported_in(line), '?')};
    }
    const char rest = rest_check(whole, line.back(), line.size());
    if (checkdigit::detail::ends_in_check(rest, line.back())) {
        return {true, Failure{}};
    }
    return {false, failure_of(line.size(), Unsupported{}, rest)};
}

#endif
