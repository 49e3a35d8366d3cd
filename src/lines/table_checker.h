// One table, handed over in pieces cut anywhere, answered in one of the three modes: what is
// written is what checkdigit-batch --column writes on its standard output for the file, however
// the file is cut. No call of its own to the system: the caller gives the bytes and takes the
// answers from its Output, and the problems that checkdigit-batch writes on standard error from
// `tell`.
#ifndef CHECKDIGIT_TABLE_CHECKER_H
#define CHECKDIGIT_TABLE_CHECKER_H

#include "check_mode.h"
#include "line_kernel.h"
#include "output.h"
#include "table.h"
#include "table_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TableChecker {
  public:
    // The file is called `name`, which verify mode's reports and the problems show, and whose
    // ending in .tsv makes a table that no separator splits tab-separated. The kernel runs on
    // `path`, which must be available.
    TableChecker(CheckMode mode, const TableOptions& options, std::string name, Output& out,
                 TableWriter::Tell tell, const KernelPathEntry& path = fastest_path());

    // Takes the file's next `size` bytes. The answers of the rows that they end go to the output;
    // the caller flushes it when it wants them out.
    void push(const char* bytes, std::size_t size);

    // The file has ended, and so has its last row; nothing may be pushed after it.
    void end();

    // As TableWriter gives them: 0 while all is well, 1 once a quote was left unclosed or a row
    // failed its check, 2 when the table has no such column; the rows verified and failed.
    int status() const {
        return writer_.status();
    }
    std::uint64_t rows_verified() const {
        return writer_.rows_verified();
    }
    std::uint64_t rows_failed() const {
        return writer_.rows_failed();
    }

  private:
    TableOptions options_;
    std::string name_;
    TableWriter writer_;
    table::TableReader reader_;
};

#endif
