#include "check_digit.h"

#include <cstddef>
#include <string_view>

char compute_check_digit(const char* text, int32_t length) noexcept {
    if (length <= 0) {
        return '0';
    }
    return checkdigit::compute_check_digit(
        std::string_view(text, static_cast<std::size_t>(length)));
}
