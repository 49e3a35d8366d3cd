/* A C99 program calling the library, so the header's C form is compiled and linked as C. */
#include <check_digit.h>

#include <stdio.h>

int main(void) {
    const char code[] = "DE-12*ab";
    /* sizeof counts the terminating NUL, 9 in all, so 8 characters are passed. */
    const char check = compute_check_digit(code, (int32_t)(sizeof code - 1));
    if (check != '9') {
        fprintf(stderr, "expected '9' for %s, got '%c'\n", code, check);
        return 1;
    }
    check_digit_state state;
    check_digit_init(&state);
    check_digit_feed(&state, code, 3);
    /* The first call took 3 characters and the NUL stays out, which leaves 9 - 4 = 5: "12*ab". */
    check_digit_feed(&state, code + 3, sizeof code - 4);
    if (check_digit_finish(&state) != '9') {
        fprintf(stderr, "expected '9' for %s fed in two pieces\n", code);
        return 1;
    }
    /* The length of 9 includes the check character, which stands last in the text. */
    if (check_digit_is_valid("DE-12*ab9", 9) != 1 || check_digit_is_valid("DE-12*ab8", 9) != 0) {
        fprintf(stderr, "check_digit_is_valid gets DE-12*ab9 or DE-12*ab8 wrong\n");
        return 1;
    }
    /* The result counts from zero, so the space is at 2; a code with no unsupported byte gives its
       own length, 8. */
    if (check_digit_first_unsupported("DE 12", 5) != 2 ||
        check_digit_first_unsupported(code, sizeof code - 1) != sizeof code - 1) {
        fprintf(stderr, "check_digit_first_unsupported misplaces the space of DE 12\n");
        return 1;
    }
#if CHECK_DIGIT_VERSION_MAJOR < 1 ||                                                               \
    (CHECK_DIGIT_VERSION_MAJOR == 1 && CHECK_DIGIT_VERSION_MINOR < 2)
#error "check_digit_first_unsupported came in version 1.2"
#endif
    return 0;
}
