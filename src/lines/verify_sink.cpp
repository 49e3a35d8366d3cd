#include "verify_sink.h"

VerifySink::VerifySink(Output& out, const KernelPathEntry& path, FailureForm form)
    : out_(out), form_(form), kernel_(path), line_(kernel_, LineCode::all_but_last_byte) {}

void VerifySink::write_failure(LinePlace place, std::string_view shown, const Failure& failure) {
    if (form_ == FailureForm::record) {
        write_failure_record(out_, place.line, failure);
    } else {
        report_failure(out_, place.file, place.line, shown, failure);
    }
}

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
        write_failure({first.file, first.line + done.lines}, ended.bytes.substr(0, shown_limit + 1),
                      failure_of_line(ended.bytes));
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
        write_failure(place, shown_.bytes(), line_.failure());
    }
    line_.clear();
    shown_.clear();
}

void VerifySink::cut_line() {
    line_.clear(); // nothing of it was written
    shown_.clear();
}
