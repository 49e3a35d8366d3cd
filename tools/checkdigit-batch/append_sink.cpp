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

void AppendSink::piece(std::string_view bytes, bool ends_line, LinePlace /*place*/) {
    line_.add(bytes);
    if (!written_ && held_.size() + bytes.size() <= held_line_limit) {
        held_.append(bytes);
    } else {
        out_.write(held_);
        out_.write(bytes);
        held_.clear();
        written_ = true;
    }
    if (ends_line) {
        out_.write(held_);
        out_.put(line_.check_character());
        out_.put('\n');
        clear_line();
    }
}

// The mark is written where it stood, so that the file stays marked for the programs that need it.
void AppendSink::byte_order_mark(std::string_view mark) {
    out_.write(mark);
}

// A line that was held writes nothing; what was written of a longer one ends here, so that no
// later line joins it.
void AppendSink::cut_line() {
    if (written_) {
        out_.put('\n');
    }
    clear_line();
}

void AppendSink::clear_line() {
    line_.clear();
    held_.clear();
    written_ = false;
}
