#include "append_sink.h"

#include <cstring>

AppendSink::AppendSink(Output& out, const KernelPathEntry& path)
    : out_(out), answers_(LineCode::whole_line, path),
      line_(answers_.kernel(), LineCode::whole_line) {}

WholeLines AppendSink::whole_lines(const char* text, std::size_t size, LinePlace /*first*/) {
    const std::size_t count = answers_.answer(text, size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view code = answers_.line(text, i);
        if (code.size() <= 32) {
            // A fixed-size copy, which the padding allows, then the two bytes over its end.
            char* const at = out_.room(32 + 2);
            std::memcpy(at, code.data(), 32);
            at[code.size()] = answers_.check(i);
            at[code.size() + 1] = '\n';
            out_.advance(code.size() + 2);
        } else {
            out_.write(code);
            out_.put(answers_.check(i));
            out_.put('\n');
        }
    }
    return {answers_.bytes(count), count};
}

// The pieces are written as they come, so that no line of any length is held.
void AppendSink::piece(std::string_view bytes, bool ends_line, LinePlace /*place*/) {
    out_.write(bytes);
    line_.add(bytes);
    if (ends_line) {
        out_.put(line_.check_character());
        out_.put('\n');
        line_.clear();
    }
}

// What was written of the cut line ends here, so that no later line joins it.
void AppendSink::cut_line() {
    if (!line_.empty()) {
        out_.put('\n');
    }
    line_.clear();
}
