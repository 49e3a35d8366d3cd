#include "verify_sink.h"

#include "line_failure.h"

#include <cstdint>
#include <cstring>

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
// why. Failing lines come in runs, as in a list of codes that have no check character yet, where
// the kernel, started again at each, would read a block of 64 bytes for each: from a failing line
// on, lines are answered in batches, their check characters by the kernel in compute mode, each
// verified from its own, until a batch in which few fail.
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
        for (;;) {
            const Answered batch =
                kernel_.answer(text + done.bytes, size - done.bytes, KernelMode::compute,
                               checks_.data(), checks_.data() + checks_.size());
            const std::uint64_t failed = verify_batch(text + done.bytes, text + size, batch.lines,
                                                      {first.file, first.line + done.lines});
            done.bytes += batch.bytes;
            done.lines += batch.lines;
            if (!batch.stopped || failed * few_failures < batch.lines) {
                break;
            }
        }
    }
    counts_.lines += done.lines;
    return done;
}

// Verifies the `lines` lines from `text` on, before `end`, whose check characters the kernel has
// written into checks_, each followed by an LF, and reports those that fail: how many.
std::uint64_t VerifySink::verify_batch(const char* text, const char* end, std::size_t lines,
                                       LinePlace first) {
    std::uint64_t failed = 0;
    for (std::size_t i = 0; i < lines; ++i) {
        const auto* const lf =
            static_cast<const char*>(std::memchr(text, '\n', static_cast<std::size_t>(end - text)));
        std::string_view line(text, static_cast<std::size_t>(lf - text));
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        const LineVerdict verdict = verdict_of(line, checks_[2 * i]);
        if (!verdict.holds) {
            ++failed;
            write_failure({first.file, first.line + i}, line.substr(0, shown_limit + 1),
                          verdict.failure);
        }
        text = lf + 1;
    }
    counts_.failed += failed;
    return failed;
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
