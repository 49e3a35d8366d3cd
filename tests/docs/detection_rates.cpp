// Prints what the check catches: the characters that share a value, and the shares of single
// substitutions and of adjacent transpositions that change the check character. README.md and
// man/checkdigit.1 quote this output, and the documented_detection_rates test holds them to it.
#include "check_digit.h"

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>

namespace {

// Letters in upper case only: a lower-case letter has the value of its upper case.
constexpr std::string_view accepted = "0123456789*-ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// A change's effect on the sum depends only on the characters changed and their weights, not on
// the rest of the code, so the shares are the same at every position of a code of any length.
// Three characters hold a change at either weight and a swap in either order of the weights.
constexpr std::size_t code_length = 3;

// What a character adds at weight 1: its check character after a "0", which adds nothing.
char value(char character) {
    const char code[] = {'0', character};
    return checkdigit::compute_check_digit(std::string_view(code, sizeof code));
}

struct Share {
    unsigned long long caught = 0;
    unsigned long long tried = 0;

    void count(const std::string& code, const std::string& changed) {
        ++tried;
        if (checkdigit::compute_check_digit(code) != checkdigit::compute_check_digit(changed)) {
            ++caught;
        }
    }
    void print(const char* what) const {
        std::printf("  %-24s %9llu of %9llu (%.1f%%)\n", what, caught, tried,
                    100.0 * static_cast<double>(caught) / static_cast<double>(tried));
    }
};

// Each code of `code_length` characters from `alphabet`, in turn, the first character slowest.
bool next_code(std::string& code, std::string_view alphabet) {
    for (std::size_t i = code.size(); i-- > 0;) {
        const std::size_t at = alphabet.find(code[i]) + 1;
        if (at < alphabet.size()) {
            code[i] = alphabet[at];
            return true;
        }
        code[i] = alphabet[0];
    }
    return false;
}

void print_shares(const char* name, std::string_view alphabet) {
    Share substitutions;
    Share transpositions;
    std::string code(code_length, alphabet[0]);
    do {
        for (std::size_t i = 0; i < code.size(); ++i) {
            for (const char other : alphabet) {
                if (other != code[i]) {
                    std::string changed = code;
                    changed[i] = other;
                    substitutions.count(code, changed);
                }
            }
        }
        for (std::size_t i = 0; i + 1 < code.size(); ++i) {
            if (code[i] != code[i + 1]) {
                std::string swapped = code;
                std::swap(swapped[i], swapped[i + 1]);
                transpositions.count(code, swapped);
            }
        }
    } while (next_code(code, alphabet));
    std::printf("%s (%zu characters):\n", name, alphabet.size());
    substitutions.print("single substitutions");
    transpositions.print("adjacent transpositions");
}

} // namespace

int main() {
    std::printf("Characters of equal value (either case):\n");
    for (char digit = '0'; digit <= '9'; ++digit) {
        std::printf("%c:", digit);
        for (const char character : accepted) {
            if (value(character) == digit) {
                std::printf(" %c", character);
            }
        }
        std::printf("\n");
    }
    std::printf("Changes caught, over every code of %zu characters:\n", code_length);
    print_shares("digits", "0123456789");
    print_shares("upper-case letters and digits", "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    return 0;
}
