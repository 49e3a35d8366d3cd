// Tables in CSV and TSV files, read from their bytes: rows of cells, the separator a file most
// likely uses, the row that names the columns and the column of codes; and a row again with one
// cell more. Each row keeps its own bytes and line end, so that what is written back is the
// file's own bytes with only the new cell added: no cell is quoted again or unquoted, no line
// end changed. Bytes are read as ASCII-compatible text (UTF-8, Windows-1252): only the ASCII
// separators, quotes and line ends matter.
//
// Pure: no I/O, no exceptions of its own, so that every form, native or WebAssembly, takes it as
// it is.
#ifndef CHECKDIGIT_TABLE_H
#define CHECKDIGIT_TABLE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace table {

// A cell of a row. A cell that starts with a quote is quoted, as in RFC 4180, when a quote that
// is not doubled closes it right before a separator, a line end or the end of the file; its
// text is then what stands between the quotes, with its quotes still doubled, and may hold
// separators and line breaks. Otherwise the cell is its bytes as they stand up to the next
// separator or line end; one that started with a quote is then unclosed, an error of its row,
// except in a tab-separated file, where cells are written as they stand unless quoted.
struct Cell {
    std::string_view text;
    bool quoted = false;
    bool unclosed = false;
};

// A row: its bytes as they stand, without its line end; that line end ("\r\n", "\n", "\r", or
// empty for a last row without one); and its cells, at least one.
struct Row {
    std::string_view bytes;
    std::string_view line_end;
    std::vector<Cell> cells;
};

// The UTF-8 byte order mark, which is no part of a table's first row when it starts the file.
constexpr std::string_view byte_order_mark = "\xEF\xBB\xBF";

// What read_row gives for a row that bytes still to come could change.
constexpr std::size_t more_bytes_needed = std::string_view::npos;

// Whether a byte can separate cells: any byte but a quote, a CR and an LF.
bool is_separator(char byte);

// How bytes are read as rows: the separator, and whether the end of the bytes is the end of the
// file.
struct Reading {
    char separator;
    bool at_end;
};

// Reads the row of `text` that starts at `from`, which must be before the end of `text`, into
// `row`: where the next row starts, or more_bytes_needed when bytes after `text` could change the
// row and they do not end the file. `row` points into `text`.
std::size_t read_row(std::string_view text, std::size_t from, Reading reading, Row& row);

// A cell's value: a quoted cell's text with its doubled quotes made single, kept in `scratch`
// when it has any; any other cell's text as it stands.
std::string_view cell_value(const Cell& cell, std::string& scratch);

// Appends to `out` what a row of `cells` cells gains when a cell holding `value` is added to it,
// in a table `width` cells wide: separators up to `width` cells, so that the new cell stands in
// the same column in every row, one more, and the value as the file's format writes it. A CSV
// cell is quoted when it holds the separator, a quote or a line break; a TSV cell when it holds
// a tab or a line break, or would read as quoted.
void add_cell(std::string& out, std::size_t cells, std::size_t width, char separator,
              std::string_view value);

// Whether add_cell writes `value` as it stands, unquoted, in a file of that separator.
bool written_bare(std::string_view value, char separator);

// The values of a table's first rows, as detection and the choice of the column look at them.
using Rows = std::vector<std::vector<std::string>>;

// How many rows the choice of the separator and of the column look at: the one that may name
// the columns and a thousand after it.
constexpr std::size_t sampled_rows = 1001;

// The rows of the sample: up to sampled_rows rows from the start of `text`, which follows any byte
// order mark, each of them whole (ended, or ended by the end of the file when `at_end`).
Rows sample_rows(std::string_view text, char separator, bool at_end);

// The separator that a table whose first bytes are `text` uses, among comma, semicolon and tab:
// the one whose first row has two cells or more and the most rows of the sample as wide as it,
// then the widest first row; between readings equal in both, the one with more cells that look
// like codes or numbers (a digit and only what a code may hold, or digits with one decimal comma
// or point), since a separator inside a cell cuts such cells apart; and when even that is equal,
// tab, then semicolon, then comma, since cells hold a comma more often than a semicolon and a
// semicolon more often than a tab. When no separator splits the first row, a file whose name says
// TSV uses tabs and any other commas.
char detect_separator(std::string_view text, bool at_end, bool tsv_name);

// Whether a column's name says that it numbers the rows, or that it holds codes, in English or
// German; a name is compared in lower case, without spaces, dots, hyphens and underscores.
bool is_row_number_name(std::string_view name);
bool is_code_name(std::string_view name);

// Whether the first row names the columns: when one of its cells is the name of a column of
// codes or of row numbers, or when none of its cells holds a digit and a cell of the next row
// does (codes nearly always hold digits, and names of columns hardly ever).
bool has_header(const Rows& rows);

// The column of codes, counted from 0, and why: by its name when names of columns say it, the
// one whose cells most look like codes among several such; else by content, `count` of the `of`
// cells sampled holding a digit and only what a code may hold, among the columns not named as
// row numbers (unless every column is). The leftmost of equals wins.
struct ColumnChoice {
    std::size_t column = 0;
    bool by_name = false;
    std::size_t count = 0;
    std::size_t of = 0;
};
ColumnChoice choose_column(const Rows& rows, bool header, std::size_t width);

// A row read in bulk, one whose cell in the column asked for does not start with a quote and
// whose quoted cells are closed, so that that cell is its bytes as they stand: the row's bytes
// without its line end, that line end, how many cells it has, and that cell (empty when the row
// has fewer cells). The views point into the bytes read, all of them, an empty cell too.
struct PlainRow {
    std::string_view bytes;
    std::string_view line_end;
    std::string_view cell;
    std::size_t cells;
};

// The column of no handler that takes rows in bulk.
constexpr std::size_t no_column = ~std::size_t{0};

// How far read_plain_rows went: where the first row not read starts, and the rows read.
struct PlainRead {
    std::size_t next;
    std::size_t rows;
};

// Reads rows of `text` from `from`, which must be before the end of `text`, into rows[0, most),
// taking from each the cell in `column`, until a row is none that PlainRow can hold, or bytes
// after `text` could change the row, or `most` rows are read, or `text` ends. Each row read is
// what read_row gives: the same bytes, line end and cells.
PlainRead read_plain_rows(std::string_view text, std::size_t from, Reading reading,
                          std::size_t column, PlainRow* rows, std::size_t most);

// What a reader gives the rows to. What a row's views point to lasts only until the call returns.
class RowHandler {
  public:
    RowHandler() = default;
    RowHandler(const RowHandler&) = delete;
    RowHandler& operator=(const RowHandler&) = delete;
    RowHandler(RowHandler&&) = delete;
    RowHandler& operator=(RowHandler&&) = delete;
    virtual ~RowHandler() = default;

    // The table's first rows have been read: its separator, whether a UTF-8 byte order mark
    // started it (no part of its first row), the sample and the widest row of it. False stops
    // the reading: no row follows.
    virtual bool start(char separator, bool byte_order_mark, const Rows& sample,
                       std::size_t width) = 0;

    // The next row, numbered from 1.
    virtual void row(const Row& row, std::uint64_t number) = 0;

    // The column whose cells the handler takes from the rows that can be read in bulk, once the
    // reading has started, or no_column when it takes every row through row().
    virtual std::size_t bulk_column() const {
        return no_column;
    }

    // The next `count` rows, read in bulk, the first of them numbered `first`.
    virtual void plain_rows(const PlainRow* /*rows*/, std::size_t /*count*/,
                            std::uint64_t /*first*/) {}
};

// Reads a table from its bytes as they come, in any pieces, and gives its rows to a handler. It
// holds the first bytes until the sample is whole (or 16 MiB have come, or the file has ended)
// and then no more than the row being read and the bytes of a take, whatever the length of the
// file.
class TableReader {
  public:
    // Bytes most held before the separator is chosen on what has come.
    static constexpr std::size_t prefix_limit = std::size_t{1} << 24U;

    // A separator of 0 asks for the file's own; tsv_name says the file's name ends in .tsv.
    TableReader(RowHandler& handler, char separator, bool tsv_name);

    // Where a reader of the rows after a table's first ones starts: the table's separator, and
    // how many rows come before.
    struct RowsAfter {
        char separator;
        std::uint64_t rows_before;
    };

    // A reader of those rows, from the start of a row on: no byte order mark, no sample, and the
    // rows numbered on.
    TableReader(RowHandler& handler, RowsAfter after);

    // Takes the next bytes of the file.
    void take(std::string_view bytes);

    // The file has ended: so do its rows.
    void finish();

    // Gives every row that the bytes taken hold whole, which it may otherwise hold until more
    // bytes come: for a caller that reads on elsewhere from where a row ends.
    void give_whole_rows();

    // The rows given so far, and those before them.
    std::uint64_t rows() const {
        return rows_;
    }

    // Whether the rows have started: the handler has taken the sample and asked for them.
    bool started() const {
        return phase_ == Phase::rows;
    }

    // Whether every byte taken is in a row given: the rows have started and none is open.
    bool between_rows() const {
        return started() && next_ == held_.size();
    }

  private:
    // How far the rows of one separator have been read in the held bytes.
    struct Count {
        char separator;
        std::size_t next = 0;
        std::size_t rows = 0;
        std::size_t retry = 0; // read the open row again once this many bytes are held
    };

    bool take_mark();
    bool sample_whole();
    void start_rows();
    void take_rows(std::string_view bytes);
    void give_held_rows();
    // Gives the rows of `text` from `from` on that bytes to come cannot change: where the first
    // row not given starts.
    std::size_t give_rows(std::string_view text, std::size_t from);

    RowHandler& handler_;
    char separator_;
    bool tsv_name_;
    enum class Phase { mark, sample, rows, stopped } phase_ = Phase::mark;
    bool at_end_ = false;
    bool mark_ = false;
    std::vector<Count> counts_;
    std::string held_;
    std::size_t next_ = 0;  // where the next row starts in held_
    std::size_t retry_ = 0; // read the open row again once this many bytes of it are held
    std::uint64_t rows_ = 0;
    Row row_;
    std::vector<PlainRow> plain_rows_;
};

} // namespace table

#endif
