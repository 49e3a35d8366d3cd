// A table again with one cell added to each row, in any of the three modes, as the checker page
// downloads it: in append mode what checkdigit-batch -a --column writes (the code with its check
// character, under "with check character"); in compute mode the check character, under "check
// character"; in verify mode "ok" for a code that holds and for one that fails why, as
// checkdigit-batch -c words it, under "verified". Every byte that the cell does not add is the
// file's own.
#ifndef CHECKDIGIT_TABLE_DOWNLOAD_H
#define CHECKDIGIT_TABLE_DOWNLOAD_H

#include "check_mode.h"
#include "output.h"
#include "table.h"
#include "table_writer.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The headers of the added column in compute and verify modes; append mode's is added_header.
constexpr std::string_view check_character_header = "check character";
constexpr std::string_view verified_header = "verified";

class TableDownload final : public table::RowHandler {
  public:
    // The column is found as checkdigit-batch --column finds it, and a table without it told to
    // `tell` as checkdigit-batch tells it.
    TableDownload(Output& out, const TableOptions& options, CheckMode mode, const char* name,
                  TableWriter::Tell tell);
    bool start(char separator, bool byte_order_mark, const table::Rows& sample,
               std::size_t width) override;
    void row(const table::Row& row, std::uint64_t number) override;

    // 0 while all is well, 2 when the table has no such column. (An unclosed quote is no problem
    // of the download's: the reading of the table tells it.)
    int status() const {
        return writer_.status();
    }

  private:
    // The cell that a row of `code` gains.
    std::string_view added(std::string_view code);

    Output& out_;
    const TableOptions& options_;
    CheckMode mode_;
    // Writes append mode's rows; in the other modes only finds the column.
    TableWriter writer_;
    char separator_ = ',';
    std::size_t width_ = 0;
    std::string scratch_; // a quoted code's value
    std::string value_;   // the cell that a row gains
    std::string bytes_;   // and the bytes that it gains with it
    Output reason_;       // writes a failing code's reason into value_
};

#endif
