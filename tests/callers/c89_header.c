/* The header in a C89 translation unit, compiled with -pedantic: an old C caller includes it too,
 * and its preprocessor reads the C++ part that it then skips. */
#include <check_digit.h>

int c89_check_is_valid(const char* text, size_t length) {
    return check_digit_is_valid(text, length);
}
