#include "written_answers.h"

#include <cstring>
#include <string_view>

WholeLines write_answers(const LineKernel& kernel, KernelMode mode, const char* text,
                         std::size_t size, Output& out, LineSink& sink, LinePlace first) {
    WholeLines done{0, 0};
    bool flushed = false;
    for (;;) {
        char* const at = out.next();
        const Answered answered =
            kernel.answer(text + done.bytes, size - done.bytes, mode, at, out.end());
        out.advance(static_cast<std::size_t>(answered.out - at));
        done.bytes += answered.bytes;
        done.lines += answered.lines;
        if (!answered.stopped) {
            return done;
        }
        if (!flushed || answered.lines != 0) {
            out.flush(); // room for the next line
            flushed = true;
            continue;
        }
        // Not even the empty buffer holds the next line's answer.
        const char* const line = text + done.bytes;
        const auto* const lf = static_cast<const char*>(std::memchr(line, '\n', size - done.bytes));
        auto length = static_cast<std::size_t>(lf - line);
        length -= length > 0 && line[length - 1] == '\r' ? 1U : 0U;
        sink.piece(std::string_view(line, length), true, {first.file, first.line + done.lines});
        done.bytes = static_cast<std::size_t>(lf - text) + 1;
        ++done.lines;
        flushed = false;
    }
}
