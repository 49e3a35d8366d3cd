/*
 * Wraps the C++17 `checkdigit` functions as plain functions over a pointer and a length, with a
 * string_view built for the call. A code that arrives in pieces goes through init, then feed for
 * each piece in order, then finish.
 */
#include "check_digit.h"

#include <cstddef>
#include <string_view>

char compute_check_digit(const char* text, int32_t length) noexcept {
    // Tested before the cast, because a negative int32_t would become a huge size_t.
    if (length <= 0) {
        return '0';
    }
    return checkdigit::compute_check_digit(
        std::string_view(text, static_cast<std::size_t>(length)));
}

void check_digit_init(check_digit_state* state) noexcept {
    *state = check_digit_state{};
}

void check_digit_feed(check_digit_state* state, const char* text, std::size_t length) noexcept {
    if (length == 0) {
        return;
    }
    *state = checkdigit::feed(*state, std::string_view(text, length));
}

char check_digit_finish(const check_digit_state* state) noexcept {
    return checkdigit::finish(*state);
}

int check_digit_is_valid(const char* text, std::size_t length) noexcept {
    if (length == 0) {
        return 0;
    }
    return checkdigit::is_valid(std::string_view(text, length)) ? 1 : 0;
}

std::size_t check_digit_first_unsupported(const char* text, std::size_t length) noexcept {
    if (length == 0) {
        return 0;
    }
    return checkdigit::first_unsupported(std::string_view(text, length));
}
