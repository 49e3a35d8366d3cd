/*
 * Passes each row through with one cell put between its bytes and its line end. Append mode leaves
 * whole rows to the TableWriter; the other modes use it just to find the column, so start() must
 * succeed before row() is called.
 */
#include "table_download.h"

#include "check_digit.h"
#include "failure_report.h"
#include "line_failure.h"

#include <utility>

TableDownload::TableDownload(Output& out, const TableOptions& options, CheckMode mode,
                             const char* name, TableWriter::Tell tell)
    : out_(out), options_(options), mode_(mode),
      writer_(out, options, mode == CheckMode::append ? CheckMode::append : CheckMode::verify, name,
              std::move(tell)),
      reason_(
          [this](const char* bytes, std::size_t size) {
              // Returning the full size tells reason_ that all the bytes were taken.
              value_.append(bytes, size);
              return static_cast<long>(size);
          },
          Output::smallest_capacity) {}

// Verify mode's writer writes nothing at the start: the column is all that it is asked for.
bool TableDownload::start(char separator, bool byte_order_mark_seen, const table::Rows& sample,
                          std::size_t width) {
    separator_ = separator;
    width_ = width;
    if (!writer_.start(separator, byte_order_mark_seen, sample, width)) {
        return false;
    }
    // In append mode the writer's own start() has already written the mark.
    if (mode_ != CheckMode::append && byte_order_mark_seen) {
        out_.write(table::byte_order_mark);
    }
    return true;
}

void TableDownload::row(const table::Row& row, std::uint64_t number) {
    if (mode_ == CheckMode::append) {
        writer_.row(row, number);
        return;
    }
    std::string_view value;
    if (number == 1 && !options_.no_header) {
        value = mode_ == CheckMode::compute ? check_character_header : verified_header;
    } else {
        const std::size_t column = writer_.column();
        // A row too short to reach the column counts as an empty code: column 2, from 0, in a row
        // of two cells.
        value = added(column < row.cells.size() ? table::cell_value(row.cells[column], scratch_)
                                                : std::string_view());
    }
    bytes_.clear();
    table::add_cell(bytes_, row.cells.size(), width_, separator_, value);
    out_.write(row.bytes);
    out_.write(bytes_);
    out_.write(row.line_end);
}

// The view returned may point into value_, so it holds until the next call.
std::string_view TableDownload::added(std::string_view code) {
    if (mode_ == CheckMode::compute) {
        value_.assign(1, checkdigit::compute_check_digit(code));
        return value_;
    }
    if (checkdigit::is_valid(code)) {
        return "ok";
    }
    // The expected character comes from all but the last: for "ABC5", from "ABC". An empty code
    // has no last one to drop, and size() - 1 would wrap.
    const char check =
        code.empty() ? '?' : checkdigit::compute_check_digit(code.substr(0, code.size() - 1));
    value_.clear();
    write_reason(reason_, failure_of(code.size(), first_unsupported_in(code), check));
    // Moves what reason_ still buffers into value_ before it is returned.
    reason_.flush();
    return value_;
}
