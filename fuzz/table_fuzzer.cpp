// Fuzz target of the table rules and of checkdigit-batch's tables. The first bytes of the input
// choose the separator (or detection), the size of the pieces the file comes in, the header and
// the column; the rest is the file. For any bytes and any separator: the rows are the same
// whatever pieces the bytes come in; the rows, with the byte order mark, are the file byte for
// byte; a cell added to a row stands after separators up to the table's width and reads back
// alone as its value; append mode writes the file with just those cells added; compute mode
// gives as many answers as append adds to the rows of codes, the library's, and verify checks as
// many.
#include "check_digit.h"
#include "output.h"
#include "table.h"
#include "table_run.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

void require(bool holds) {
    if (!holds) {
        std::abort();
    }
}

struct RecordedRow {
    std::string bytes;
    std::string line_end;
    std::vector<std::string> values;
    std::vector<bool> unclosed;
    bool operator==(const RecordedRow& other) const {
        return bytes == other.bytes && line_end == other.line_end && values == other.values &&
               unclosed == other.unclosed;
    }
};

// The reading of a table, written down.
class Recorder final : public table::RowHandler {
  public:
    bool start(char chosen, bool mark, const table::Rows& /*sample*/,
               std::size_t table_width) override {
        separator = chosen;
        byte_order_mark_seen = mark;
        width = table_width;
        return true;
    }
    void row(const table::Row& row, std::uint64_t number) override {
        require(number == rows.size() + 1);
        RecordedRow& recorded = rows.emplace_back();
        recorded.bytes = row.bytes;
        recorded.line_end = row.line_end;
        std::string scratch;
        for (const table::Cell& cell : row.cells) {
            recorded.values.emplace_back(table::cell_value(cell, scratch));
            recorded.unclosed.push_back(cell.unclosed);
        }
        cells.push_back(row.cells.size());
    }

    char separator = 0;
    bool byte_order_mark_seen = false;
    std::size_t width = 0;
    std::vector<RecordedRow> rows;
    std::vector<std::size_t> cells;
};

void read(table::RowHandler& handler, std::string_view file, char separator, std::size_t piece) {
    table::TableReader reader(handler, separator, false);
    for (std::size_t at = 0; at < file.size(); at += piece) {
        reader.take(file.substr(at, piece));
    }
    reader.finish();
}

// What checkdigit-batch writes for the file in a mode, and the writer's counts.
struct Written {
    std::string out;
    int status;
    std::uint64_t verified;
    std::uint64_t failed;
};

Written written(std::string_view file, const TableOptions& options, TableMode mode,
                std::size_t piece) {
    Written result{};
    Output out(
        [&result](const char* bytes, std::size_t size) {
            result.out.append(bytes, size);
            return static_cast<long>(size);
        },
        Output::smallest_capacity);
    TableWriter writer(out, options, mode, "fuzz", [](const std::string&) {});
    read(writer, file, options.separator, piece);
    writer.flush();
    out.flush();
    result.status = writer.status();
    result.verified = writer.rows_verified();
    result.failed = writer.rows_failed();
    return result;
}

// The cell added to a row, alone: `cells` cells padded to `width`, one separator more, and a cell
// that reads back as `value`.
void check_added(const std::string& added, std::size_t cells, std::size_t width, char separator,
                 const std::string& value) {
    const std::size_t separators = std::max(width, cells) - cells + 1;
    require(added.size() >= separators);
    require(std::count(added.begin(), added.begin() + static_cast<std::ptrdiff_t>(separators),
                       separator) == static_cast<std::ptrdiff_t>(separators));
    const std::string cell = added.substr(separators);
    if (cell.empty()) {
        require(value.empty());
        return;
    }
    table::Row row;
    require(table::read_row(cell, 0, {separator, true}, row) == cell.size());
    require(row.cells.size() == 1 && row.line_end.empty() && !row.cells[0].unclosed);
    std::string scratch;
    require(table::cell_value(row.cells[0], scratch) == value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 3) {
        return 0;
    }
    const char chosen = static_cast<char>(data[0]);
    const char separator = chosen == '\0' || table::is_separator(chosen) ? chosen : ',';
    const std::size_t piece = 1 + data[1] % 64U;
    TableOptions options;
    options.on = true;
    options.separator = separator;
    options.no_header = (data[2] & 1U) != 0;
    options.column_number = 1 + (data[2] >> 1U) % 4U;
    const std::string_view file(reinterpret_cast<const char*>(data + 3), size - 3);

    Recorder whole;
    read(whole, file, separator, std::max<std::size_t>(file.size(), 1));
    Recorder pieces;
    read(pieces, file, separator, piece);
    require(pieces.rows == whole.rows && pieces.separator == whole.separator &&
            pieces.width == whole.width &&
            pieces.byte_order_mark_seen == whole.byte_order_mark_seen);
    require(separator != '\0' || std::string_view(",;\t").find(whole.separator) != file.npos);

    // The rows are the file; with a cell added to each, append's output.
    const bool header = !options.no_header;
    std::string rows = whole.byte_order_mark_seen ? std::string(table::byte_order_mark) : "";
    std::string appended = rows;
    std::string answers;
    std::size_t codes = 0;
    for (std::size_t at = 0; at < whole.rows.size(); ++at) {
        const RecordedRow& row = whole.rows[at];
        rows += row.bytes + row.line_end;
        std::string value(added_header);
        if (at > 0 || !header) {
            const std::size_t column = options.column_number - 1;
            value = column < row.values.size() ? row.values[column] : "";
            value += checkdigit::compute_check_digit(value);
            answers.append(1, value.back()).append(1, '\n');
            ++codes;
        }
        std::string added;
        table::add_cell(added, whole.cells[at], whole.width, whole.separator, value);
        check_added(added, whole.cells[at], whole.width, whole.separator, value);
        appended += row.bytes + added + row.line_end;
    }
    require(rows == file);

    const Written append = written(file, options, TableMode::append, piece);
    const Written compute = written(file, options, TableMode::compute, piece);
    const Written verify = written(file, options, TableMode::verify, piece);
    if (options.column_number > whole.width && !whole.rows.empty()) {
        // No such column: nothing is written.
        require(append.status == 2 && append.out.empty() && compute.out.empty() &&
                verify.out.empty());
        return 0;
    }
    require(append.out == appended);
    require(compute.out == answers && answers.size() == 2 * codes);
    require(verify.verified == codes);
    require(static_cast<std::size_t>(std::count(verify.out.begin(), verify.out.end(), '\n')) ==
            verify.failed);
    return 0;
}
