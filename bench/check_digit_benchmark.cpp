// The library's table-driven scan against the straightforward loop that tests each character
// class in turn, on one long text and on a batch of short codes.
#include "check_digit.h"
#include "reference.h"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The yardstick: the tests' reference, one branch per character class.
char plain_loop_check_digit(const char* text, std::int32_t length) {
    // Casts only, so that the reference has the signature of compute_check_digit and fits the same
    // template parameter.
    return reference_check_digit(reinterpret_cast<const unsigned char*>(text),
                                 static_cast<std::size_t>(length));
}

// Draws only characters that a code may hold, so no scan ends early at '?'. A seed gives the same
// text on every run, so both functions get equal input.
std::string mixed_text(std::size_t length, std::uint32_t seed) {
    static constexpr char alphabet[] =
        "*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    std::mt19937 random(seed);
    std::string text(length, ' ');
    for (char& c : text) {
        // sizeof counts the terminating zero, so the index runs over 0 to 63; a zero byte in the
        // text would stop the scan.
        c = alphabet[random() % (sizeof alphabet - 1)];
    }
    return text;
}

template <char (*check_digit)(const char*, std::int32_t)>
void long_text(benchmark::State& state) {
    const std::string text = mixed_text(128 * 1024, 1);
    for (auto _ : state) {
        // Without this the compiler could drop a call whose result goes unused.
        benchmark::DoNotOptimize(check_digit(text.data(), static_cast<std::int32_t>(text.size())));
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(text.size()));
}

template <char (*check_digit)(const char*, std::int32_t)>
void short_codes(benchmark::State& state) {
    std::vector<std::string> codes;
    // Built before the timed loop, with a seed for each code so that the codes differ.
    for (std::uint32_t seed = 0; seed < 1024; ++seed) {
        codes.push_back(mixed_text(16, seed));
    }
    for (auto _ : state) {
        for (const std::string& code : codes) {
            benchmark::DoNotOptimize(check_digit(code.data(), 16));
        }
    }
    // One iteration answers all 1024 codes, so the rate is per code, not per pass.
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(codes.size()));
}

BENCHMARK_TEMPLATE(long_text, plain_loop_check_digit)->Name("long_text/plain_loop");
BENCHMARK_TEMPLATE(long_text, compute_check_digit)->Name("long_text/library");
BENCHMARK_TEMPLATE(short_codes, plain_loop_check_digit)->Name("short_codes/plain_loop");
BENCHMARK_TEMPLATE(short_codes, compute_check_digit)->Name("short_codes/library");

} // namespace
