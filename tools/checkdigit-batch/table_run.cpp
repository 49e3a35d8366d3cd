#include "table_run.h"

#include "check_digit.h"
#include "failure_report.h"
#include "line_failure.h"
#include "platform_io.h"
#ifdef CHECKDIGIT_BATCH_THREADS
#include "sliced_table.h"
#endif

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <utility>

namespace {

// A column's number as given, digits only: 0 for "0", and the largest number for one too large to
// be any column's.
std::size_t column_number(std::string_view digits) {
    constexpr std::size_t largest = ~std::size_t{0};
    std::size_t number = 0;
    for (const char digit : digits) {
        const auto value = static_cast<std::size_t>(digit - '0');
        number = number > (largest - value) / 10 ? largest : number * 10 + value;
    }
    return number;
}

} // namespace

bool takes_table_value(std::string_view name) {
    return name == "column" || name == "delimiter";
}

std::string take_table_option(std::string_view setting, TableOptions& options) {
    const std::size_t equals = setting.find('=');
    const std::string_view name = setting.substr(0, equals);
    const std::string_view value = setting.substr(equals + 1);
    if (name == "delimiter") {
        if (value.size() != 1 || !table::is_separator(value[0])) {
            return "--delimiter takes one byte, not a quote or a line end: '" + escaped(value) +
                   "'";
        }
        options.separator = value[0];
        return {};
    }
    options.on = true;
    if (value.empty()) {
        return "--column needs a column's name or number";
    }
    const bool number = value.find_first_not_of("0123456789") == std::string_view::npos;
    options.column = std::string(value);
    options.column_number = number ? column_number(value) : 0;
    if (number && options.column_number == 0) {
        return "--column counts the columns from 1";
    }
    return {};
}

std::string table_options_problem(const TableOptions& options) {
    if (!options.on && (options.separator != 0 || options.no_header)) {
        return std::string(options.no_header ? "--no-header" : "--delimiter") + " needs --column";
    }
    if (options.no_header && options.column_number == 0) {
        return "--no-header needs the column's number, since no row names the columns";
    }
    return {};
}

namespace {

void tell(const std::string& message) {
    (void)std::fprintf(stderr, "checkdigit-batch: %s\n", message.c_str());
}

int write_error(const Output& out) {
    tell(std::string("write error: ") + std::strerror(out.error()));
    return 1;
}

// Reads one file through the reader to its end: false, with a message, when a read fails; the
// rows that the reader has not given yet, held for the sample or cut short, get no answer.
bool read_table(int fd, const char* name, table::TableReader& reader, TableWriter& writer,
                std::vector<char>& buffer, Output& out) {
    for (;;) {
        const long got = read_some(fd, buffer.data(), buffer.size());
        if (got > 0) {
            reader.take(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
            writer.flush();
            // Output keeps pace with input; a failed write ends the run, which the caller
            // reports.
            if (!out.flush()) {
                return true;
            }
        } else if (got == 0) {
            reader.finish();
            writer.flush();
            return true;
        } else if (errno != EINTR) {
            const int error = errno;
            // The rows read whole are answered, however few bytes the last read brought.
            reader.give_whole_rows();
            writer.flush();
            tell(escaped(name) + ": " + std::strerror(error));
            return false;
        }
    }
}

// What the files of a run are read with, and where their answers go.
struct TableRun {
    const TableOptions& options;
    TableMode mode;
    const KernelPathEntry& path;
    unsigned threads; // 0 for the default
    Output& out;
    const std::optional<FilePlace>& output_file;
    std::vector<char>& buffer;
};

// Reads an open file to its end through the reader, on the run's threads where it is a regular
// file of two slices or more: false, with a message, when a read fails.
bool read_open_table(int fd, const char* name, table::TableReader& reader, TableWriter& writer,
                     const TableRun& run) {
#ifdef CHECKDIGIT_BATCH_THREADS
    const std::optional<FileExtent> extent =
        run.threads != 1 ? regular_file_extent(fd) : std::nullopt;
    if (extent && extent->size >= 2 * slice_size) {
        const unsigned threads = run.threads != 0 ? run.threads : default_threads();
        if (threads > 1) {
            const std::uint64_t offset = extent->offset;
            const SlicedFile file{name, extent->size,
                                  [fd, offset](char* bytes, std::size_t size, std::uint64_t at) {
                                      return read_at(fd, bytes, size, offset + at);
                                  }};
            const TableWriterMaker make_writer = [&run, name](Output& slice_out) {
                return std::make_unique<TableWriter>(slice_out, run.options, run.mode, name, tell,
                                                     run.path);
            };
            const SlicedTableRead read =
                read_table_in_slices(file, threads, reader, writer, make_writer, run.out);
            // Standard input is left at its end, as reading it through would leave it.
            skip_to_end(fd);
            if (read.error != 0) {
                tell(escaped(name) + ": " + std::strerror(read.error));
                return false;
            }
            return true;
        }
    }
#endif
    return read_table(fd, name, reader, writer, run.buffer, run.out);
}

// One open file as a table, unless reading it would read back what is written: its exit status.
int run_open_table(int fd, const char* name, const TableRun& run, TableWriter& writer) {
    if (run.output_file && reads_back(fd, *run.output_file)) {
        tell(escaped(name) + ": input file is output file");
        return 1;
    }
    table::TableReader reader(writer, run.options.separator, ends_in_tsv(name));
    const bool read = read_open_table(fd, name, reader, writer, run);
    return read ? writer.status() : std::max(writer.status(), 1);
}

// One file as a table: its exit status.
int run_table(const Argument& file, const TableRun& run, TableWriter& writer) {
    if (std::strcmp(file.text, "-") == 0) {
        return run_open_table(0, file.text, run, writer);
    }
    const int fd = open_file(file.path);
    if (fd < 0) {
        tell(escaped(file.text) + ": " + std::strerror(errno));
        return 1;
    }
    const int status = run_open_table(fd, file.text, run, writer);
    close_file(fd);
    return status;
}

} // namespace

int run_tables(const std::vector<Argument>& files, const TableOptions& options, TableMode mode,
               const KernelPathEntry& path, unsigned threads, Output& out,
               const std::optional<FilePlace>& output_file) {
    if (mode == TableMode::append) {
        write_standard_output_as_bytes(); // the file's own line ends, not the platform's
    }
    std::vector<char> buffer(std::size_t{1} << 18U);
    const TableRun run{options, mode, path, threads, out, output_file, buffer};
    int status = 0;
    std::uint64_t verified = 0;
    std::uint64_t failed = 0;
    for (const Argument& file : files) {
        TableWriter writer(out, options, mode, file.text, tell, path);
        status = std::max(status, run_table(file, run, writer));
        verified += writer.rows_verified();
        failed += writer.rows_failed();
        if (!out.flush()) {
            return write_error(out);
        }
    }
    if (failed > 0) {
        tell(std::to_string(failed) + " of " + counted(verified, "row", "rows") + " failed");
    }
    return status;
}
