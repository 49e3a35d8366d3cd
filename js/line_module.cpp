// The rules of lines and tables as a WebAssembly module of its own, for the package's
// computeLines, LineChecker, the table functions and validate's reasons: checkdigit-batch's own
// units, LineChecker and TableChecker over the line kernel, with the C and C++ libraries. It is
// built twice, with SIMD128 and without, since a runtime without SIMD rejects any module that
// holds a vector instruction: the package compiles the first that its runtime accepts, at the
// first call that needs it.
//
// What a checker writes goes out through the function that the package gives as
// env.write_output, a buffer at a time, and what a table's reading has to say through
// env.tell; the package stubs the few calls of WASI that the libraries import and never make.
#include "check_digit.h"
#include "check_mode.h"
#include "failure_report.h"
#include "line_checker.h"
#include "line_failure.h"
#include "output.h"
#include "table.h"
#include "table_checker.h"
#include "table_download.h"
#include "table_writer.h"
#include "verify_sink.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#define EXPORT(name) extern "C" __attribute__((export_name(#name)))

extern "C" {
__attribute__((import_module("env"), import_name("write_output"))) void
write_output(const char* bytes, std::size_t size);
__attribute__((import_module("env"), import_name("tell"))) void tell(const char* text,
                                                                     std::size_t size);
}

namespace {

// An output that hands each buffer to the package as it fills, and at each flush.
Output package_output() {
    return Output([](const char* bytes, std::size_t size) {
        write_output(bytes, size);
        return static_cast<long>(size);
    });
}

CheckMode mode_of(std::uint32_t mode) {
    return mode == 1 ? CheckMode::append : mode == 2 ? CheckMode::verify : CheckMode::compute;
}

std::string text_of(const char* bytes, std::uint32_t size) {
    return std::string(bytes, size);
}

// Of compute mode's output, a check character and an LF a line, the check characters alone, one
// after the other, as computeLines gives them: each buffer is handed over without its LFs, which
// may fall on either side of where a buffer ends.
class CheckCharacters {
  public:
    long operator()(const char* bytes, std::size_t size) {
        const std::size_t first = at_check_ ? 0 : 1;
        std::size_t kept = 0;
        for (std::size_t i = first; i < size; i += 2) {
            kept_[kept++] = bytes[i];
        }
        at_check_ = (size - first) % 2 == 0;
        write_output(kept_.data(), kept);
        return static_cast<long>(size);
    }

  private:
    std::vector<char> kept_ = std::vector<char>(Output::default_capacity);
    bool at_check_ = true;
};

struct Lines {
    Lines(CheckMode mode, std::string name, bool check_characters)
        : out(check_characters ? Output(CheckCharacters()) : package_output()),
          checker(mode, std::move(name), out) {}
    // Verify mode, each failing line written as a record (write_failure_record).
    Lines()
        : out(package_output()),
          checker(std::make_unique<VerifySink>(out, fastest_path(), FailureForm::record), "-") {}
    Output out;
    LineChecker checker;
};

struct Table {
    Table(CheckMode mode, const TableOptions& options, std::string name)
        : out(package_output()),
          checker(mode, options, std::move(name), out,
                  [](const std::string& message) { tell(message.data(), message.size()); }) {}
    Output out;
    TableChecker checker;
};

// A table again with a cell added to each row, as the page downloads it.
struct Download {
    Download(CheckMode mode, const TableOptions& table_options, std::string table_name)
        : options(table_options), name(std::move(table_name)), out(package_output()),
          download(out, options, mode, name.c_str(),
                   [](const std::string& message) { tell(message.data(), message.size()); }),
          reader(download, options.separator, ends_in_tsv(name.c_str())) {}
    TableOptions options;
    std::string name;
    Output out;
    TableDownload download;
    table::TableReader reader;
};

TableOptions table_options(const char* column, std::uint32_t column_size,
                           std::uint32_t column_number, std::uint32_t separator,
                           std::uint32_t no_header) {
    TableOptions options;
    options.on = true;
    options.column = text_of(column, column_size);
    options.column_number = column_number;
    options.separator = static_cast<char>(separator);
    options.no_header = no_header != 0;
    return options;
}

} // namespace

// Room of `size` bytes in the module's memory, for the package to write into; null when there is
// none.
EXPORT(allocate) void* allocate(std::uint32_t size) {
    return std::malloc(size);
}

EXPORT(release) void release(void* room) {
    std::free(room);
}

// A checker of the lines of one file in mode 0 (compute), 1 (append) or 2 (verify), whose reports
// name it by the `name_size` bytes at `name`. With `check_characters`, compute mode's output is
// the check characters alone.
EXPORT(lines_create)
Lines* lines_create(std::uint32_t mode, const char* name, std::uint32_t name_size,
                    std::uint32_t check_characters) {
    return new Lines(mode_of(mode), text_of(name, name_size), check_characters != 0);
}

// A checker of the lines of one file that writes a record of each line that fails its check, as
// write_failure_record gives it, for verifyLines; lines_end_counted ends it.
EXPORT(lines_create_records) Lines* lines_create_records() {
    return new Lines();
}

static_assert(failure_record_size == 18 && static_cast<int>(Failure::Kind::expected) == 0 &&
                  static_cast<int>(Failure::Kind::unsupported) == 1 &&
                  static_cast<int>(Failure::Kind::empty) == 2,
              "the package reads the records in this form");

// Where the package writes a checker's next bytes, room for lines_capacity() of them.
EXPORT(lines_buffer) char* lines_buffer(Lines* lines) {
    return lines->checker.buffer();
}

EXPORT(lines_capacity) std::uint32_t lines_capacity() {
    return LineChecker::capacity;
}

// Takes the file's next `size` bytes, written at lines_buffer(), and writes out the answers of
// the lines that they end.
EXPORT(lines_take) void lines_take(Lines* lines, std::uint32_t size) {
    lines->checker.take(size);
    lines->out.flush();
}

// Ends the file, writes out the last answers, and forgets the checker.
EXPORT(lines_end) void lines_end(Lines* lines) {
    lines->checker.end();
    lines->out.flush();
    delete lines;
}

// How many lines of its file a checker has read so far.
EXPORT(lines_count) double lines_count(const Lines* lines) {
    return static_cast<double>(lines->checker.counts().lines);
}

// The same, and gives how many lines the file had (as a double, which holds any count of lines
// that memory can).
EXPORT(lines_end_counted) double lines_end_counted(Lines* lines) {
    lines->checker.end();
    lines->out.flush();
    const double count = static_cast<double>(lines->checker.counts().lines);
    delete lines;
    return count;
}

// Forgets a checker whose file has not ended.
EXPORT(lines_drop) void lines_drop(Lines* lines) {
    delete lines;
}

// A checker of one table in mode 0, 1 or 2, whose codes stand in the column named by the
// `column_size` bytes at `column` or, when `column_number` is not 0, in that column from 1; the
// cells separated by `separator`, or by the table's own when it is 0; the first row naming the
// columns unless `no_header`. Verify mode's reports and the problems name the table by the
// `name_size` bytes at `name`.
EXPORT(table_create)
Table* table_create(std::uint32_t mode, const char* column, std::uint32_t column_size,
                    std::uint32_t column_number, std::uint32_t separator, std::uint32_t no_header,
                    const char* name, std::uint32_t name_size) {
    return new Table(mode_of(mode),
                     table_options(column, column_size, column_number, separator, no_header),
                     text_of(name, name_size));
}

EXPORT(table_push) void table_push(Table* table, const char* bytes, std::uint32_t size) {
    table->checker.push(bytes, size);
    table->out.flush();
}

// Ends the table and writes out the last answers: its status, as the checker gives it (0, 1 for an
// unclosed quote or a failing row, 2 for a table without the column). The checker stays, for
// the counts, until dropped.
EXPORT(table_end) std::uint32_t table_end(Table* table) {
    table->checker.end();
    table->out.flush();
    return static_cast<std::uint32_t>(table->checker.status());
}

EXPORT(table_drop) void table_drop(Table* table) {
    delete table;
}

// The same for the table again with a cell added to each row, in mode 0, 1 or 2 (TableDownload):
// its arguments are table_create's, and so are those of its push, end and drop.
EXPORT(download_create)
Download* download_create(std::uint32_t mode, const char* column, std::uint32_t column_size,
                          std::uint32_t column_number, std::uint32_t separator,
                          std::uint32_t no_header, const char* name, std::uint32_t name_size) {
    return new Download(mode_of(mode),
                        table_options(column, column_size, column_number, separator, no_header),
                        text_of(name, name_size));
}

EXPORT(download_push)
void download_push(Download* download, const char* bytes, std::uint32_t size) {
    download->reader.take(std::string_view(bytes, size));
    download->out.flush();
}

EXPORT(download_end) std::uint32_t download_end(Download* download) {
    download->reader.finish();
    download->out.flush();
    return static_cast<std::uint32_t>(download->download.status());
}

// The status of the table so far: 2 once the first rows have shown that it has no such column.
EXPORT(download_status) std::uint32_t download_status(const Download* download) {
    return static_cast<std::uint32_t>(download->download.status());
}

EXPORT(download_drop) void download_drop(Download* download) {
    delete download;
}

// What readTable tells of a table: its separator, whether its first row names the columns, the
// column of codes and why, and, written out as they come, the names of the columns and the cell
// of each row in that column, each as its length (4 bytes, little-endian) and its bytes.
class Survey final : public table::RowHandler {
  public:
    // Header: 0 when the first row holds codes, 1 when it names the columns, 2 to judge. The
    // column is the one of `column_number` from 1, or else the one named `column`, or else the
    // one that the table's first rows say.
    Survey(std::string column, std::uint32_t column_number, std::uint32_t header)
        : column_name_(std::move(column)), column_number_(column_number), header_mode_(header) {}

    bool start(char separator, bool /*byte_order_mark*/, const table::Rows& sample,
               std::size_t width) override {
        separator_ = static_cast<unsigned char>(separator);
        width_ = width;
        header_ = header_mode_ == 2 ? table::has_header(sample) : header_mode_ == 1;
        for (std::size_t cell = 0; header_ && cell < width; ++cell) {
            write_value(!sample.empty() && cell < sample.front().size()
                            ? std::string_view(sample.front()[cell])
                            : std::string_view());
        }
        if (column_number_ != 0) {
            column_ = column_number_ <= width ? column_number_ - 1 : no_column;
        } else if (!column_name_.empty()) {
            const std::vector<std::string>& names =
                header_ && !sample.empty() ? sample.front() : std::vector<std::string>();
            const auto named = std::find(names.begin(), names.end(), column_name_);
            column_ =
                named != names.end() ? static_cast<std::size_t>(named - names.begin()) : no_column;
        } else {
            const table::ColumnChoice choice = table::choose_column(sample, header_, width);
            column_ = choice.column;
            by_name_ = choice.by_name;
            count_ = choice.count;
            of_ = choice.of;
        }
        return column_ != no_column;
    }

    void row(const table::Row& row, std::uint64_t number) override {
        for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
            if (row.cells[cell].unclosed) {
                unclosed_.push_back(
                    {static_cast<std::uint32_t>(number), static_cast<std::uint32_t>(cell + 1)});
            }
        }
        if (number == 1 && header_) {
            return; // written out as the names
        }
        ++rows_;
        write_value(column_ < row.cells.size() ? table::cell_value(row.cells[column_], scratch_)
                                               : std::string_view());
    }

    // The facts, at the places that the package reads them from (survey_facts).
    struct Facts {
        std::uint32_t separator;
        std::uint32_t width;
        std::uint32_t header;
        std::uint32_t column; // from 0; no_column when the table has no such column
        std::uint32_t by_name;
        std::uint32_t count;
        std::uint32_t of;
        std::uint32_t rows; // of codes, after the row that names the columns
        std::uint32_t unclosed;
    };

    Facts facts() const {
        return {separator_,
                static_cast<std::uint32_t>(width_),
                header_ ? 1U : 0U,
                static_cast<std::uint32_t>(column_),
                by_name_ ? 1U : 0U,
                static_cast<std::uint32_t>(count_),
                static_cast<std::uint32_t>(of_),
                rows_,
                static_cast<std::uint32_t>(unclosed_.size())};
    }

    // Each unclosed quote's row and cell, from 1.
    const std::vector<std::array<std::uint32_t, 2>>& unclosed() const {
        return unclosed_;
    }

    static constexpr std::size_t no_column = 0xFFFFFFFFU;

  private:
    void write_value(std::string_view value) {
        const auto size = static_cast<std::uint32_t>(value.size());
        const char length[4] = {static_cast<char>(size & 0xFFU), static_cast<char>(size >> 8U),
                                static_cast<char>(size >> 16U), static_cast<char>(size >> 24U)};
        out.write(std::string_view(length, sizeof length));
        out.write(value);
    }

  public:
    Output out = package_output();

  private:
    std::string column_name_;
    std::uint32_t column_number_;
    std::uint32_t header_mode_;
    std::uint32_t separator_ = 0;
    std::size_t width_ = 0;
    bool header_ = false;
    std::size_t column_ = no_column;
    bool by_name_ = false;
    std::size_t count_ = 0;
    std::size_t of_ = 0;
    std::uint32_t rows_ = 0;
    std::vector<std::array<std::uint32_t, 2>> unclosed_;
    std::string scratch_;
};

struct TableSurvey {
    TableSurvey(std::string column, std::uint32_t column_number, std::uint32_t header,
                char separator, std::string_view name)
        : survey(std::move(column), column_number, header),
          reader(survey, separator, ends_in_tsv(std::string(name).c_str())) {}
    Survey survey;
    table::TableReader reader;
};

// A survey of a table for readTable: the column of `column_number`, or named by the
// `column_size` bytes at `column`, or the one that the rows say; `header` and `separator` as Survey
// and table_create take them; `name`, the file's, says whether it is a TSV file.
EXPORT(survey_create)
TableSurvey* survey_create(const char* column, std::uint32_t column_size,
                           std::uint32_t column_number, std::uint32_t header,
                           std::uint32_t separator, const char* name, std::uint32_t name_size) {
    return new TableSurvey(text_of(column, column_size), column_number, header,
                           static_cast<char>(separator), std::string_view(name, name_size));
}

EXPORT(survey_push) void survey_push(TableSurvey* survey, const char* bytes, std::uint32_t size) {
    survey->reader.take(std::string_view(bytes, size));
    survey->survey.out.flush();
}

// Ends the table and writes out the last values.
EXPORT(survey_end) void survey_end(TableSurvey* survey) {
    survey->reader.finish();
    survey->survey.out.flush();
}

// Writes the facts of the table at `facts`: its separator, width, header and column are known
// once the first values are out (the names, or the first row's cell), its rows and unclosed
// quotes so far.
EXPORT(survey_facts) void survey_facts(TableSurvey* survey, Survey::Facts* facts) {
    *facts = survey->survey.facts();
}

// Writes the row and cell of each unclosed quote at `unclosed`, room that the package has made
// for as many as the facts say.
EXPORT(survey_unclosed) void survey_unclosed(TableSurvey* survey, std::uint32_t* unclosed) {
    for (const auto& place : survey->survey.unclosed()) {
        *unclosed++ = place[0];
        *unclosed++ = place[1];
    }
}

EXPORT(survey_drop) void survey_drop(TableSurvey* survey) {
    delete survey;
}

// Whether a byte can separate a table's cells, as --delimiter takes it.
EXPORT(table_is_separator) std::uint32_t table_is_separator(std::uint32_t byte) {
    return byte < 0x100 && table::is_separator(static_cast<char>(byte)) ? 1 : 0;
}

// Writes out the report that checkdigit-batch -c writes for the line of `size` bytes at `line`,
// number `number` of the file named by the `name_size` bytes at `name`, when it fails its check;
// nothing when it holds.
EXPORT(report_line)
void report_line(const char* name, std::uint32_t name_size, std::uint64_t number, const char* line,
                 std::uint32_t size) {
    const std::string_view bytes(line, size);
    if (checkdigit::is_valid(bytes)) {
        return;
    }
    Output out = package_output();
    report_failing_line(out, text_of(name, name_size).c_str(), number, bytes);
    out.flush();
}

// Why a code fails, as the package reads it: the failure's kind, as a number in the order of
// Failure::Kind, and what goes with it.
struct ReportedFailure {
    std::uint64_t column;  // unsupported: the place of the first unsupported byte, from 1
    std::uint8_t kind;     // 0 expected, 1 unsupported, 2 empty
    std::uint8_t byte;     // unsupported: that byte
    std::uint8_t expected; // expected: the check character of all of the code but its last byte
};
static_assert(std::is_standard_layout_v<ReportedFailure> && sizeof(ReportedFailure) == 16 &&
                  offsetof(ReportedFailure, kind) == 8 && offsetof(ReportedFailure, byte) == 9 &&
                  offsetof(ReportedFailure, expected) == 10,
              "the package reads the answer at these offsets");
static_assert(static_cast<int>(Failure::Kind::expected) == 0 &&
                  static_cast<int>(Failure::Kind::unsupported) == 1 &&
                  static_cast<int>(Failure::Kind::empty) == 2,
              "the package names the kinds in this order");

// Why a code of `length` characters followed by a last one fails its check, for a code that does,
// written at `reported`: `check` is the check character of all of it but its last character, and
// `bytes` are `size` of its bytes from its `before`th on, which hold its first unsupported byte if
// it has one (those before them are all supported). A code of any length is so answered from the
// few bytes around that one.
EXPORT(line_failure)
void line_failure(const char* bytes, std::uint32_t size, std::uint64_t before, std::uint64_t length,
                  char check, ReportedFailure* reported) {
    const Failure failure =
        failure_of(length, first_unsupported_in(std::string_view(bytes, size), before), check);
    reported->column = failure.unsupported.column;
    reported->kind = static_cast<std::uint8_t>(failure.kind);
    reported->byte = failure.unsupported.byte;
    reported->expected = static_cast<std::uint8_t>(failure.expected);
}
