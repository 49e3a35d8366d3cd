// The report of a line that fails its check: NAME:LINE: CODE: REASON, one line of printable
// ASCII whatever bytes the name and the line hold.
#ifndef CHECKDIGIT_FAILURE_REPORT_H
#define CHECKDIGIT_FAILURE_REPORT_H

#include "line_failure.h"
#include "output.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A failing line is shown whole up to this length, and cut short with "..." beyond it, so that
// no line of any length is held in memory.
constexpr std::size_t shown_limit = std::size_t{1} << 16U;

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

// The same as text, for a message on standard error that shows a name or an argument.
std::string escaped(std::string_view bytes);

// Writes why a line fails, as its report ends: "expected 7", "unsupported byte 0x20 at column 3",
// "empty line".
void write_reason(Output& out, const Failure& failure);

// Writes the report of a failing line: its file, its number there, its first bytes (the line
// whole, or more than shown_limit bytes that stand for it), and why it fails.
void report_failure(Output& out, const char* file, std::uint64_t line, std::string_view shown,
                    const Failure& failure);

// Why a whole line that fails its check fails, worked out from its bytes.
Failure failure_of_line(std::string_view line);

// Writes the report of a whole line that fails its check, its bytes at hand.
void report_failing_line(Output& out, const char* file, std::uint64_t number,
                         std::string_view line);

// A failing line as a record of failure_record_size bytes, for a caller that shows why each line
// fails in words of its own: the line's number from 1 (8 bytes, little-endian), the kind of
// failure in the order of Failure::Kind (1 byte), the unsupported byte or the expected check
// character (1 byte; 0 for an empty line), and the unsupported byte's column from 1 (8 bytes,
// little-endian; 0 for the other kinds).
constexpr std::size_t failure_record_size = 18;
void write_failure_record(Output& out, std::uint64_t number, const Failure& failure);

#endif
