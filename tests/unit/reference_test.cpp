// The library against the reference: every text of up to three bytes, then random longer texts.
#include "check_digit.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace {

// Takes unsigned bytes so that the shift yields 0 to 15 even for 0x80 and above. Each byte becomes
// two digits and a space, 0x2A giving "2a ", and an empty text gives an empty string.
std::string hex(const unsigned char* text, std::size_t length) {
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    for (std::size_t i = 0; i < length; ++i) {
        out += digits[text[i] >> 4U];
        out += digits[text[i] & 0xFU];
        out += ' ';
    }
    return out;
}

// The text fed in pieces of 1, 2, 3, 1, 2, 3, ... bytes, so pieces start at either weight.
char check_digit_in_pieces(const char* text, std::size_t length) {
    check_digit_state state;
    check_digit_init(&state);
    std::size_t piece = 1;
    // `at` moves by the old piece size before the size changes, so pieces start at 0, 1, 3, 6, 7,
    // 9 and so on, both odd and even offsets. An empty text is never fed and goes straight from
    // init to finish.
    for (std::size_t at = 0; at < length; at += piece, piece = piece % 3 + 1) {
        // The last piece is cut to what remains, so nothing past `length` is read.
        check_digit_feed(&state, text + at, std::min(piece, length - at));
    }
    return check_digit_finish(&state);
}

// Empty when all forms agree with the reference, else a description of the first difference.
std::string mismatch(const unsigned char* text, std::size_t length) {
    const auto* chars = reinterpret_cast<const char*>(text);
    const char expected = reference_check_digit(text, length);
    const char from_c = compute_check_digit(chars, static_cast<std::int32_t>(length));
    const char from_cpp = checkdigit::compute_check_digit(std::string_view(chars, length));
    const char from_pieces = check_digit_in_pieces(chars, length);
    if (from_c == expected && from_cpp == expected && from_pieces == expected) {
        return {};
    }
    // The leading std::string makes each `+` append the char itself, not add its numeric value.
    return "text [" + hex(text, length) + "] expected " + expected + ", C form " + from_c +
           ", constexpr form " + from_cpp + ", fed in pieces " + from_pieces;
}

TEST(Reference, EveryTextOfUpToThreeBytes) {
    std::array<unsigned char, 3> text{};
    for (std::size_t length = 0; length <= text.size(); ++length) {
        std::uint32_t combinations = 1;
        for (std::size_t i = 0; i < length; ++i) {
            // 256 to the power of `length`: 1 for the empty text, up to 16777216 for three bytes,
            // which fits 32 bits.
            combinations *= 256U;
        }
        for (std::uint32_t n = 0; n < combinations; ++n) {
            for (std::size_t i = 0; i < length; ++i) {
                // The bytes of `n`, lowest first, are the text: 0x012A3B gives 3B 2A 01. Counting
                // `n` up thus reaches each text once.
                text[i] = static_cast<unsigned char>(n >> (8U * i));
            }
            const std::string difference = mismatch(text.data(), length);
            ASSERT_TRUE(difference.empty()) << difference;
        }
    }
}

TEST(Reference, RandomLongerTexts) {
    // Mostly accepted characters, so that long texts usually get a digit rather than '?'.
    static constexpr std::string_view accepted =
        "*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The fixed seed repeats the same texts on each run, so a failure can be reproduced.
    std::mt19937 random(20261213U);
    std::string text;
    for (int round = 0; round < 20000; ++round) {
        // 4 to 403 bytes, starting where the exhaustive test ends.
        text.resize(4 + random() % 400U);
        for (char& c : text) {
            const auto pick = static_cast<std::uint32_t>(random());
            // One draw serves both choices: about one in 1000 takes bits 16 to 23 as an arbitrary
            // byte, so even 403 bytes have none about two times in three.
            c = pick % 1000U == 0 ? static_cast<char>(pick >> 16U)
                                  : accepted[(pick >> 10U) % accepted.size()];
        }
        const std::string difference =
            mismatch(reinterpret_cast<const unsigned char*>(text.data()), text.size());
        ASSERT_TRUE(difference.empty()) << difference;
    }
}

} // namespace
