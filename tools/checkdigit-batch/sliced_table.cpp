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

// The reads of a table's slices, and of the part of it that one thread reads through: into a
// buffer of this size that each thread keeps, rather than a slice's size, whose fresh pages would
// each cost a fault.
constexpr std::size_t read_size = std::size_t{1} << 18U;

// The reads of the first slice, which one thread reads as it reads a table: small, so that the
// sample is taken soon.
constexpr std::size_t first_read_size = std::size_t{1} << 16U;

// The reads of a slice's last row past its end, which most often ends within a few bytes.
constexpr std::size_t row_read_size = std::size_t{1} << 12U;

// Reads the file's bytes from `offset` to `end` into `buffer`, `piece` bytes at a time, and gives
// each piece and its offset to `take`, which says how many of its bytes it took, and reads on
// only if it took them all: where the bytes taken end. A read that fails ends the reading, and
// its errno goes into `error`.
template <class Take>
std::uint64_t read_pieces(const SlicedFile& file, std::uint64_t offset, std::uint64_t end,
                          std::size_t piece, std::vector<char>& buffer, int& error, Take take) {
    buffer.resize(std::max(buffer.size(), piece));
    while (offset < end) {
        const auto asked = static_cast<std::size_t>(std::min<std::uint64_t>(piece, end - offset));
        const std::size_t got = file.read_fully(buffer.data(), asked, offset, error);
        const std::size_t taken = got == 0 ? 0 : take(offset, std::string_view(buffer.data(), got));
        offset += taken;
        if (taken < asked) {
            break;
        }
    }
    return offset;
}

// Where a slice's rows stand in the file, from `start` to `end`: the first is the row that starts
// at the slice's start, or after the first LF in it when a row of an earlier slice crosses its
// start; the last goes on past its end to the next LF, or to the end of the file. When no row
// starts in it, or a read fails, they end where the bytes read do.
struct SliceRows {
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    bool at_end = false; // its rows end the file
    bool quoted = false; // a quote stands in its rows
    int error = 0;       // the errno of a read that failed, or 0
};

// Finds where the rows of slice `index`, after the first, stand, and whether a quote stands in
// them, reading through them into `buffer`.
SliceRows find_rows(const SlicedFile& file, std::size_t index, std::vector<char>& buffer) {
    SliceRows rows;
    const std::uint64_t start = index * std::uint64_t{slice_size};
    const std::uint64_t end = std::min<std::uint64_t>(start + slice_size, file.size);
    bool found = false; // the first row's start
    char last = 0;      // the last byte read
    const auto look = [&](std::uint64_t offset, std::string_view bytes) {
        std::size_t from = 0;
        if (!found) {
            from = bytes.find('\n');
            found = from != std::string_view::npos;
            from = found ? from + 1 : bytes.size();
            rows.start = offset + from;
        }
        rows.quoted = rows.quoted || bytes.find('"', from) != std::string_view::npos;
        last = bytes.back();
        return bytes.size();
    };
    // The byte before the slice tells whether a row starts at its start.
    rows.end = read_pieces(file, start - 1, end, read_size, buffer, rows.error, look);
    if (!found) {
        rows.start = rows.end;
    } else if (rows.error == 0 && rows.start < rows.end && last != '\n' && end < file.size) {
        rows.end = read_pieces(file, end, file.size, row_read_size, buffer, rows.error,
                               [&](std::uint64_t offset, std::string_view bytes) {
                                   const std::size_t lf = bytes.find('\n');
                                   const std::size_t taken =
                                       lf == std::string_view::npos ? bytes.size() : lf + 1;
                                   look(offset, bytes.substr(0, taken));
                                   return taken;
                               });
    }
    rows.at_end = rows.error == 0 && rows.end == file.size;
    return rows;
}

struct Slice {
    SliceRows span;               // where its rows stand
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
          queue_(slices_.size(), first.out, threads) {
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
        const SliceRows& first = slices_[0].span;
        if (out.error() != 0 || first.error != 0 || first.at_end) {
            return {first.error};
        }
        // Until a row ends where the slice's rows do, the rows of the other slices are not known
        // to start where theirs seem to.
        if (!reader.between_rows()) {
            queue_.stop();
            return read_on(first.end, reader, writer, out);
        }
        std::uint64_t rows_written = reader.rows();
        std::uint64_t rows_end = first.end;
        queue_.count(0, rows_written);
        queue_.written(0);
        for (std::size_t index = 1; index < slices_.size(); ++index) {
            const Slice& slice = slices_[index];
            queue_.wait_answered(index);
            if (slice.span.quoted) {
                queue_.stop();
                table::TableReader rest(writer, {layout_.separator, rows_written});
                return read_on(rows_end, rest, writer, out);
            }
            queue_.write(index);
            writer.add_counts(slice.counts);
            if (out.error() != 0 || slice.span.error != 0) {
                return {slice.span.error};
            }
            rows_written += slice.rows;
            if (slice.span.start < slice.span.end) {
                rows_end = slice.span.end;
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
        std::vector<char> bytes; // a piece of the file read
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
        slice.span = find_rows(file_, index, worker.bytes);
        const SliceRows& span = slice.span;
        const bool answered =
            queue_.wait_until([this] { return started_; }) && !span.quoted && span.start < span.end;
        TableWriter::Counts before = worker.writer->counts();
        std::uint64_t rows = 0;
        const bool dropped = answered && numbered_;
        if (answered) {
            queue_.drop(index, dropped);
            answer_rows(slice, 1, worker, rows);
        }
        slice.rows = rows;
        // A quoted slice's rows are not known: those after it are read on one thread.
        queue_.count(index, span.quoted ? std::nullopt : std::optional<std::uint64_t>(rows));
        if (dropped) {
            queue_.drop(index, false);
            const std::optional<std::uint64_t> rows_before =
                queue_.wrote_dropped(index) ? queue_.counted_before(index) : std::nullopt;
            if (rows_before) {
                before = worker.writer->counts();
                answer_rows(slice, *rows_before, worker, rows);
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
        SliceRows& rows = slices_[0].span;
        char last = 0; // the last byte given
        const auto give = [this, &last](std::uint64_t /*offset*/, std::string_view bytes) {
            give_first(bytes);
            last = bytes.back();
            return first_.out.error() == 0 ? bytes.size() : 0;
        };
        rows.end =
            read_pieces(file_, 0, slice_size, first_read_size, worker.bytes, rows.error, give);
        if (rows.error == 0 && rows.end == slice_size && last != '\n' && rows.end < file_.size) {
            rows.end = read_pieces(
                file_, rows.end, file_.size, row_read_size, worker.bytes, rows.error,
                [&give](std::uint64_t offset, std::string_view bytes) {
                    const std::size_t lf = bytes.find('\n');
                    return give(offset, bytes.substr(0, lf == std::string_view::npos ? bytes.size()
                                                                                     : lf + 1));
                });
        }
        rows.at_end = rows.error == 0 && rows.end == file_.size;
        if (rows.at_end) {
            first_.reader.finish();
        } else {
            first_.reader.give_whole_rows();
        }
        first_.writer.flush();
        first_.out.flush();
        queue_.answered(0);
    }

    // Gives the next bytes of the first slice to the run's reader: once it has taken the sample,
    // the other slices may be answered.
    void give_first(std::string_view bytes) {
        first_.reader.take(bytes);
        first_.writer.flush();
        first_.out.flush();
        if (!started_ && first_.reader.started()) {
            queue_.changed([this] {
                layout_ = first_.writer.layout();
                started_ = true;
            });
        }
    }

    // Gives the slice's rows to the worker's writer, as they are read again, through a reader
    // that numbers them on from `rows_before`: in `rows` how many there were. A read that fails
    // now ends them there.
    void answer_rows(Slice& slice, std::uint64_t rows_before, Worker& worker, std::uint64_t& rows) {
        TableWriter& writer = *worker.writer;
        writer.continue_table(layout_);
        table::TableReader reader(writer, {layout_.separator, rows_before});
        SliceRows& span = slice.span;
        read_pieces(file_, span.start, span.end, read_size, worker.bytes, span.error,
                    [&reader](std::uint64_t /*offset*/, std::string_view piece) {
                        reader.take(piece);
                        return piece.size();
                    });
        // The reader may hold a row that crossed from one piece into the next until more bytes
        // come: none will.
        if (span.at_end && span.error == 0) {
            reader.finish();
        } else {
            reader.give_whole_rows();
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
