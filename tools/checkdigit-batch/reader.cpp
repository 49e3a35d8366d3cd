/*
 * Turns successive reads of a file into lines for a LineSink. take() first feeds the splitter the
 * rest of a line left open, then offers what follows to whole_lines(), and the splitter gets the
 * remainder. The splitter and line count carry over between reads, so start_file() resets both.
 */
#include "reader.h"

#include "line_kernel.h"

#include <string_view>

Reader::Reader(LineSink& sink) : sink_(sink), chunk_(capacity + line_kernel_padding) {}

void Reader::start_file(const char* name) {
    name_ = name;
    lines_ = 0;
    splitter_ = LineSplitter();
}

void Reader::take(std::size_t size) {
    const auto piece = pieces();
    std::string_view chunk(chunk_.data(), size);
    if (splitter_.line_open()) {
        // The line that began in an earlier read ends at this read's first LF, if it has one.
        const std::size_t first_end = chunk.find('\n');
        // The LF goes with its line: for "ab\ncd", first_end is 2 and taken is 3, leaving "cd".
        const std::size_t taken =
            first_end == std::string_view::npos ? chunk.size() : first_end + 1;
        splitter_.feed(chunk.substr(0, taken), piece);
        chunk.remove_prefix(taken);
    }
    const WholeLines whole = sink_.whole_lines(chunk.data(), chunk.size(), {name_, lines_ + 1});
    lines_ += whole.lines;
    chunk.remove_prefix(whole.bytes);
    splitter_.feed(chunk, piece);
}

void Reader::end_file() {
    splitter_.finish(pieces());
}

std::uint64_t Reader::cut_file() {
    if (!splitter_.line_open()) {
        return 0;
    }
    sink_.cut_line();
    splitter_ = LineSplitter();
    return lines_ + 1;
}
