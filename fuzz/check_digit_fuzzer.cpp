// Differential fuzz target: the C entry point, the constexpr form evaluated at run time, and the
// state fed the input in two pieces must all agree with the tests' independent reference on
// every input. checkdigit-batch's line kernel, on every path this machine runs, must agree with
// the library on each line of the input, and on the input added in the same two pieces.
#include "check_digit.h"
#include "line_kernel.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace {

// The library's check character for a line as checkdigit-batch reads it, without a CR before
// its LF.
char library_answer(std::string_view line, LineCode code) {
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    if (code == LineCode::whole_line) {
        return compute_check_digit(line.data(), static_cast<std::int32_t>(line.size()));
    }
    return line.empty()
               ? '?'
               : compute_check_digit(line.data(), static_cast<std::int32_t>(line.size() - 1));
}

void compare_kernel(const char* text, std::size_t size, std::size_t cut) {
    // The input, then padding whose LFs and code bytes must not count.
    std::vector<char> buffer(text, text + size);
    buffer.insert(buffer.end(), line_kernel_padding, '\n');
    buffer[size] = '7';
    std::vector<std::uint32_t> ends(size);
    std::vector<char> checks(size);
    for (const KernelPathEntry& path : kernel_paths) {
        if (!path_available(path)) {
            continue;
        }
        const LineKernel kernel(path);
        for (const LineCode code : {LineCode::whole_line, LineCode::all_but_last_byte}) {
            const std::size_t count =
                kernel.check_characters(buffer.data(), size, code, ends.data(), checks.data());
            std::size_t start = 0;
            std::size_t line = 0;
            for (std::size_t at = 0; at < size; ++at) {
                if (text[at] != '\n') {
                    continue;
                }
                const char expected =
                    library_answer(std::string_view(text + start, at - start), code);
                if (line >= count || ends[line] != at || checks[line] != expected) {
                    std::fprintf(stderr, "kernel path %s, line %zu at %zu: %d, library %d\n",
                                 path.name, line, start, line < count ? checks[line] : -1,
                                 expected);
                    std::abort();
                }
                ++line;
                start = at + 1;
            }
            if (line != count) {
                std::fprintf(stderr, "kernel path %s: %zu lines, not %zu\n", path.name, count,
                             line);
                std::abort();
            }
        }
        check_digit_state sum{};
        kernel.add(sum, buffer.data(), cut);
        kernel.add(sum, buffer.data() + cut, size - cut);
        const char whole = compute_check_digit(text, static_cast<std::int32_t>(size));
        if (check_digit_finish(&sum) != whole) {
            std::fprintf(stderr, "kernel path %s in pieces cut at %zu: %c, library %c\n", path.name,
                         cut, check_digit_finish(&sum), whole);
            std::abort();
        }
    }
}

} // namespace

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
    compare_kernel(text, size, cut);
    return 0;
}
