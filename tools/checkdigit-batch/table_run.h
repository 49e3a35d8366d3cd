// checkdigit-batch on tables (--column): the codes of one column of each CSV or TSV file, answered
// in the run's mode, a row at a time.
#ifndef CHECKDIGIT_BATCH_TABLE_RUN_H
#define CHECKDIGIT_BATCH_TABLE_RUN_H

#include "line_kernel.h"
#include "output.h"
#include "platform_io.h"
#include "table_writer.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether the long option `name` is one of the table options that take a value.
bool takes_table_value(std::string_view name);

// Takes --column or --delimiter with its value, as NAME=VALUE: what is wrong with the value, or
// empty.
std::string take_table_option(std::string_view setting, TableOptions& options);

// What is wrong with the table options taken together, or empty.
std::string table_options_problem(const TableOptions& options);

// Reads each file, or standard input for "-", as a table into `out`, but a file that `out` writes
// to (at `output_file`) and that is still to be read, a large regular file on `threads` threads (0
// for the default): the exit status, the highest of the files', 1 for a file that could not be
// read or was the output, or a failed write.
int run_tables(const std::vector<Argument>& files, const TableOptions& options, TableMode mode,
               const KernelPathEntry& path, unsigned threads, Output& out,
               const std::optional<FilePlace>& output_file);

#endif
