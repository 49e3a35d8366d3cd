#include "sliced_table.h"

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

// The slices taken beyond one for each thread, ahead of the one being written.
constexpr std::size_t slices_ahead = 2;

// The reads of the part of a table that one thread reads through.
constexpr std::size_t read_size = std::size_t{1} << 18U;

// The reads of a slice's last row past its end, which most often ends within a few bytes.
constexpr std::size_t row_read_size = std::size_t{1} << 12U;

// Reads `size` bytes from `offset` into `into`: how many came before the end of the file or a
// failed read, whose errno goes into `error`.
std::size_t read_fully(const SlicedFile& file, char* into, std::size_t size, std::uint64_t offset,
                       int& error) {
    std::size_t got = 0;
    while (got < size) {
        const long read = file.read_at(into + got, size - got, offset + got);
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

// A slice's rows are those that start in [index * slice_size, its end): the first is the row that
// starts there, or after the first LF in it when a row of an earlier slice crosses its start; the
// last goes on past its end to the next LF, or to the end of the file. Its bytes as read: its rows
// stand in bytes[first, end).
struct SliceBytes {
    std::size_t first = 0;
    std::size_t end = 0;
    std::uint64_t rows_end = 0; // the file's offset where its rows end, when read without error
    bool at_end = false;        // its rows end the file
    bool quoted = false;        // a quote stands in its rows
    int error = 0;              // the errno of a read that failed, or 0
};

SliceBytes read_slice(const SlicedFile& file, std::size_t index, std::vector<char>& bytes) {
    SliceBytes slice;
    const std::uint64_t start = index * std::uint64_t{slice_size};
    const auto size =
        static_cast<std::size_t>(std::min<std::uint64_t>(slice_size, file.size - start));
    // The byte before the slice tells whether a row starts at its start.
    const std::size_t before_start = index == 0 ? 0 : 1;
    // Room for the end of its last row too, so that the slice is not copied for it.
    bytes.reserve(before_start + size + row_read_size);
    bytes.resize(before_start + size);
    std::size_t got =
        read_fully(file, bytes.data(), before_start + size, start - before_start, slice.error);
    slice.first = std::min(before_start, got);
    if (index > 0 && (got == 0 || bytes[0] != '\n')) {
        const void* lf = std::memchr(bytes.data() + slice.first, '\n', got - slice.first);
        slice.first =
            lf == nullptr
                ? got
                : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) + 1;
    }
    std::uint64_t offset = start + size;
    bool ended = got == 0 || bytes[got - 1] == '\n';
    if (slice.error == 0 && slice.first < got && !ended && offset < file.size) {
        bytes.resize(got + row_read_size);
        for (;;) {
            const std::size_t more =
                read_fully(file, bytes.data() + got, row_read_size, offset, slice.error);
            const void* lf = std::memchr(bytes.data() + got, '\n', more);
            if (lf != nullptr) {
                const auto taken =
                    static_cast<std::size_t>(static_cast<const char*>(lf) - (bytes.data() + got)) +
                    1;
                got += taken;
                offset += taken;
                break;
            }
            got += more;
            offset += more;
            if (slice.error != 0 || more < row_read_size) {
                break;
            }
            bytes.resize(got + row_read_size);
        }
    }
    slice.end = got;
    slice.rows_end = offset;
    slice.at_end = slice.error == 0 && offset == file.size;
    slice.quoted = std::memchr(bytes.data() + slice.first, '"', slice.end - slice.first) != nullptr;
    return slice;
}

// What a slice's output is grown to at once, rather than copied as it grows: what append mode
// writes for rows of short codes.
constexpr std::size_t reserved_output = 2 * slice_size;

struct Slice {
    SliceBytes bytes;
    bool counted = false;         // `rows` is known
    std::uint64_t rows = 0;       // the rows that start in it
    std::string output;           // what its rows wrote, until its turn
    TableWriter::Counts counts{}; // what its writer counted
    bool done = false;
};

// What reads the first slice, as one thread reads a table, and writes its rows.
struct FirstSlice {
    table::TableReader& reader;
    TableWriter& writer;
    Output& out;
};

class TableSliceRun {
  public:
    TableSliceRun(const SlicedFile& file, unsigned threads, const FirstSlice& first,
                  const TableWriterMaker& make_writer)
        : file_(file), first_(first), make_writer_(make_writer),
          numbered_(first.writer.writes_row_numbers()),
          slices_(static_cast<std::size_t>((file.size + slice_size - 1) / slice_size)),
          ahead_(threads + slices_ahead) {
        threads_.reserve(threads);
        for (unsigned i = 0; i < threads; ++i) {
            threads_.emplace_back([this] { work(); });
        }
    }

    TableSliceRun(const TableSliceRun&) = delete;
    TableSliceRun& operator=(const TableSliceRun&) = delete;
    TableSliceRun(TableSliceRun&&) = delete;
    TableSliceRun& operator=(TableSliceRun&&) = delete;

    ~TableSliceRun() {
        stop();
        for (std::thread& thread : threads_) {
            thread.join();
        }
    }

    // Writes the slices' outputs in order, once the first slice has been read through the
    // reader, or reads on through one reader from the first slice that the threads may not have
    // answered as that reader would.
    SlicedTableRead write_in_order() {
        {
            std::unique_lock<std::mutex> lock(mutex_);
            changed_.wait(lock, [&] { return slices_[0].done; });
        }
        table::TableReader& reader = first_.reader;
        TableWriter& writer = first_.writer;
        Output& out = first_.out;
        const SliceBytes& first = slices_[0].bytes;
        if (out.error() != 0 || first.error != 0 || first.at_end) {
            return {first.error};
        }
        // Until a row ends where the slice's rows do, the rows of the other slices are not known
        // to start where theirs seem to.
        if (!reader.between_rows()) {
            stop();
            return read_on(first.rows_end, reader, writer, out);
        }
        std::uint64_t rows_written = reader.rows();
        std::uint64_t rows_end = first.rows_end;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slices_[0].rows = rows_written;
            slices_[0].counted = true;
            written_ = 1;
            changed_.notify_all();
        }
        for (std::size_t index = 1; index < slices_.size(); ++index) {
            Slice& slice = slices_[index];
            {
                std::unique_lock<std::mutex> lock(mutex_);
                changed_.wait(lock, [&] { return slice.done; });
            }
            if (slice.bytes.quoted) {
                stop();
                table::TableReader rest(writer, {layout_.separator, rows_written});
                return read_on(rows_end, rest, writer, out);
            }
            out.write(slice.output);
            out.flush();
            writer.add_counts(slice.counts);
            if (out.error() != 0 || slice.bytes.error != 0) {
                return {slice.bytes.error};
            }
            rows_written += slice.rows;
            if (slice.bytes.first < slice.bytes.end) {
                rows_end = slice.bytes.rows_end;
            }
            std::lock_guard<std::mutex> lock(mutex_);
            slice.output.clear();
            spare_outputs_.push_back(std::move(slice.output));
            written_ = index + 1;
            changed_.notify_all();
        }
        return {};
    }

  private:
    // What one thread keeps from slice to slice: its output writes into the slice's, or into
    // nothing while a slice's rows are counted without their numbers.
    struct Worker {
        explicit Worker(const TableWriterMaker& make_writer)
            : output([this](const char* written, std::size_t size) {
                  if (dropping) {
                      wrote = wrote || size > 0;
                  } else {
                      slice->output.append(written, size);
                  }
                  return static_cast<long>(size);
              }),
              writer(make_writer(output)) {}

        Slice* slice = nullptr;
        bool dropping = false;
        bool wrote = false;
        Output output;
        std::unique_ptr<TableWriter> writer;
        std::vector<char> bytes;
    };

    void stop() {
        std::lock_guard<std::mutex> lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

    // Takes the slices in order, as many ahead of the one being written as the run allows.
    void work() {
        Worker worker(make_writer_);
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
                slices_[index].output.reserve(reserved_output);
            }
            answer(index, worker);
        }
    }

    // Answers a slice whose rows hold no quote, once the first slice has been read: in verify
    // mode, where the rows' numbers are written, its rows are first counted with what they write
    // dropped, since most slices of a file being verified write nothing; one that does write is
    // answered again once the slices before it have counted theirs.
    void answer(std::size_t index, Worker& worker) {
        if (index == 0) {
            answer_first(worker);
            return;
        }
        Slice& slice = slices_[index];
        worker.slice = &slice;
        const SliceBytes bytes = read_slice(file_, index, worker.bytes);
        std::unique_lock<std::mutex> lock(mutex_);
        slice.bytes = bytes;
        changed_.wait(lock, [&] { return started_ || stopped_; });
        const bool answered = !bytes.quoted && bytes.first < bytes.end && !stopped_;
        lock.unlock();
        TableWriter::Counts before = worker.writer->counts();
        std::uint64_t rows = 0;
        if (answered) {
            worker.dropping = numbered_;
            answer_rows(bytes, 1, worker, rows);
        }
        lock.lock();
        slice.rows = rows;
        slice.counted = true;
        changed_.notify_all();
        lock.unlock();
        if (worker.dropping) {
            worker.dropping = false;
            const std::optional<std::uint64_t> rows_before =
                worker.wrote ? rows_before_slice(index) : std::nullopt;
            if (rows_before) {
                before = worker.writer->counts();
                answer_rows(bytes, *rows_before, worker, rows);
            }
        }
        const TableWriter::Counts after = worker.writer->counts();
        lock.lock();
        slice.counts = {after.verified - before.verified, after.failed - before.failed,
                        after.status};
        slice.done = true;
        changed_.notify_all();
    }

    // Gives the first slice to the run's reader, in pieces, so that the other slices are answered
    // as soon as the sample is taken (what they write is kept only if the rows of this one end
    // where theirs start); its writer writes into the run's output.
    void answer_first(Worker& worker) {
        const SliceBytes bytes = read_slice(file_, 0, worker.bytes);
        bool published = false;
        for (std::size_t at = 0; at < bytes.end && first_.out.error() == 0; at += read_size) {
            first_.reader.take(
                std::string_view(worker.bytes.data() + at, std::min(read_size, bytes.end - at)));
            first_.writer.flush();
            first_.out.flush();
            if (first_.reader.started() && !published) {
                std::lock_guard<std::mutex> lock(mutex_);
                layout_ = first_.writer.layout();
                started_ = true;
                published = true;
                changed_.notify_all();
            }
        }
        if (bytes.at_end) {
            first_.reader.finish();
        } else {
            first_.reader.give_whole_rows();
        }
        first_.writer.flush();
        first_.out.flush();
        std::lock_guard<std::mutex> lock(mutex_);
        slices_[0].bytes = bytes;
        slices_[0].done = true;
        changed_.notify_all();
    }

    // Gives the slice's rows to the worker's writer through a reader that numbers them on from
    // `rows_before`: in `rows` how many there were.
    void answer_rows(const SliceBytes& bytes, std::uint64_t rows_before, Worker& worker,
                     std::uint64_t& rows) {
        worker.wrote = false;
        TableWriter& writer = *worker.writer;
        writer.continue_table(layout_);
        table::TableReader reader(writer, {layout_.separator, rows_before});
        reader.take(std::string_view(worker.bytes.data() + bytes.first, bytes.end - bytes.first));
        if (bytes.at_end) {
            reader.finish();
        }
        writer.flush();
        worker.output.flush();
        rows = reader.rows() - rows_before;
    }

    // The rows of the file before slice `index`, once the slices before it have counted theirs;
    // none when one of them after the first (which one reader reads, quotes and all) holds a
    // quote, or the run has stopped: its rows are then read on one thread, or not at all.
    std::optional<std::uint64_t> rows_before_slice(std::size_t index) {
        std::unique_lock<std::mutex> lock(mutex_);
        std::uint64_t rows = 0;
        for (std::size_t i = 0; i < index; ++i) {
            changed_.wait(lock, [&] { return slices_[i].counted || stopped_; });
            if (stopped_ || (i > 0 && slices_[i].bytes.quoted)) {
                return std::nullopt;
            }
            rows += slices_[i].rows;
        }
        return rows;
    }

    // Reads the file from `offset`, where a row starts, to its end through `reader`, as one
    // thread reads a table.
    SlicedTableRead read_on(std::uint64_t offset, table::TableReader& reader, TableWriter& writer,
                            Output& out) const {
        std::vector<char> buffer(read_size);
        for (;;) {
            const long got = file_.read_at(buffer.data(), buffer.size(), offset);
            if (got > 0) {
                reader.take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
                writer.flush();
                if (!out.flush()) {
                    return {};
                }
                offset += static_cast<std::uint64_t>(got);
            } else if (got == 0) {
                reader.finish();
                writer.flush();
                return {};
            } else if (errno != EINTR) {
                const int error = errno;
                reader.give_whole_rows(); // the rows read whole are answered
                writer.flush();
                return {error};
            }
        }
    }

    const SlicedFile& file_;
    const FirstSlice first_;
    const TableWriterMaker& make_writer_;
    const bool numbered_; // what the rows write holds their numbers
    std::vector<Slice> slices_;
    const std::size_t ahead_;
    std::vector<std::string> spare_outputs_; // emptied outputs, for the slices to come
    std::mutex mutex_;
    std::condition_variable changed_;
    TableWriter::Layout layout_{};
    bool started_ = false;    // the sample is taken: layout_ is known
    std::size_t next_ = 0;    // the next slice to be taken
    std::size_t written_ = 0; // the slices written
    bool stopped_ = false;
    std::vector<std::thread> threads_;
};

} // namespace

SlicedTableRead read_table_in_slices(const SlicedFile& file, unsigned threads,
                                     table::TableReader& reader, TableWriter& writer,
                                     const TableWriterMaker& make_writer, Output& out) {
    TableSliceRun run(file, threads, {reader, writer, out}, make_writer);
    return run.write_in_order();
}
