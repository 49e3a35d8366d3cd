// Differential fuzz target: the C entry point, the constexpr form evaluated at run time, and the
// state fed the input in two pieces must all agree with the tests' independent reference on
// every input.
#include "check_digit.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto* text = reinterpret_cast<const char*>(data);
    const char expected = reference_check_digit(data, size);
    const char from_c = compute_check_digit(text, static_cast<std::int32_t>(size));
    const char from_cpp = checkdigit::compute_check_digit(std::string_view(text, size));
    // The first byte chooses where the input is cut, so the fuzzer explores the cuts too.
    const std::size_t cut = size == 0 ? 0 : data[0] % size;
    check_digit_state state;
    check_digit_init(&state);
    check_digit_feed(&state, text, cut);
    check_digit_feed(&state, text + cut, size - cut);
    const char from_pieces = check_digit_finish(&state);
    if (from_c != expected || from_cpp != expected || from_pieces != expected) {
        std::fprintf(stderr,
                     "%zu bytes cut at %zu: reference %c, C form %c, constexpr form %c, "
                     "in pieces %c\n",
                     size, cut, expected, from_c, from_cpp, from_pieces);
        std::abort();
    }
    return 0;
}
