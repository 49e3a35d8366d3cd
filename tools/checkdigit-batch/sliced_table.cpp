#include "sliced_table.h"

#include "slice_queue.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

namespace {

// The reads of the part of a table that one thread reads through.
constexpr std::size_t read_size = std::size_t{1} << 18U;

// The reads of the first slice, which one thread reads as it reads a table: small, so that the
// sample is taken soon.
constexpr std::size_t first_read_size = std::size_t{1} << 16U;

// The reads of a slice's last row past its end, which most often ends within a few bytes.
constexpr std::size_t row_read_size = std::size_t{1} << 12U;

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

// Reads on from `offset`, in a row that goes on past a slice's end, into `bytes` from `got` on, to
// the LF that ends the row or to the end of the file: how many bytes it then holds, and in
// `offset` where they end.
std::size_t read_row_end(const SlicedFile& file, std::vector<char>& bytes, std::size_t got,
                         std::uint64_t& offset, int& error) {
    for (;;) {
        bytes.resize(got + row_read_size);
        const std::size_t more = file.read_fully(bytes.data() + got, row_read_size, offset, error);
        const void* lf = std::memchr(bytes.data() + got, '\n', more);
        if (lf != nullptr) {
            const auto taken =
                static_cast<std::size_t>(static_cast<const char*>(lf) - (bytes.data() + got)) + 1;
            offset += taken;
            return got + taken;
        }
        got += more;
        offset += more;
        if (error != 0 || more < row_read_size) {
            return got;
        }
    }
}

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
        file.read_fully(bytes.data(), before_start + size, start - before_start, slice.error);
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
        got = read_row_end(file, bytes, got, offset, slice.error);
    }
    slice.end = got;
    slice.rows_end = offset;
    slice.at_end = slice.error == 0 && offset == file.size;
    slice.quoted = std::memchr(bytes.data() + slice.first, '"', slice.end - slice.first) != nullptr;
    return slice;
}

struct Slice {
    SliceBytes bytes;
    std::uint64_t rows = 0;       // the rows that start in it
    TableWriter::Counts counts{}; // what its writer counted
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
          queue_(slices_.size(), threads, first.out) {
        queue_.start([this] { work(); });
    }

    // Writes the slices' outputs in order, once the first slice has been read through the
    // reader, or reads on through one reader from the first slice that the threads may not have
    // answered as that reader would.
    SlicedTableRead write_in_order() {
        queue_.wait_answered(0);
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
            queue_.stop();
            return read_on(first.rows_end, reader, writer, out);
        }
        std::uint64_t rows_written = reader.rows();
        std::uint64_t rows_end = first.rows_end;
        queue_.count(0, rows_written);
        queue_.written(0);
        for (std::size_t index = 1; index < slices_.size(); ++index) {
            const Slice& slice = slices_[index];
            queue_.wait_answered(index);
            if (slice.bytes.quoted) {
                queue_.stop();
                table::TableReader rest(writer, {layout_.separator, rows_written});
                return read_on(rows_end, rest, writer, out);
            }
            queue_.write(index);
            writer.add_counts(slice.counts);
            if (out.error() != 0 || slice.bytes.error != 0) {
                return {slice.bytes.error};
            }
            rows_written += slice.rows;
            if (slice.bytes.first < slice.bytes.end) {
                rows_end = slice.bytes.rows_end;
            }
            queue_.written(index);
        }
        return {};
    }

  private:
    // What one thread keeps from slice to slice: its output writes into the slice queue's.
    struct Worker {
        explicit Worker(TableSliceRun& run)
            : output([&run, this](const char* written, std::size_t size) {
                  return run.queue_.hold(index, written, size);
              }),
              writer(run.make_writer_(output)) {}

        std::size_t index = 0; // the slice it answers
        Output output;
        std::unique_ptr<TableWriter> writer;
        std::vector<char> bytes;
    };

    void work() {
        Worker worker(*this);
        while (const std::optional<std::size_t> index = queue_.take()) {
            answer(*index, worker);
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
        worker.index = index;
        slice.bytes = read_slice(file_, index, worker.bytes);
        const SliceBytes& bytes = slice.bytes;
        const bool answered = queue_.wait_until([this] { return started_; }) && !bytes.quoted &&
                              bytes.first < bytes.end;
        TableWriter::Counts before = worker.writer->counts();
        std::uint64_t rows = 0;
        const bool dropped = answered && numbered_;
        if (answered) {
            queue_.drop(index, dropped);
            answer_rows(bytes, 1, worker, rows);
        }
        slice.rows = rows;
        // A quoted slice's rows are not known: those after it are read on one thread.
        queue_.count(index, bytes.quoted ? std::nullopt : std::optional<std::uint64_t>(rows));
        if (dropped) {
            queue_.drop(index, false);
            const std::optional<std::uint64_t> rows_before =
                queue_.wrote_dropped(index) ? queue_.counted_before(index) : std::nullopt;
            if (rows_before) {
                before = worker.writer->counts();
                answer_rows(bytes, *rows_before, worker, rows);
            }
        }
        const TableWriter::Counts after = worker.writer->counts();
        slice.counts = {after.verified - before.verified, after.failed - before.failed,
                        after.status};
        queue_.answered(index);
    }

    // Gives the first slice to the run's reader as it is read, in small pieces, so that the other
    // slices are answered as soon as the sample is taken (what they write is kept only if the
    // rows of this one end where theirs start); its writer writes into the run's output.
    void answer_first(Worker& worker) {
        SliceBytes bytes;
        std::vector<char>& buffer = worker.bytes;
        buffer.resize(first_read_size);
        std::size_t got = 0; // in the last read
        for (std::uint64_t at = 0; at < slice_size && first_.out.error() == 0; at += got) {
            const auto asked =
                static_cast<std::size_t>(std::min<std::uint64_t>(first_read_size, slice_size - at));
            got = file_.read_fully(buffer.data(), asked, at, bytes.error);
            give_first(buffer.data(), got);
            if (got < asked) {
                break;
            }
        }
        std::uint64_t offset = slice_size;
        if (bytes.error == 0 && got > 0 && buffer[got - 1] != '\n' && offset < file_.size &&
            first_.out.error() == 0) {
            give_first(buffer.data(), read_row_end(file_, buffer, 0, offset, bytes.error));
        }
        bytes.rows_end = offset;
        bytes.at_end = bytes.error == 0 && offset == file_.size;
        if (bytes.at_end) {
            first_.reader.finish();
        } else {
            first_.reader.give_whole_rows();
        }
        first_.writer.flush();
        first_.out.flush();
        slices_[0].bytes = bytes;
        queue_.answered(0);
    }

    // Gives the next bytes of the first slice to the run's reader: once it has taken the sample,
    // the other slices may be answered.
    void give_first(const char* bytes, std::size_t size) {
        if (size == 0) {
            return;
        }
        first_.reader.take(std::string_view(bytes, size));
        first_.writer.flush();
        first_.out.flush();
        if (!started_ && first_.reader.started()) {
            queue_.changed([this] {
                layout_ = first_.writer.layout();
                started_ = true;
            });
        }
    }

    // Gives the slice's rows to the worker's writer through a reader that numbers them on from
    // `rows_before`: in `rows` how many there were.
    void answer_rows(const SliceBytes& bytes, std::uint64_t rows_before, Worker& worker,
                     std::uint64_t& rows) {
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
    TableWriter::Layout layout_{}; // once started_
    bool started_ = false;         // the sample is taken: layout_ is known
    SliceQueue queue_;             // last, so that its threads stop before the rest goes
};

} // namespace

SlicedTableRead read_table_in_slices(const SlicedFile& file, unsigned threads,
                                     table::TableReader& reader, TableWriter& writer,
                                     const TableWriterMaker& make_writer, Output& out) {
    TableSliceRun run(file, threads, {reader, writer, out}, make_writer);
    return run.write_in_order();
}
