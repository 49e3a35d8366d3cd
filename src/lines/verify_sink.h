// The sink of --check: verifies that each line is a code followed by its check character, and
// reports each line that is not, as a report line or as a record (see write_failure_record).
#ifndef CHECKDIGIT_VERIFY_SINK_H
#define CHECKDIGIT_VERIFY_SINK_H

#include "failure_report.h"
#include "line_in_pieces.h"
#include "line_kernel.h"
#include "line_sink.h"
#include "output.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

// How a failing line is written: the report that checkdigit-batch writes, or a record.
enum class FailureForm { report, record };

class VerifySink final : public LineSink {
  public:
    // The kernel runs on `path`, which must be available.
    explicit VerifySink(Output& out, const KernelPathEntry& path = fastest_path(),
                        FailureForm form = FailureForm::report);
    WholeLines whole_lines(const char* text, std::size_t size, LinePlace first) override;
    void piece(std::string_view bytes, bool ends_line, LinePlace place) override;
    void cut_line() override;
    bool writes_line_numbers() const override {
        return true;
    }

    // The lines verified so far, over all files, and how many of them failed.
    LineCounts counts() const override {
        return counts_;
    }
    void add_counts(LineCounts more) override {
        counts_.lines += more.lines;
        counts_.failed += more.failed;
    }

  private:
    void write_failure(LinePlace place, std::string_view shown, const Failure& failure);
    std::uint64_t verify_batch(const char* text, const char* end, std::size_t lines,
                               LinePlace first);

    // Lines answered in compute mode at a time, and the share of them, 1 in few_failures, below
    // which the kernel goes back to verify mode.
    static constexpr std::size_t batch_lines = 4096;
    static constexpr std::uint64_t few_failures = 8;

    Output& out_;
    FailureForm form_;
    LineKernel kernel_;
    LineInPieces line_;
    ShownLine shown_;
    std::vector<char> checks_ = std::vector<char>(2 * batch_lines); // a batch's, each with its LF
    LineCounts counts_;
};

#endif
