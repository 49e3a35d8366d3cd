// A C++98 program calling the library: the header's C part must compile in every dialect that a
// C caller's C++ neighbour might use.
#include <check_digit.h>

#include <cstdio>

int main() {
    const char code[] = "DE-12*ab";
    check_digit_state state;
    check_digit_init(&state);
    check_digit_feed(&state, code, sizeof code - 1);
    if (compute_check_digit(code, 8) != '9' || check_digit_finish(&state) != '9' ||
        check_digit_is_valid("DE-12*ab9", 9) != 1 || check_digit_first_unsupported(code, 8) != 8) {
        std::fprintf(stderr, "expected '9' for %s\n", code);
        return 1;
    }
    return 0;
}
