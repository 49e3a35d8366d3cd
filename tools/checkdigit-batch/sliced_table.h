// A large regular table answered on several threads, cut into the slices of a plain file. A row
// ends at every LF outside a quoted cell, so where no quote has come yet, a slice's first row
// starts after its first LF, as a line does: such a slice is answered on its own. From the first
// slice that holds a quote, or one whose rows may not start where its bytes say, the rest of the
// table is read on one thread, from the row where the slices before it ended.
#ifndef CHECKDIGIT_BATCH_SLICED_TABLE_H
#define CHECKDIGIT_BATCH_SLICED_TABLE_H

#include "output.h"
#include "sliced_file.h"
#include "table.h"
#include "table_writer.h"

#include <functional>
#include <memory>

// A writer of the run's mode and options for the same file that writes into `out`: one for each
// slice.
using TableWriterMaker = std::function<std::unique_ptr<TableWriter>(Output& out)>;

// How the reading ended: `error` is 0 when the file was read to its end, else the errno of the
// read that failed; the rows before it are written, but not the row it cut.
struct SlicedTableRead {
    int error = 0;
};

// Reads the table `file`, of two slices or more, through `reader`, which gives its rows to
// `writer`, and answers the slices after the first on `threads` threads with writers from
// make_writer, writing into `out` what one reader writes. What those writers count is added to
// `writer`. Stops at the first read that fails or at a failed write (out.error()).
SlicedTableRead read_table_in_slices(const SlicedFile& file, unsigned threads,
                                     table::TableReader& reader, TableWriter& writer,
                                     const TableWriterMaker& make_writer, Output& out);

#endif
