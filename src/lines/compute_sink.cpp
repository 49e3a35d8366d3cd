#include "compute_sink.h"

#include "written_answers.h"

ComputeSink::ComputeSink(Output& out, const KernelPathEntry& path)
    : out_(out), kernel_(path), line_(kernel_, LineCode::whole_line) {}

WholeLines ComputeSink::whole_lines(const char* text, std::size_t size, LinePlace first) {
    return write_answers(kernel_, KernelMode::compute, text, size, out_, *this, first);
}

void ComputeSink::piece(std::string_view bytes, bool ends_line, LinePlace /*place*/) {
    line_.add(bytes);
    if (ends_line) {
        out_.put(line_.check_character());
        out_.put('\n');
        line_.clear();
    }
}

void ComputeSink::cut_line() {
    line_.clear(); // nothing of it was written
}
