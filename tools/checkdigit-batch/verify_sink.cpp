#include "verify_sink.h"

#include "check_digit.h"

VerifySink::VerifySink(Output& out, const KernelPathEntry& path)
    : out_(out), answers_(LineCode::all_but_last_byte, path),
      line_(answers_.kernel(), LineCode::all_but_last_byte) {}

// The kernel gives each line's check character: only the lines that fail go through the
// reporting, which works out why.
WholeLines VerifySink::whole_lines(const char* text, std::size_t size, LinePlace first) {
    const std::size_t count = answers_.answer(text, size);
    for (std::size_t i = 0; i < count; ++i) {
        const std::string_view line = answers_.line(text, i);
        const char check = answers_.check(i);
        // An empty line, which has no last byte, never holds.
        if (line.empty() || !checkdigit::detail::ends_in_check(check, line.back())) {
            ++lines_failed_;
            report_failure(out_, first.file, first.line + i, line.substr(0, shown_limit + 1),
                           failure_of(line.size(), first_unsupported_in(line), check));
        }
    }
    lines_verified_ += count;
    return {answers_.bytes(count), count};
}

void VerifySink::piece(std::string_view bytes, bool ends_line, LinePlace place) {
    line_.add(bytes);
    shown_.add(bytes);
    if (!ends_line) {
        return;
    }
    ++lines_verified_;
    // Until the line ends, its last byte, the check character, is not known.
    if (!line_.holds()) {
        ++lines_failed_;
        report_failure(out_, place.file, place.line, shown_.bytes(), line_.failure());
    }
    line_.clear();
    shown_.clear();
}

// A cut line enters neither counter.
void VerifySink::cut_line() {
    line_.clear(); // nothing of it was written
    shown_.clear();
}
