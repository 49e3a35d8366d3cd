// An independent reference for the check character, written straight from the character-class
// rules with one branch per class. It shares nothing with the library, so the tests and the fuzz
// target can hold the library's table-driven form against it.
#ifndef CHECKDIGIT_TESTS_REFERENCE_H
#define CHECKDIGIT_TESTS_REFERENCE_H

#include <cstddef>

inline char reference_check_digit(const unsigned char* text, std::size_t length) {
    int sum_mod_10 = 0;
    bool weight_two = true;
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        int value = 0;
        if (c == 0x2A || c == 0x2D || c == 0x30) {
            value = 0;
        } else if (c >= 0x31 && c <= 0x39) {
            value = c - 0x30;
        } else if (c >= 0x41 && c <= 0x5A) {
            value = (c + 0x20) % 10;
        } else if (c >= 0x61 && c <= 0x7A) {
            value = c % 10;
        } else {
            return '?';
        }
        if (weight_two) {
            value *= 2;
            if (value > 9) {
                value -= 9;
            }
        }
        sum_mod_10 = (sum_mod_10 + value) % 10;
        weight_two = !weight_two;
    }
    return static_cast<char>('0' + sum_mod_10);
}

#endif
