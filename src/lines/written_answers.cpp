/*
 * Runs the kernel over the text again and again, its answers landing directly in the output
 * buffer, and resumes after each stop at the first unanswered line.
 */
#include "written_answers.h"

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
        // Only a stop that answers no line straight after a flush proves the line too long;
        // otherwise the buffer may just have been part full.
        if (!flushed || answered.lines != 0) {
            out.flush(); // room for the next line
            flushed = true;
            continue;
        }
        // Not even the empty buffer holds the next line's answer.
        const EndedLine line = ended_line(text, size, done.bytes);
        sink.piece(line.bytes, true, {first.file, first.line + done.lines});
        done.bytes = line.next;
        ++done.lines;
        // The sink may have left bytes in the buffer, so the next stop has to flush again first.
        flushed = false;
    }
}
