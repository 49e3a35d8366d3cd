// Where the lines of a file go once read: one sink per mode, which writes that mode's answers.
// The reader gives a sink the whole lines of each read at once, and a line that crosses reads in
// pieces.
#ifndef CHECKDIGIT_LINE_SINK_H
#define CHECKDIGIT_LINE_SINK_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The most bytes that a sink is given at once.
constexpr std::size_t read_size = std::size_t{1} << 18U;

// Where a line stands: the name of its file, and its number there from 1.
struct LinePlace {
    const char* file;
    std::uint64_t line;
};

// How much of a read the whole lines took: the bytes up to and with the last LF, and the lines.
struct WholeLines {
    std::size_t bytes;
    std::size_t lines;
};

// A line of text[from, size) that an LF ends: its bytes without a CR right before the LF, and
// where the line after it starts.
struct EndedLine {
    std::string_view bytes;
    std::size_t next;
};

inline EndedLine ended_line(const char* text, std::size_t size, std::size_t from) {
    const char* const start = text + from;
    const auto* const lf = static_cast<const char*>(std::memchr(start, '\n', size - from));
    std::string_view line(start, static_cast<std::size_t>(lf - start));
    if (!line.empty() && line.back() == '\r') {
        line.remove_suffix(1);
    }
    return {line, static_cast<std::size_t>(lf - text) + 1};
}

// What a sink has counted: the lines it has answered and, of those, the lines that failed their
// check (verify mode).
struct LineCounts {
    std::uint64_t lines = 0;
    std::uint64_t failed = 0;
};

class LineSink {
  public:
    LineSink() = default;
    LineSink(const LineSink&) = delete;
    LineSink& operator=(const LineSink&) = delete;
    LineSink(LineSink&&) = delete;
    LineSink& operator=(LineSink&&) = delete;
    virtual ~LineSink() = default;

    // Takes the lines of text[0, size) that end in LF, where no line is in pieces and the first
    // stands at `first`; the kernel's padding follows `size`. Bytes after the last LF are left.
    virtual WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) = 0;

    // Takes the next piece of the line at `place`; the piece that ends the line says so.
    virtual void piece(std::string_view bytes, bool ends_line, LinePlace place) = 0;

    // A UTF-8 byte order mark began the file: it is no part of the first line, and only a sink
    // that writes the lines themselves writes it back.
    virtual void byte_order_mark(std::string_view /*mark*/) {}

    // The line whose pieces have come so far will never end, since a read failed in it: it gets
    // no answer, and what has been written of it is ended, so that no later line joins it.
    virtual void cut_line() = 0;

    // Whether what the sink writes names lines by their numbers (verify mode's reports).
    virtual bool writes_line_numbers() const {
        return false;
    }

    // What the sink has counted so far, and counts that other sinks of the same run counted.
    virtual LineCounts counts() const {
        return {};
    }
    virtual void add_counts(LineCounts /*more*/) {}
};

#endif
