#include "verify_sink.h"

VerifySink::VerifySink(Output& out, const KernelPathEntry& path)
    : out_(out), kernel_(path), line_(kernel_, LineCode::all_but_last_byte) {}

// The kernel stops at each line that fails: only those go through the reporting, which works out
// why.
WholeLines VerifySink::whole_lines(const char* text, std::size_t size, LinePlace first) {
    WholeLines done{0, 0};
    for (;;) {
        const Answered answered = kernel_.answer(text + done.bytes, size - done.bytes,
                                                 KernelMode::verify, nullptr, nullptr);
        done.bytes += answered.bytes;
        done.lines += answered.lines;
        if (!answered.stopped) {
            break;
        }
        const EndedLine ended = ended_line(text, size, done.bytes);
        ++counts_.failed;
        report_failing_line(out_, first.file, first.line + done.lines, ended.bytes);
        done.bytes = ended.next;
        ++done.lines;
    }
    counts_.lines += done.lines;
    return done;
}

void VerifySink::piece(std::string_view bytes, bool ends_line, LinePlace place) {
    line_.add(bytes);
    shown_.add(bytes);
    if (!ends_line) {
        return;
    }
    ++counts_.lines;
    if (!line_.holds()) {
        ++counts_.failed;
        report_failure(out_, place.file, place.line, shown_.bytes(), line_.failure());
    }
    line_.clear();
    shown_.clear();
}

void VerifySink::cut_line() {
    line_.clear(); // nothing of it was written
    shown_.clear();
}
