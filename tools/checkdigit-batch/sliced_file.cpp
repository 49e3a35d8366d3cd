#include "sliced_file.h"

#include "line_kernel.h"
#include "reader.h"
#include "slice_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

std::size_t SlicedFile::read_fully(char* into, std::size_t count, std::uint64_t offset,
                                   int& error) const {
    std::size_t got = 0;
    while (got < count) {
        const long read = read_at(into + got, count - got, offset + got);
        if (read > 0) {
            got += static_cast<std::size_t>(read);
        } else if (read == 0) {
            break;
        } else if (errno != EINTR) {
            error = errno;
            break;
        }
    }
    return got;
}

namespace {

// A slice is the lines that start in [index * slice_size, its end): the first is the line that
// starts there, or after the first LF in it when a line of an earlier slice crosses its start.
struct Slice {
    bool counted = false;    // the slice queue has its LFs
    std::uint64_t lines = 0; // the lines that ended in it
    LineCounts counts;       // what its sink counted
    SlicedRead read;         // a read that failed in it
};

class SliceRun {
  public:
    SliceRun(const SlicedFile& file, unsigned threads, const SinkMaker& make_sink, Output& out)
        : file_(file), make_sink_(make_sink), out_(out),
          slices_(static_cast<std::size_t>((file.size + slice_size - 1) / slice_size)),
          queue_(slices_.size(), out, threads) {
        queue_.start([this] { work(); });
    }

    // Writes the slices' outputs in order: how the reading ended.
    SlicedRead write_in_order(LineSink& sink) {
        std::uint64_t lines_written = 0;
        for (std::size_t index = 0; index < slices_.size(); ++index) {
            const Slice& slice = slices_[index];
            queue_.wait_answered(index);
            queue_.write(index);
            sink.add_counts(slice.counts);
            if (out_.error() != 0 || slice.read.error != 0) {
                SlicedRead read = slice.read;
                read.cut_line += read.cut_line == 0 ? 0 : lines_written;
                return read;
            }
            lines_written += slice.lines;
            queue_.written(index);
        }
        return {};
    }

  private:
    // What one thread keeps from slice to slice.
    struct Worker {
        explicit Worker(SliceRun& run)
            : output([&run, this](const char* written, std::size_t size) {
                  return run.queue_.hold(index, written, size);
              }),
              sink(run.make_sink_(output)), reader(*sink) {}

        std::size_t index = 0; // the slice it answers
        Output output;
        std::unique_ptr<LineSink> sink;
        Reader reader;
        std::vector<char> bytes; // the slice's bytes, with the byte before it and the padding
    };

    void work() {
        Worker worker(*this);
        while (const std::optional<std::size_t> index = queue_.take()) {
            answer(*index, worker);
        }
    }

    void answer(std::size_t index, Worker& worker) {
        Slice& slice = slices_[index];
        worker.index = index;
        const std::uint64_t start = index * std::uint64_t{slice_size};
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(slice_size, file_.size - start));
        // The byte before the slice tells whether a line starts at its start.
        const std::size_t before_start = index == 0 ? 0 : 1;
        worker.bytes.resize(before_start + size + line_kernel_padding);
        int read_error = 0;
        const std::size_t got = file_.read_fully(worker.bytes.data(), before_start + size,
                                                 start - before_start, read_error);
        const char* const text = worker.bytes.data() + before_start;
        const std::size_t available = got > before_start ? got - before_start : 0;
        std::size_t first = 0; // where its first line starts
        if (index > 0 && (got == 0 || worker.bytes[0] != '\n')) {
            const void* lf = std::memchr(text, '\n', available);
            first = lf == nullptr
                        ? available
                        : static_cast<std::size_t>(static_cast<const char*>(lf) - text) + 1;
        }
        const SliceBytes bytes{index, start + size, text, available, first, read_error};

        // A slice after the first counts its lines from its own first line, since those before
        // it may not have counted theirs yet; the file's number of a line cut by a read error is
        // worked out as it is written. Where the lines' numbers are written (verify mode), what
        // the slice writes is dropped instead: most slices of a file being verified write
        // nothing, and they need not wait. One that does write is answered again once the
        // slices before it have counted their lines.
        const bool numbered = index > 0 && worker.sink->writes_line_numbers();
        queue_.drop(index, numbered);
        LineCounts before = worker.sink->counts();
        std::uint64_t lines_before = 0;
        int error = answer_lines(bytes, lines_before, worker);
        worker.output.flush(); // into nothing, when dropped
        const bool again = numbered && queue_.wrote_dropped(index);
        if (again && error != 0) {
            worker.reader.cut_file(); // dropped with the rest
        }
        queue_.drop(index, false);
        // None when the run has stopped, and what the slice writes is not wanted.
        const std::optional<std::uint64_t> lines =
            again ? queue_.counted_before(index) : std::nullopt;
        if (lines) {
            lines_before = *lines + (first > 0 ? 1U : 0U);
            before = worker.sink->counts();
            error = answer_lines(bytes, lines_before, worker);
        }
        if (error != 0) {
            const std::uint64_t cut = worker.reader.cut_file();
            slice.read = {error, cut == 0 ? 0 : cut - lines_before};
        }
        worker.output.flush();
        const LineCounts after = worker.sink->counts();
        slice.counts = {after.lines - before.lines, after.failed - before.failed};
        slice.lines = worker.reader.lines() - lines_before;
        queue_.answered(index);
    }

    // A slice's bytes as read: `text[0, available)` of the file's bytes up to `end`, its first
    // line from `first` on, and the errno of the read if it failed.
    struct SliceBytes {
        std::size_t index;
        std::uint64_t end;
        const char* text;
        std::size_t available;
        std::size_t first;
        int read_error;
    };

    // Gives the slice's lines to the worker's reader, numbered on from `lines_before`, and its
    // last line to its end: the errno of a read that failed, or 0. The first time, says how many
    // LFs the slice holds, which the reader has counted once it has taken them.
    int answer_lines(const SliceBytes& bytes, std::uint64_t lines_before, Worker& worker) {
        Slice& slice = slices_[bytes.index];
        if (bytes.index == 0) {
            worker.reader.start_file(file_.name);
        } else {
            worker.reader.continue_file(file_.name, lines_before);
        }
        for (std::size_t at = bytes.first; at < bytes.available && !queue_.stopped();
             at += Reader::capacity) {
            worker.reader.take(bytes.text + at, std::min(Reader::capacity, bytes.available - at));
        }
        if (!slice.counted) {
            const bool crossing = bytes.first > 0 && bytes.text[bytes.first - 1] == '\n';
            queue_.count(bytes.index, worker.reader.lines() - lines_before + (crossing ? 1U : 0U));
            slice.counted = true;
        }
        int error = bytes.read_error;
        if (error == 0 && bytes.first < bytes.available &&
            bytes.text[bytes.available - 1] != '\n') {
            finish_last_line(bytes.end, worker, error);
        } else if (error == 0 && bytes.end == file_.size) {
            worker.reader.end_file();
        }
        return error;
    }

    // The slice's last line goes on past its end: it is read on to the LF that ends it, or to the
    // end of the file, where it ends too.
    void finish_last_line(std::uint64_t offset, Worker& worker, int& error) {
        while (!queue_.stopped()) {
            const std::size_t got =
                file_.read_fully(worker.reader.buffer(), Reader::capacity, offset, error);
            const void* lf = std::memchr(worker.reader.buffer(), '\n', got);
            if (lf != nullptr) {
                worker.reader.take(static_cast<std::size_t>(static_cast<const char*>(lf) -
                                                            worker.reader.buffer()) +
                                   1);
                return;
            }
            worker.reader.take(got);
            if (error != 0) {
                return;
            }
            if (got < Reader::capacity) {
                worker.reader.end_file();
                return;
            }
            offset += got;
        }
    }

    const SlicedFile& file_;
    const SinkMaker& make_sink_;
    Output& out_;
    std::vector<Slice> slices_;
    SliceQueue queue_; // last, so that its threads stop before the rest goes
};

} // namespace

SlicedRead read_in_slices(const SlicedFile& file, unsigned threads, const SinkMaker& make_sink,
                          LineSink& sink, Output& out) {
    SliceRun run(file, threads, make_sink, out);
    return run.write_in_order(sink);
}
