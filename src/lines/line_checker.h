// The lines of one file, handed over in pieces cut anywhere, answered in one of the three modes:
// what is written is what checkdigit-batch writes on its standard output for the file, however
// the file is cut. No call of its own to the system: the caller gives the bytes and takes the
// answers from its Output.
#ifndef CHECKDIGIT_LINE_CHECKER_H
#define CHECKDIGIT_LINE_CHECKER_H

#include "check_mode.h"
#include "line_kernel.h"
#include "line_sink.h"
#include "output.h"
#include "reader.h"

#include <cstddef>
#include <memory>
#include <string>

// The sink that writes `mode`'s answers into `out`, with the kernel on `path`, which must be
// available.
std::unique_ptr<LineSink> make_line_sink(CheckMode mode, Output& out,
                                         const KernelPathEntry& path = fastest_path());

class LineChecker {
  public:
    // The file's answers go to `out`; verify mode's reports name it `name`. The kernel runs on
    // `path`, which must be available.
    LineChecker(CheckMode mode, std::string name, Output& out,
                const KernelPathEntry& path = fastest_path());

    // The same with a sink of the caller's, such as a VerifySink that writes records.
    LineChecker(std::unique_ptr<LineSink> sink, std::string name);

    // Takes the file's next `size` bytes. The answers of the lines that they end go to the
    // output; the caller flushes it when it wants them out.
    void push(const char* bytes, std::size_t size);

    // The same without a copy, for bytes that the caller writes straight into buffer(), which has
    // room for `capacity` of them: takes the first `size` bytes there.
    static constexpr std::size_t capacity = Reader::capacity;
    char* buffer() {
        return reader_.buffer();
    }
    void take(std::size_t size) {
        reader_.take(size);
    }

    // The file has ended, and so has a last line without LF; nothing may be pushed after it.
    void end();

    // The lines answered so far, and (verify mode) how many of them failed.
    LineCounts counts() const {
        return sink_->counts();
    }

  private:
    std::string name_;
    std::unique_ptr<LineSink> sink_;
    Reader reader_;
};

#endif
