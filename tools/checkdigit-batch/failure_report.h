// The report of a line that fails its check: NAME:LINE: CODE: REASON, one line of printable
// ASCII whatever bytes the name and the line hold.
#ifndef CHECKDIGIT_BATCH_FAILURE_REPORT_H
#define CHECKDIGIT_BATCH_FAILURE_REPORT_H

#include "output.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A failing line is shown whole up to this length, and cut short with "..." beyond it, so that
// no line of any length is held in memory.
constexpr std::size_t shown_limit = std::size_t{1} << 16U;

// The first byte of a line that no code may hold, and its place in the line counted from 1;
// column 0 when the line has none.
struct Unsupported {
    unsigned char byte = 0;
    std::uint64_t column = 0;
};

// The first unsupported byte of `bytes`, which follow the first `before` bytes of their line.
Unsupported first_unsupported_in(std::string_view bytes, std::uint64_t before = 0);

// Why a line is not a code followed by its check character, in a form that a script can take
// apart.
struct Failure {
    enum class Kind { expected, unsupported, empty } kind = Kind::empty;
    char expected = 0;       // Kind::expected: the code's own check character
    Unsupported unsupported; // Kind::unsupported: the first unsupported byte of the line
};

// Why a line fails, for a line that does, from what is known of it at its end, whether it came
// whole or in pieces: its length, its first unsupported byte, and the check character of its
// code, which is all of the line but its last byte.
Failure failure_of(std::uint64_t length, Unsupported unsupported, char check);

// The start of a line that may have to be shown, kept as its pieces arrive.
class ShownLine {
  public:
    void add(std::string_view bytes) {
        // One byte past the limit marks the line as cut short.
        kept_.append(bytes.substr(0, shown_limit + 1 - std::min(kept_.size(), shown_limit + 1)));
    }

    void clear() {
        kept_.clear();
    }

    std::string_view bytes() const {
        return kept_;
    }

  private:
    std::string kept_;
};

// Writes `bytes` as printable ASCII, as a report shows a name or a line, so that no byte of them
// can cut the report or act on a terminal.
void write_escaped(Output& out, std::string_view bytes);

// Writes the report of a failing line: its file, its number there, its first bytes (the line
// whole, or more than shown_limit bytes that stand for it), and why it fails.
void report_failure(Output& out, const char* file, std::uint64_t line, std::string_view shown,
                    const Failure& failure);

#endif
