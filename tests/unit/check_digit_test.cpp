// The cases that matter, for both forms: the constexpr form is checked at compile time.
#include "check_digit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace {

using namespace std::string_view_literals;

// Cuts the first line off `rest` and gives it, without its line end.
constexpr std::string_view take_line(std::string_view& rest) {
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(std::min(end + 1, rest.size()));
    return line;
}

constexpr bool is_comment(std::string_view line) {
    return !line.empty() && line.front() == '#';
}

// The table of cases that every form's tests read, compiled in as one string
// (tests/check_digit_cases.tsv, whose first lines say its format), from the line after its header.
constexpr std::string_view rows = [] {
    std::string_view rest =
#include "check_digit_cases.inc"
        ;
    while (is_comment(take_line(rest))) {
    }
    return rest;
}();

struct Case {
    std::array<char, 32> bytes{};
    std::size_t size = 0;
    char check = 0;
    std::string_view note;

    [[nodiscard]] constexpr std::string_view text() const {
        return {bytes.data(), size};
    }
};

constexpr bool is_case(std::string_view line) {
    return !line.empty() && !is_comment(line);
}

constexpr std::size_t case_count() {
    std::size_t count = 0;
    for (std::string_view rest = rows; !rest.empty();) {
        if (is_case(take_line(rest))) {
            ++count;
        }
    }
    return count;
}

constexpr int hex_value(char digit) {
    return digit <= '9' ? digit - '0' : (digit | 0x20) - 'a' + 10;
}

constexpr Case parse_case(std::string_view line) {
    Case c;
    const std::size_t tab = line.find('\t');
    for (std::size_t at = 0; at < tab; ++at, ++c.size) {
        if (line[at] == '\\') { // \xHH
            c.bytes.at(c.size) =
                static_cast<char>(hex_value(line[at + 2]) * 16 + hex_value(line[at + 3]));
            at += 3;
        } else {
            c.bytes.at(c.size) = line[at];
        }
    }
    c.check = line[tab + 1];
    c.note = line.substr(tab + 3);
    return c;
}

constexpr std::array<Case, case_count()> parse_cases() {
    std::array<Case, case_count()> parsed{};
    std::size_t count = 0;
    for (std::string_view rest = rows; !rest.empty();) {
        const std::string_view line = take_line(rest);
        if (is_case(line)) {
            parsed.at(count++) = parse_case(line);
        }
    }
    return parsed;
}

constexpr auto cases = parse_cases();
static_assert(!cases.empty(), "the table of cases was not read");

constexpr bool all_cases_hold() {
    for (const Case& c : cases) {
        if (checkdigit::compute_check_digit(c.text()) != c.check) {
            return false;
        }
    }
    return true;
}
static_assert(all_cases_hold(), "the constexpr form gets a case wrong");

// Texts fed in two pieces, split after an odd and after an even count of bytes: "12" gives 4,
// and with the 2 wrongly doubled it would give 6.
static_assert(checkdigit::finish(checkdigit::feed(checkdigit::feed({}, "1"sv), "2"sv)) == '4');
static_assert(checkdigit::finish(checkdigit::feed(checkdigit::feed({}, "DE-1"sv), "2*ab"sv)) ==
              '9');

TEST(CheckDigit, CasesThroughTheCInterface) {
    for (const Case& c : cases) {
        EXPECT_EQ(compute_check_digit(c.bytes.data(), static_cast<std::int32_t>(c.size)), c.check)
            << c.note;
    }
}

TEST(CheckDigit, LengthBoundsTheText) {
    EXPECT_EQ(compute_check_digit("12+", 2), '4');
    EXPECT_EQ(compute_check_digit("1\0", 1), '2');
}

TEST(CheckDigit, NoLengthReadsNothing) {
    for (const std::int32_t length : {0, -1, std::numeric_limits<std::int32_t>::min()}) {
        EXPECT_EQ(compute_check_digit(nullptr, length), '0') << "length " << length;
    }
}

TEST(CheckDigit, EveryHighByteIsUnsupported) {
    for (int byte = 0x80; byte <= 0xFF; ++byte) {
        const std::string text = "12" + std::string(1, static_cast<char>(byte)) + "3";
        EXPECT_EQ(compute_check_digit(text.data(), 4), '?') << "byte " << byte;
    }
}

TEST(CheckDigit, StopsAtTheFirstUnsupportedByte) {
    // A caller may pass a zero-terminated text with a generous length: the zero byte ends the
    // scan, so nothing beyond this two-byte buffer is read (the sanitizer build would see it).
    const std::vector<char> text{'7', '\0'};
    EXPECT_EQ(compute_check_digit(text.data(), std::numeric_limits<std::int32_t>::max()), '?');
}

TEST(CheckDigitState, FeedsNothingAfterAnUnsupportedByte) {
    check_digit_state state;
    check_digit_init(&state);
    check_digit_feed(&state, "12+", 3);
    EXPECT_EQ(check_digit_finish(&state), '?');
    // Nothing is read any more, so even a text that is not there cannot change the answer.
    check_digit_feed(&state, nullptr, std::numeric_limits<std::size_t>::max());
    EXPECT_EQ(check_digit_finish(&state), '?');
}

TEST(CheckDigitState, FinishLeavesTheStateAndInitStartsAgain) {
    check_digit_state state;
    check_digit_init(&state);
    EXPECT_EQ(check_digit_finish(&state), '0');
    check_digit_feed(&state, nullptr, 0);
    check_digit_feed(&state, "DE-12", 5);
    EXPECT_EQ(check_digit_finish(&state), '6');
    check_digit_feed(&state, "*ab", 3);
    EXPECT_EQ(check_digit_finish(&state), '9');
    check_digit_init(&state);
    check_digit_feed(&state, "1", 1);
    EXPECT_EQ(check_digit_finish(&state), '2');
}

TEST(CheckDigitIsValid, EveryCaseWithItsCheckAndWithAnother) {
    for (const Case& c : cases) {
        for (char last = ' '; last <= '~'; ++last) {
            const std::string text = std::string(c.text()) + last;
            // A '?' is never a check character: a code with an unsupported byte fails whatever
            // its last byte.
            const bool expected = c.check != '?' && last == c.check;
            EXPECT_EQ(check_digit_is_valid(text.data(), text.size()), expected ? 1 : 0)
                << c.note << ", then " << last;
            EXPECT_EQ(checkdigit::is_valid(text), expected) << c.note << ", then " << last;
        }
    }
    EXPECT_EQ(check_digit_is_valid(nullptr, 0), 0);
    // The length, not a terminator, bounds the text: "12" and its check 4.
    EXPECT_EQ(check_digit_is_valid("124\0", 3), 1);
}
TEST(CheckDigitFirstUnsupported, MarksWhereTheCheckTurnsToQuestionMark) {
    for (const Case& c : cases) {
        const std::size_t at = check_digit_first_unsupported(c.text().data(), c.text().size());
        EXPECT_EQ(at, checkdigit::first_unsupported(c.text())) << c.note;
        // Everything before it is a code; with it, the text is not.
        EXPECT_NE(checkdigit::compute_check_digit(c.text().substr(0, at)), '?') << c.note;
        EXPECT_EQ(at == c.text().size(), c.check != '?') << c.note;
        if (at < c.text().size()) {
            EXPECT_EQ(checkdigit::compute_check_digit(c.text().substr(0, at + 1)), '?') << c.note;
        }
    }
    EXPECT_EQ(check_digit_first_unsupported(nullptr, 0), 0U);
    // The length, not a terminator, bounds the text.
    EXPECT_EQ(check_digit_first_unsupported("12\0", 3), 2U);
    EXPECT_EQ(check_digit_first_unsupported("12 ", 2), 2U);
}

static_assert(checkdigit::is_valid("DE-12*ab9"sv) && !checkdigit::is_valid("DE-12*ab8"sv));

TEST(CheckDigit, LargestLengthKeepsTheExactSum) {
    // Every '9' adds 9 at either weight: 9 * (2^31 - 1) = 19327352823 overflows 32 bits.
    constexpr std::int32_t largest = std::numeric_limits<std::int32_t>::max();
    if constexpr (sizeof(void*) < 8) {
        GTEST_SKIP() << "a 2 GiB string does not fit a 32-bit address space beside the program";
    }
    const std::string nines(static_cast<std::size_t>(largest), '9');
    EXPECT_EQ(compute_check_digit(nines.data(), largest), '3');
}

} // namespace
