// The path every build has: one byte at a time, with the header's own table of weighted values.
#include "line_loop.h"
#include "paths.h"

#include "check_digit.h"

#include <cstddef>
#include <cstdint>

namespace {

struct Portable {
    static std::uint64_t newlines(const char* block) {
        std::uint64_t bits = 0;
        for (unsigned i = 0; i < 64; ++i) {
            bits |= static_cast<std::uint64_t>(block[i] == '\n' ? 1U : 0U) << i;
        }
        return bits;
    }

    static void add(LineSum& line, const char* text, std::size_t size) {
        const auto& added = checkdigit::detail::weighted_values.added;
        for (std::size_t i = 0; i < size; ++i) {
            const std::uint8_t value =
                added[line.odd_length ? 1 : 0][static_cast<unsigned char>(text[i])];
            const bool unsupported = value == checkdigit::detail::unsupported;
            line.unsupported = line.unsupported || unsupported;
            line.sum += unsupported ? 0U : value;
            line.odd_length = !line.odd_length;
        }
    }

    static char short_check(const char* text, std::size_t size) {
        LineSum sum;
        add(sum, text, size);
        return sum.check_character();
    }
};

std::size_t check_characters_portable(const char* text, std::size_t size, LineCode code,
                                      std::uint32_t* ends, char* checks) {
    return kernel::check_characters<Portable>(text, size, code, ends, checks);
}

void add_portable(LineSum& line, const char* text, std::size_t size) {
    Portable::add(line, text, size);
}

} // namespace

const kernel::Operations kernel::portable = {check_characters_portable, add_portable};
