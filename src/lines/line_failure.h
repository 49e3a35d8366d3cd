// Why a line is not a code followed by its check character: the one statement of the three
// reasons, which checkdigit-batch's verify mode and the bindings' validate calls all report.
// Pure and header-only, so that every form, native or WebAssembly, takes it as it is.
#ifndef CHECKDIGIT_LINE_FAILURE_H
#define CHECKDIGIT_LINE_FAILURE_H

#include "check_digit.h"

#include <cstdint>
#include <string_view>

// The first byte of a line that no code may hold, and its place in the line counted from 1;
// column 0 when the line has none.
struct Unsupported {
    unsigned char byte = 0;
    std::uint64_t column = 0;
};

// The first unsupported byte of `bytes`, which follow the first `before` bytes of their line.
inline Unsupported first_unsupported_in(std::string_view bytes, std::uint64_t before = 0) {
    const std::size_t at = checkdigit::first_unsupported(bytes);
    if (at == bytes.size()) {
        return {};
    }
    return {static_cast<unsigned char>(bytes[at]), before + at + 1};
}

// Why a line fails, in a form that a script or a caller can take apart.
struct Failure {
    enum class Kind { expected, unsupported, empty } kind = Kind::empty;
    char expected = 0;       // Kind::expected: the code's own check character
    Unsupported unsupported; // Kind::unsupported: the first unsupported byte of the line
};

// Why a line fails, for a line that does, from what is known of it at its end, whether it came
// whole or in pieces: its length, its first unsupported byte, and the check character of its
// code, which is all of the line but its last byte.
inline Failure failure_of(std::uint64_t length, Unsupported unsupported, char check) {
    Failure failure;
    if (length == 0) {
        return failure;
    }
    if (unsupported.column != 0) {
        failure.kind = Failure::Kind::unsupported;
        failure.unsupported = unsupported;
        return failure;
    }
    failure.kind = Failure::Kind::expected;
    failure.expected = check;
    return failure;
}

#endif
