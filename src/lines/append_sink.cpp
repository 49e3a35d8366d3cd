#include "append_sink.h"

#include "written_answers.h"

AppendSink::AppendSink(Output& out, const KernelPathEntry& path)
    : out_(out), kernel_(path), line_(kernel_, LineCode::whole_line) {}

WholeLines AppendSink::whole_lines(const char* text, std::size_t size, LinePlace first) {
    return write_answers(kernel_, KernelMode::append, text, size, out_, *this, first);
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
