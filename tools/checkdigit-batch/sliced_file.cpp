#include "sliced_file.h"

#include "line_kernel.h"
#include "reader.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// A slice's output is held until its turn to be written up to this size; past it (a long line in
// append mode) the slice waits for its turn and writes the rest itself, so memory stays bounded.
constexpr std::size_t held_output_limit = 2 * slice_size + Output::default_capacity;

// The slices taken beyond one for each thread, ahead of the one being written: so that a thread
// that finishes early finds work, while few outputs wait in memory.
constexpr std::size_t slices_ahead = 2;

// A slice is the lines that start in [index * slice_size, its end): the first is the line that
// starts there, or after the first LF in it when a line of an earlier slice crosses its start.
struct Slice {
    std::uint64_t newlines = 0; // LFs in the slice's bytes, once `counted`
    bool counted = false;
    bool unnumbered = false;       // answered with its lines counted from its own first: dropped
    bool wrote_unnumbered = false; // what it dropped was not nothing
    std::uint64_t lines = 0;       // the lines that ended in it
    std::string output;            // what its lines wrote, until its turn
    bool wants_turn = false;       // its output outgrew held_output_limit
    bool has_turn = false; // every slice before it is written: it writes into the run's output
    LineCounts counts;     // what its sink counted
    SlicedRead read;       // a read that failed in it
    bool done = false;
};

class SliceRun {
  public:
    SliceRun(const SlicedFile& file, unsigned threads, const SinkMaker& make_sink, Output& out)
        : file_(file), make_sink_(make_sink), out_(out),
          slices_(static_cast<std::size_t>((file.size + slice_size - 1) / slice_size)),
          ahead_(threads + slices_ahead) {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }

    SliceRun(const SliceRun&) = delete;
    SliceRun& operator=(const SliceRun&) = delete;
    SliceRun(SliceRun&&) = delete;
    SliceRun& operator=(SliceRun&&) = delete;

    ~SliceRun() {
        stop();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // Writes the slices' outputs in order: how the reading ended.
    SlicedRead write_in_order(LineSink& sink) {
        std::uint64_t lines_written = 0;
        for (std::size_t index = 0; index < slices_.size(); ++index) {
            Slice& slice = slices_[index];
            std::string output;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return slice.done || slice.wants_turn; });
                if (!slice.done) {
                    slice.has_turn = true; // out_ is flushed: the slice writes into it now
                    changed_.notify_all();
                    changed_.wait(lock, [&] { return slice.done; });
                }
                output.swap(slice.output);
            }
            out_.write(output);
            out_.flush();
            output.clear();
            sink.add_counts(slice.counts);
            if (out_.error() != 0 || slice.read.error != 0) {
                SlicedRead read = slice.read;
                read.cut_line += read.cut_line == 0 ? 0 : lines_written;
                return read;
            }
            lines_written += slice.lines;
            std::lock_guard<std::mutex> lock(mutex_);
            written_ = index + 1;
            spare_outputs_.push_back(std::move(output));
            changed_.notify_all();
        }
        return {};
    }

  private:
    // What one thread keeps from slice to slice.
    struct Worker {
        explicit Worker(SliceRun& run)
            : output([&run, this](const char* written, std::size_t size) {
                  return run.hold(*slice, written, size);
              }),
              sink(run.make_sink_(output)), reader(*sink) {}

        Slice* slice = nullptr;
        Output output;
        std::unique_ptr<LineSink> sink;
        Reader reader;
        std::vector<char> bytes; // the slice's bytes, with the byte before it and the padding
    };

    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    bool stopped() {
        std::lock_guard<std::mutex> lock(mutex_);
        return stopped_;
    }

    // Takes the slices in order, as many ahead of the one being written as the run allows.
    void work() {
        Worker worker(*this);
        for (;;) {
            std::size_t index = 0;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return stopped_ || next_ < written_ + ahead_; });
                if (stopped_ || next_ == slices_.size()) {
                    return;
                }
                index = next_++;
                // The memory of an output written before, so that none is taken from the system
                // again, page by page, for each slice.
                if (!spare_outputs_.empty()) {
                    slices_[index].output.swap(spare_outputs_.back());
                    spare_outputs_.pop_back();
                }
                // and grown at once to what it may hold, rather than copied as it grows.
                slices_[index].output.reserve(held_output_limit);
            }
            answer(index, worker);
        }
    }

    // Reads `size` bytes from `offset` into `into`: how many came before the end of the file or
    // a failed read, whose errno goes into `error`.
    std::size_t read_fully(char* into, std::size_t size, std::uint64_t offset, int& error) const {
        std::size_t got = 0;
        while (got < size) {
            const long read = file_.read_at(into + got, size - got, offset + got);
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

    void answer(std::size_t index, Worker& worker) {
        Slice& slice = slices_[index];
        worker.slice = &slice;
        const std::uint64_t start = index * std::uint64_t{slice_size};
        const auto size =
            static_cast<std::size_t>(std::min<std::uint64_t>(slice_size, file_.size - start));
        // The byte before the slice tells whether a line starts at its start.
        const std::size_t before_start = index == 0 ? 0 : 1;
        worker.bytes.resize(before_start + size + line_kernel_padding);
        int read_error = 0;
        const std::size_t got =
            read_fully(worker.bytes.data(), before_start + size, start - before_start, read_error);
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
        slice.unnumbered = numbered;
        LineCounts before = worker.sink->counts();
        std::uint64_t lines_before = 0;
        int error = answer_lines(bytes, lines_before, worker);
        worker.output.flush(); // into nothing, when unnumbered
        if (numbered && slice.wrote_unnumbered) {
            if (error != 0) {
                worker.reader.cut_file(); // dropped with the rest
            }
            slice.unnumbered = false;
            lines_before = lines_before_slice(index) + (first > 0 ? 1U : 0U);
            before = worker.sink->counts();
            error = answer_lines(bytes, lines_before, worker);
        }
        slice.unnumbered = false;
        if (error != 0) {
            const std::uint64_t cut = worker.reader.cut_file();
            slice.read = {error, cut == 0 ? 0 : cut - lines_before};
        }
        worker.output.flush();
        const LineCounts after = worker.sink->counts();
        std::lock_guard<std::mutex> lock(mutex_);
        slice.counts = {after.lines - before.lines, after.failed - before.failed};
        slice.lines = worker.reader.lines() - lines_before;
        slice.done = true;
        changed_.notify_all();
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
        for (std::size_t at = bytes.first; at < bytes.available && !stopped();
             at += Reader::capacity) {
            worker.reader.take(bytes.text + at, std::min(Reader::capacity, bytes.available - at));
        }
        if (!slice.counted) {
            const bool crossing = bytes.first > 0 && bytes.text[bytes.first - 1] == '\n';
            std::lock_guard<std::mutex> lock(mutex_);
            slice.newlines = worker.reader.lines() - lines_before + (crossing ? 1U : 0U);
            slice.counted = true;
            changed_.notify_all();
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

    // The lines of the file before slice `index`'s first byte, once the slices before it have
    // counted theirs: each counts its own as soon as it has read it.
    std::uint64_t lines_before_slice(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::uint64_t lines = 0;
        for (std::size_t i = 0; i < index; ++i) {
            changed_.wait(lock, [&] { return slices_[i].counted || stopped_; });
            lines += slices_[i].newlines;
        }
        return lines;
    }

    // The slice's last line goes on past its end: it is read on to the LF that ends it, or to the
    // end of the file, where it ends too.
    void finish_last_line(std::uint64_t offset, Worker& worker, int& error) {
        while (!stopped()) {
            const std::size_t got =
                read_fully(worker.reader.buffer(), Reader::capacity, offset, error);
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

    // What a slice's lines write: held, or once they outgrow the limit written into the run's
    // output when the slices before it are.
    long hold(Slice& slice, const char* bytes, std::size_t size) {
        if (slice.unnumbered) {
            slice.wrote_unnumbered = slice.wrote_unnumbered || size > 0;
            return static_cast<long>(size);
        }
        if (!slice.has_turn) {
            if (slice.output.size() + size <= held_output_limit) {
                slice.output.append(bytes, size);
                return static_cast<long>(size);
            }
            std::unique_lock<std::mutex> lock(mutex_);
            slice.wants_turn = true;
            changed_.notify_all();
            changed_.wait(lock, [&] { return slice.has_turn || stopped_; });
            if (!slice.has_turn) {
                errno = ECANCELED;
                return -1;
            }
            lock.unlock();
            out_.write(slice.output);
            slice.output = std::string();
        }
        out_.write(std::string_view(bytes, size));
        if (!out_.flush()) {
            errno = out_.error();
            return -1;
        }
        return static_cast<long>(size);
    }

    const SlicedFile& file_;
    const SinkMaker& make_sink_;
    Output& out_;
    std::vector<Slice> slices_;
    const std::size_t ahead_;
    std::vector<std::string> spare_outputs_; // emptied outputs, for the slices to come
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t next_ = 0;    // the next slice to be taken
    std::size_t written_ = 0; // the slices written
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

SlicedRead read_in_slices(const SlicedFile& file, unsigned threads, const SinkMaker& make_sink,
                          LineSink& sink, Output& out) {
    SliceRun run(file, threads, make_sink, out);
    return run.write_in_order(sink);
}
