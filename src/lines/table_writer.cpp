#include "table_writer.h"

#include "check_digit.h"
#include "failure_report.h"
#include "line_failure.h"

#include <algorithm>
#include <cstring>
#include <utility>

std::string counted(std::uint64_t count, const char* one, const char* many) {
    return std::to_string(count) + " " + (count == 1 ? one : many);
}

bool ends_in_tsv(const char* name) {
    const std::size_t size = std::strlen(name);
    if (size < 4) {
        return false;
    }
    std::string end(name + size - 4);
    for (char& byte : end) {
        byte = byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
    }
    return end == ".tsv";
}

// Compute mode's codes are answered by the kernel this many bytes at a time.
constexpr std::size_t gathered_codes = std::size_t{1} << 16U;

TableWriter::TableWriter(Output& out, const TableOptions& options, TableMode mode, const char* name,
                         Tell tell, const KernelPathEntry& path)
    : out_(out), options_(options), mode_(mode), name_(name), tell_(std::move(tell)),
      kernel_(path) {}

bool TableWriter::start(char separator, bool byte_order_mark_seen, const table::Rows& sample,
                        std::size_t width) {
    set_separator(separator);
    width_ = width;
    // A file without rows has no column to look for.
    if (!sample.empty() && !choose_column(sample, width)) {
        status_ = 2;
        return false;
    }
    if (mode_ == TableMode::append && byte_order_mark_seen) {
        out_.write(table::byte_order_mark);
    }
    return true;
}

void TableWriter::set_separator(char separator) {
    separator_ = separator;
    for (std::size_t byte = 0; byte < bare_bytes_.size(); ++byte) {
        const auto value = static_cast<char>(byte);
        bare_bytes_[byte] = table::written_bare(std::string_view(&value, 1), separator);
    }
}

void TableWriter::continue_table(const Layout& layout) {
    set_separator(layout.separator);
    width_ = layout.width;
    column_ = layout.column;
}

void TableWriter::add_counts(const Counts& counts) {
    rows_verified_ += counts.verified;
    rows_failed_ += counts.failed;
    status_ = std::max(status_, counts.status);
}

bool TableWriter::choose_column(const table::Rows& sample, std::size_t width) {
    const std::string name = escaped(name_);
    if (options_.column_number != 0) {
        column_ = options_.column_number - 1;
        if (column_ < width) {
            return true;
        }
        tell_(name + ": no column " + options_.column + ": the table has " +
              counted(width, "column", "columns"));
        return false;
    }
    const std::vector<std::string>& names = sample.front();
    for (column_ = 0; column_ < names.size(); ++column_) {
        if (names[column_] == options_.column) {
            return true;
        }
    }
    std::string listed;
    for (const std::string& each : names) {
        listed += (listed.empty() ? "'" : ", '") + escaped(each) + "'";
    }
    tell_(name + ": no column is named '" + escaped(options_.column) + "'; the columns: " + listed);
    return false;
}

void TableWriter::row(const table::Row& row, std::uint64_t number) {
    for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
        if (row.cells[cell].unclosed) {
            tell_(escaped(name_) + ":" + std::to_string(number) + ": a quote in cell " +
                  std::to_string(cell + 1) + " is not closed where the cell ends");
            status_ = std::max(status_, 1);
        }
    }
    if (number == 1 && !options_.no_header) {
        if (mode_ == TableMode::append) {
            write_with_cell(row, added_header);
        }
        return;
    }
    answer(column_ < row.cells.size() ? &row.cells[column_] : nullptr, row, number);
}

namespace {

// Copies the bytes of `from` to `to`: a short run, as most cells are, by a few moves of fixed size
// that may overlap, rather than by a call.
inline void copy(char* to, std::string_view from) {
    const char* const bytes = from.data();
    const std::size_t size = from.size();
    if (size >= 8 && size <= 16) {
        std::memcpy(to, bytes, 8);
        std::memcpy(to + size - 8, bytes + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(to, bytes, 4);
        std::memcpy(to + size - 4, bytes + size - 4, 4);
    } else if (size > 16 && size <= 32) {
        std::memcpy(to, bytes, 16);
        std::memcpy(to + size - 16, bytes + size - 16, 16);
    } else if (size != 0) {
        std::memcpy(to, bytes, size);
    }
}

// The same, as one move of `chunk` bytes, when `from` is no longer and `readable` bytes from its
// start may be read; `to` has room for `chunk` bytes.
template <std::size_t chunk>
inline void copy_in_chunk(char* to, std::string_view from, std::size_t readable) {
    if (from.size() <= chunk && readable >= chunk) {
        std::memcpy(to, from.data(), chunk);
    } else {
        copy(to, from);
    }
}

// How many bytes may be read from `at`, where `end` ends the rows read in bulk.
std::size_t readable(const char* at, const char* end) {
    return static_cast<std::size_t>(end - at);
}

// Where the rows read in bulk end.
const char* end_of(const table::PlainRow* rows, std::size_t count) {
    const std::string_view line_end = rows[count - 1].line_end;
    return line_end.data() + line_end.size();
}

} // namespace

void TableWriter::plain_rows(const table::PlainRow* rows, std::size_t count, std::uint64_t first) {
    const char* const end = end_of(rows, count);
    const table::PlainRow* row = rows;
    if (first == 1 && !options_.no_header) {
        if (mode_ == TableMode::append) {
            write_with_cell(*row, added_header);
        }
        ++row;
        --count;
        ++first;
    }
    if (count == 0) {
        return; // and the kernel is not called on codes that are not there
    }
    switch (mode_) {
    case TableMode::compute:
        for (const table::PlainRow* last = row + count; row != last; ++row) {
            gather(row->cell, readable(row->cell.data(), end));
            if (codes_size_ >= gathered_codes) {
                flush();
            }
        }
        break;
    case TableMode::append:
        append_plain(row, count, end);
        break;
    case TableMode::verify:
        verify_plain(row, count, first, end);
        break;
    }
}

// The kernel's padding leaves room for a chunk of a code.
constexpr std::size_t code_chunk = 32;
static_assert(code_chunk <= line_kernel_padding + 1);

void TableWriter::gather(std::string_view code, std::size_t readable) {
    if (codes_.size() < codes_size_ + code.size() + 1 + line_kernel_padding) {
        codes_.resize(2 * (codes_size_ + code.size() + 1 + line_kernel_padding));
    }
    copy_in_chunk<code_chunk>(codes_.data() + codes_size_, code, readable);
    codes_size_ += code.size();
    codes_[codes_size_++] = '\n';
}

// Each row is written straight into the output's buffer, its added cell as it stands; a cell that
// needs quotes, or a row that does not fit into the room left, goes the general way. A value is
// written as it stands when its code and its check character would be, each alone: the code's
// bytes are looked at where they were read, not where they were just written, which the
// processor would have to wait for. A code read in bulk holds no separator and no line end and
// does not start with a quote, so that it would be written as it stands unless a quote stands in
// it where the separator is not a tab.
void TableWriter::append_plain(const table::PlainRow* rows, std::size_t count, const char* end) {
    // The moves of a row's bytes and of its code that may write past them.
    constexpr std::size_t row_chunk = 64;
    for (std::size_t at = 0; at < count; ++at) {
        gather(rows[at].cell, readable(rows[at].cell.data(), end));
    }
    checks_.resize(std::max(checks_.size(), 2 * count));
    kernel_.answer(codes_.data(), codes_size_, KernelMode::compute, checks_.data(),
                   checks_.data() + checks_.size());
    codes_size_ = 0;
    for (std::size_t at = 0; at < count; ++at) {
        const table::PlainRow& row = rows[at];
        const std::size_t padding = width_ > row.cells ? width_ - row.cells : 0;
        const std::size_t size =
            row.bytes.size() + padding + 1 + row.cell.size() + 1 + row.line_end.size();
        const char check = checks_[2 * at];
        char* out = out_.next();
        if (static_cast<std::size_t>(out_.end() - out) >= size + row_chunk &&
            (separator_ == '\t' || std::memchr(row.cell.data(), '"', row.cell.size()) == nullptr) &&
            bare_bytes_[static_cast<unsigned char>(check)]) {
            copy_in_chunk<row_chunk>(out, row.bytes, readable(row.bytes.data(), end));
            out += row.bytes.size();
            for (const char* const cell = out + padding + 1; out != cell;) {
                *out++ = separator_;
            }
            copy_in_chunk<code_chunk>(out, row.cell, readable(row.cell.data(), end));
            out += row.cell.size();
            *out++ = check;
            copy(out, row.line_end);
            out_.advance(size);
            continue;
        }
        value_.assign(row.cell);
        value_ += check;
        write_with_cell(row, value_);
    }
}

// The kernel stops at each code that fails: only those go through the reporting.
void TableWriter::verify_plain(const table::PlainRow* rows, std::size_t count, std::uint64_t first,
                               const char* end) {
    for (std::size_t at = 0; at < count; ++at) {
        gather(rows[at].cell, readable(rows[at].cell.data(), end));
    }
    std::size_t done = 0;
    std::size_t line = 0;
    for (;;) {
        const Answered answered = kernel_.answer(codes_.data() + done, codes_size_ - done,
                                                 KernelMode::verify, nullptr, nullptr);
        done += answered.bytes;
        line += answered.lines;
        if (!answered.stopped) {
            break;
        }
        report(rows[line].cell, first + line);
        done += rows[line].cell.size() + 1;
        ++line;
    }
    codes_size_ = 0;
    rows_verified_ += count;
}

void TableWriter::report(std::string_view code, std::uint64_t number) {
    ++rows_failed_;
    const char check =
        code.empty() ? '?' : checkdigit::compute_check_digit(code.substr(0, code.size() - 1));
    report_failure(out_, name_, number, code.substr(0, shown_limit + 1),
                   failure_of(code.size(), first_unsupported_in(code), check));
    status_ = std::max(status_, 1);
}

void TableWriter::write_with_cell(const table::Row& row, std::string_view value) {
    write_with_cell(table::PlainRow{row.bytes, row.line_end, {}, row.cells.size()}, value);
}

void TableWriter::write_with_cell(const table::PlainRow& row, std::string_view value) {
    added_.clear();
    table::add_cell(added_, row.cells, width_, separator_, value);
    out_.write(row.bytes);
    out_.write(added_);
    out_.write(row.line_end);
}

void TableWriter::answer(const table::Cell* cell, const table::Row& row, std::uint64_t number) {
    const std::string_view code =
        cell != nullptr ? table::cell_value(*cell, scratch_) : std::string_view();
    switch (mode_) {
    case TableMode::compute: {
        // A code that the kernel would read as more than one line, or as one without its CR,
        // stands in quotes; it holds an unsupported byte, and so does "?", in its place.
        const bool one_line = cell == nullptr || !cell->quoted ||
                              code.find_first_of("\r\n") == std::string_view::npos;
        const std::string_view line = one_line ? code : "?";
        gather(line, line.size());
        if (codes_size_ >= gathered_codes) {
            flush();
        }
        break;
    }
    case TableMode::append:
        value_.assign(code);
        value_ += checkdigit::compute_check_digit(code);
        write_with_cell(row, value_);
        break;
    case TableMode::verify:
        ++rows_verified_;
        if (!checkdigit::is_valid(code)) {
            report(code, number);
        }
        break;
    }
}

void TableWriter::flush() {
    std::size_t done = 0;
    while (done < codes_size_) {
        char* const at = out_.next();
        const Answered answered = kernel_.answer(codes_.data() + done, codes_size_ - done,
                                                 KernelMode::compute, at, out_.end());
        out_.advance(static_cast<std::size_t>(answered.out - at));
        done += answered.bytes;
        if (answered.stopped) {
            out_.flush(); // room for the next answers, two bytes each
        }
    }
    codes_size_ = 0;
}
