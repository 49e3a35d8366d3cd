// Differential fuzz target: the C entry point, the constexpr form evaluated at run time, and the
// state fed the input in two pieces must all agree with the tests' independent reference on
// every input. checkdigit-batch's line kernel, on every path this machine runs, must agree with
// the library on each line of the input in each mode, and on the input added in the same two
// pieces.
#include "check_digit.h"
#include "line_kernel.h"
#include "reference.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// What checkdigit-batch writes for the lines of `text` that end in LF, by the library, as the
// kernel answers them in `mode` (verify: a line's number for each line that fails).
std::string library_answers(const char* text, std::size_t size, KernelMode mode) {
    std::string out;
    std::size_t start = 0;
    std::size_t line = 0;
    for (std::size_t at = 0; at < size; ++at) {
        if (text[at] != '\n') {
            continue;
        }
        std::size_t length = at - start;
        length -= length > 0 && text[at - 1] == '\r' ? 1U : 0U;
        const char* const code = text + start;
        if (mode == KernelMode::verify) {
            if (check_digit_is_valid(code, length) == 0) {
                out += std::to_string(line) + ' ';
            }
        } else {
            if (mode == KernelMode::append) {
                out.append(code, length);
            }
            out += compute_check_digit(code, static_cast<std::int32_t>(length));
            out += '\n';
        }
        start = at + 1;
        ++line;
    }
    return out;
}

// The same from the kernel, with as little room for its output as a line's answer may need.
std::string kernel_answers(const LineKernel& kernel, const std::vector<char>& buffer,
                           std::size_t size, KernelMode mode, std::size_t room) {
    std::string out;
    std::vector<char> written(room);
    std::size_t bytes = 0;
    std::size_t lines = 0;
    for (;;) {
        const Answered answered = kernel.answer(buffer.data() + bytes, size - bytes, mode,
                                                written.data(), written.data() + room);
        out.append(written.data(), answered.out);
        bytes += answered.bytes;
        lines += answered.lines;
        if (!answered.stopped) {
            return out;
        }
        if (mode == KernelMode::verify) {
            out += std::to_string(lines) + ' ';
            while (buffer[bytes] != '\n') {
                ++bytes;
            }
            ++bytes;
            ++lines;
        }
    }
}

void compare_kernel(const char* text, std::size_t size, std::size_t cut) {
    // The input, then padding whose LFs and code bytes must not count.
    std::vector<char> buffer(text, text + size);
    buffer.insert(buffer.end(), line_kernel_padding, '\n');
    buffer[size] = '7';
    for (const KernelPathEntry& path : kernel_paths) {
        if (!path_available(path)) {
            continue;
        }
        const LineKernel kernel(path);
        for (const KernelMode mode :
             {KernelMode::compute, KernelMode::append, KernelMode::verify}) {
            // Room for the longest line's answer and the fixed-size copy of append.
            const std::size_t room = size + 40;
            const std::string expected = library_answers(text, size, mode);
            if (kernel_answers(kernel, buffer, size, mode, room) != expected) {
                std::fprintf(stderr, "kernel path %s, mode %d: not the library's answers\n",
                             path.name, static_cast<int>(mode));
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
