// Differential fuzz target: the C entry point and the constexpr form, evaluated at run time,
// must both agree with the tests' independent reference on every input.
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
    if (from_c != expected || from_cpp != expected) {
        std::fprintf(stderr, "%zu bytes: reference %c, C form %c, constexpr form %c\n", size,
                     expected, from_c, from_cpp);
        std::abort();
    }
    return 0;
}
