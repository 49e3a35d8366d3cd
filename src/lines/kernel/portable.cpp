// The path every build has: one line at a time, one byte at a time, by the header's own
// functions.
#include "line_steps.h"
#include "paths.h"

#include "check_digit.h"

#include <cstddef>
#include <cstring>
#include <string_view>

namespace {

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters,readability-non-const-parameter)
Answered answer_portable(const char* text, std::size_t size, KernelMode mode, char* out,
                         char* out_end) {
    Answered answered{0, 0, out, false};
    for (;;) {
        const auto* lf = static_cast<const char*>(
            std::memchr(text + answered.bytes, '\n', size - answered.bytes));
        if (lf == nullptr) {
            return answered;
        }
        const char* const start = text + answered.bytes;
        if (!kernel::answer_line(std::string_view(start, static_cast<std::size_t>(lf - start)),
                                 mode, answered.out, out_end)) {
            answered.stopped = true;
            return answered;
        }
        answered.bytes = static_cast<std::size_t>(lf - text) + 1;
        ++answered.lines;
    }
}

void add_portable(check_digit_state& line, const char* text, std::size_t size) {
    line = checkdigit::feed(line, std::string_view(text, size));
}

} // namespace

const kernel::Operations kernel::portable = {answer_portable, add_portable};
