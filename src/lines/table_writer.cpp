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
    separator_ = separator;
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

void TableWriter::write_with_cell(const table::Row& row, std::string_view value) {
    added_.clear();
    table::add_cell(added_, row.cells.size(), width_, separator_, value);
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
        codes_.resize(std::max(codes_.size(), codes_size_ + line.size() + 1 + line_kernel_padding));
        std::copy(line.begin(), line.end(),
                  codes_.begin() + static_cast<std::ptrdiff_t>(codes_size_));
        codes_size_ += line.size();
        codes_[codes_size_++] = '\n';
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
            ++rows_failed_;
            const char check =
                code.empty() ? '?'
                             : checkdigit::compute_check_digit(code.substr(0, code.size() - 1));
            report_failure(out_, name_, number, code.substr(0, shown_limit + 1),
                           failure_of(code.size(), first_unsupported_in(code), check));
            status_ = std::max(status_, 1);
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
