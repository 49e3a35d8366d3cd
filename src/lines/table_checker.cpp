#include "table_checker.h"

#include <string_view>
#include <utility>

TableChecker::TableChecker(CheckMode mode, const TableOptions& options, std::string name,
                           Output& out, TableWriter::Tell tell, const KernelPathEntry& path)
    : options_(options), name_(std::move(name)),
      writer_(out, options_, mode, name_.c_str(), std::move(tell), path),
      reader_(writer_, options_.separator, ends_in_tsv(name_.c_str())) {}

// Compute mode's answers are written after each push, as the tool writes them after each read.
void TableChecker::push(const char* bytes, std::size_t size) {
    reader_.take(std::string_view(bytes, size));
    writer_.flush();
}

void TableChecker::end() {
    reader_.finish();
    writer_.flush();
}
