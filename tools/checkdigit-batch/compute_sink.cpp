#include "compute_sink.h"

#include <algorithm>

ComputeSink::ComputeSink(Output& out, const KernelPathEntry& path)
    : out_(out), answers_(LineCode::whole_line, path),
      line_(answers_.kernel(), LineCode::whole_line) {}

WholeLines ComputeSink::whole_lines(const char* text, std::size_t size, LinePlace /*first*/) {
    const std::size_t count = answers_.answer(text, size);
    // Two bytes a line, written straight into the output's buffer, as much of it as one takes.
    for (std::size_t line = 0; line < count;) {
        const std::size_t taken = std::min(count - line, out_.capacity() / 2);
        char* const at = out_.room(2 * taken);
        for (std::size_t i = 0; i < taken; ++i) {
            at[2 * i] = answers_.check(line + i);
            at[2 * i + 1] = '\n';
        }
        out_.advance(2 * taken);
        line += taken;
    }
    return {answers_.bytes(count), count};
}

void ComputeSink::piece(std::string_view bytes, bool ends_line, LinePlace /*place*/) {
    line_.add(bytes);
    if (ends_line) {
        out_.put(line_.check_character());
        out_.put('\n');
        // The next piece starts a new line.
        line_.clear();
    }
}

void ComputeSink::cut_line() {
    line_.clear(); // nothing of it was written
}
