// The path every build has, whose lines portable_lines.h answers.
#include "paths.h"
#include "portable_lines.h"

#include "check_digit.h"

#include <cstddef>
#include <string_view>

namespace {

// NOLINTNEXTLINE(bugprone-easily-swappable-parameters,readability-non-const-parameter)
Answered answer_portable(const char* text, std::size_t size, KernelMode mode, char* out,
                         char* out_end) {
    // Turns the run-time mode into a template argument once per call, so that the loop over the
    // lines is compiled for one mode.
    switch (mode) {
    case KernelMode::compute:
        return kernel::portable_lines<KernelMode::compute>(text, size, out, out_end);
    case KernelMode::append:
        return kernel::portable_lines<KernelMode::append>(text, size, out, out_end);
    // Verify leaves the switch for the return after it, so that every path returns a value.
    case KernelMode::verify:
        break;
    }
    return kernel::portable_lines<KernelMode::verify>(text, size, out, out_end);
}

// Replaces `line` with the state that feed makes from it and these bytes, so a line's pieces must
// come in order.
void add_portable(check_digit_state& line, const char* text, std::size_t size) {
    line = checkdigit::feed(line, std::string_view(text, size));
}

} // namespace

const kernel::Operations kernel::portable = {answer_portable, add_portable};
