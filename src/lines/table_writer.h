// One table's answers, written as its rows come from the table reader, in the run's mode: those of
// the rows read in bulk many at a time through the line kernel, in the order of the rows, and
// those of the other rows one at a time; and the few facts of tables that the bulk tool's messages
// share with it.
#ifndef CHECKDIGIT_TABLE_WRITER_H
#define CHECKDIGIT_TABLE_WRITER_H

#include "check_mode.h"
#include "line_kernel.h"
#include "output.h"
#include "table.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

using TableMode = CheckMode;

// How to read the tables: the table options of the command line.
struct TableOptions {
    bool on = false;               // a --column was given: the files are tables
    std::string column;            // the column as given: its header cell, or
    std::size_t column_number = 0; // its number from 1, when it is digits (0 when not)
    char separator = 0;            // --delimiter, or 0 for each file's own
    bool no_header = false;        // the first row holds a code too
};

// A count and what it counts: "1 row", "2 rows".
std::string counted(std::uint64_t count, const char* one, const char* many);

// Whether a file's name ends in ".tsv", in any case: a table that no separator splits is then
// read as tab-separated.
bool ends_in_tsv(const char* name);

// The header that append mode gives the column it adds.
constexpr std::string_view added_header = "with check character";

// Writes one file's answers as its rows come from the reader: compute mode a check character a
// row, append mode the file with the cell added, verify mode the report of each row that fails.
// The first row, unless no_header, names the columns and holds no code. Problems go to `tell`,
// a line each without the program's name.
class TableWriter final : public table::RowHandler {
  public:
    using Tell = std::function<void(const std::string& message)>;

    // The kernel runs on `path`, which must be available.
    TableWriter(Output& out, const TableOptions& options, TableMode mode, const char* name,
                Tell tell, const KernelPathEntry& path = fastest_path());

    // What start() found: how the rows after the first ones are read and answered.
    struct Layout {
        char separator;
        std::size_t width;
        std::size_t column;
    };
    Layout layout() const {
        return {separator_, width_, column_};
    }
    // Answers the rows after the first ones of a table that another writer started.
    void continue_table(const Layout& layout);
    // What a writer has counted, and its status; and those of another writer of the same table,
    // added.
    struct Counts {
        std::uint64_t verified;
        std::uint64_t failed;
        int status;
    };
    Counts counts() const {
        return {rows_verified_, rows_failed_, status_};
    }
    void add_counts(const Counts& counts);
    // Whether what it writes holds the rows' numbers (verify mode's reports).
    bool writes_row_numbers() const {
        return mode_ == TableMode::verify;
    }
    bool start(char separator, bool byte_order_mark, const table::Rows& sample,
               std::size_t width) override;
    void row(const table::Row& row, std::uint64_t number) override;
    std::size_t bulk_column() const override {
        return column_;
    }
    void plain_rows(const table::PlainRow* rows, std::size_t count, std::uint64_t first) override;

    // Writes the answers that compute mode gathers, which it does until there are many of them
    // or this is called: after each read, so that output keeps pace with input, and at the end.
    void flush();

    // 0 while all is well; 1 once a quote was left unclosed or a row failed its check; 2 when
    // the file has no such column.
    int status() const {
        return status_;
    }

    // The column of codes, from 0, once start has found it.
    std::size_t column() const {
        return column_;
    }

    // The rows of codes verified, and how many of them failed.
    std::uint64_t rows_verified() const {
        return rows_verified_;
    }
    std::uint64_t rows_failed() const {
        return rows_failed_;
    }

  private:
    void set_separator(char separator);
    bool choose_column(const table::Rows& sample, std::size_t width);
    void answer(const table::Cell* cell, const table::Row& row, std::uint64_t number);
    // Adds a code, and the LF that ends it, to the codes for the kernel; `readable` bytes may be
    // read from its start.
    void gather(std::string_view code, std::size_t readable);
    // The codes of rows read in bulk, answered through the kernel (append and verify modes);
    // `end` is where the rows end.
    void append_plain(const table::PlainRow* rows, std::size_t count, const char* end);
    void verify_plain(const table::PlainRow* rows, std::size_t count, std::uint64_t first,
                      const char* end);
    // Writes the report of a row whose code fails its check (verify mode).
    void report(std::string_view code, std::uint64_t number);
    // Writes a row again with the cell `value` added (append mode).
    void write_with_cell(const table::Row& row, std::string_view value);
    void write_with_cell(const table::PlainRow& row, std::string_view value);

    Output& out_;
    const TableOptions& options_;
    TableMode mode_;
    const char* name_;
    Tell tell_;
    char separator_ = ',';
    std::size_t width_ = 0;
    std::size_t column_ = 0; // from 0
    int status_ = 0;
    std::uint64_t rows_verified_ = 0;
    std::uint64_t rows_failed_ = 0;
    LineKernel kernel_;
    std::vector<char> codes_;    // codes for the kernel, a line each, with the kernel's padding
    std::size_t codes_size_ = 0; // the bytes of codes_ that they take
    std::vector<char> checks_;   // the kernel's answers to them in append mode
    std::array<bool, 256> bare_bytes_{}; // whether a cell of each byte alone is written bare
    std::string scratch_;                // a quoted code's value
    std::string value_;                  // the cell that a row gains
    std::string added_;                  // and the bytes that it gains with it
};

#endif
