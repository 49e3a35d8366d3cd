// The path every build has: one byte at a time, by the header's own functions.
#include "line_loop.h"
#include "paths.h"

#include "check_digit.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace {

// Supplies the byte-at-a-time operations that the shared line loop is instantiated with. The loop
// calls newlines for each block, then short_check for codes of up to 32 bytes and add for longer
// ones. The wrappers below give these the plain function signatures that kernel::Operations holds.
struct Portable {
    static std::uint64_t newlines(const char* block) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 64; ++i) {
            // Byte i sets bit i, so LFs at bytes 3 and 10 give 0x408 and the lowest bit is the
            // earliest LF.
            bits |= static_cast<std::uint64_t>(block[i] == '\n' ? 1U : 0U) << i;
        }
        return bits;
    }

    static void add(check_digit_state& line, const char* text, std::size_t size) {
        line = checkdigit::feed(line, std::string_view(text, size));
    }

    static char short_check(const char* text, std::size_t size) {
        return checkdigit::compute_check_digit(std::string_view(text, size));
    }
};

std::size_t check_characters_portable(const char* text, std::size_t size, LineCode code,
                                      std::uint32_t* ends, char* checks) {
    return kernel::check_characters<Portable>(text, size, code, ends, checks);
}

void add_portable(check_digit_state& line, const char* text, std::size_t size) {
    Portable::add(line, text, size);
}

} // namespace

const kernel::Operations kernel::portable = {check_characters_portable, add_portable};
