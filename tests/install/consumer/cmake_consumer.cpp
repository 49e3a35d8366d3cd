/*
 * Computes one check character at compile time and again at run time.
 */
#include <check_digit.h>

static_assert(checkdigit::compute_check_digit("DE-12*ab") == '9');

int main() {
    return compute_check_digit("DE-12*ab", 8) == '9' ? 0 : 1;
}
