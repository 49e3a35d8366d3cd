// checkdigit-batch's reader and sinks, fed through the reader's seam: the output of each mode
// does not depend on where reads end, and a read error cuts a line without tearing the output.
#include "batch_modes.h"
#include "line_sink.h"
#include "output.h"
#include "reader.h"
#include "reference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// A reader and the sink of one mode, as the tool has them, with an output of a chosen capacity
// that writes into a string. The output never writes more than its capacity at once.
class Batch {
  public:
    Batch(Mode mode, std::size_t capacity)
        : out_([this](const char* bytes, std::size_t size) { return write(bytes, size); },
               capacity),
          sink_(sink_for(mode, out_)), reader_(*sink_) {}

    // Reads each file in reads of at most `read_size` bytes, as the caller of the reader does;
    // gives the output.
    std::string read(const std::vector<std::string>& files, std::size_t read_size) {
        for (const std::string& file : files) {
            reader_.start_file("f");
            for (std::size_t at = 0; at < file.size(); at += read_size) {
                const std::size_t size = std::min(read_size, file.size() - at);
                std::memcpy(reader_.buffer(), file.data() + at, size);
                reader_.take(size);
            }
            reader_.end_file();
        }
        return flushed();
    }

    Reader& reader() {
        return reader_;
    }

    std::string flushed() {
        EXPECT_TRUE(out_.flush());
        std::string written;
        written.swap(written_);
        return written;
    }

  private:
    long write(const char* bytes, std::size_t size) {
        EXPECT_LE(size, out_.capacity()) << "the output ran past its buffer";
        written_.append(bytes, size);
        return static_cast<long>(size);
    }

    std::string written_;
    Output out_;
    std::unique_ptr<LineSink> sink_;
    Reader reader_;
};

const std::string byte_order_mark = "\xEF\xBB\xBF";

bool begins_with_mark(const std::string& file) {
    return file.compare(0, byte_order_mark.size(), byte_order_mark) == 0;
}

// The lines of a file as the tool reads them: a byte order mark that begins the file is no part
// of them, an LF ends a line, a CR right before it is not the line's, and a last line without LF
// counts.
std::vector<std::string> lines_of(const std::string& file) {
    std::vector<std::string> lines;
    std::size_t at = begins_with_mark(file) ? byte_order_mark.size() : 0;
    for (std::size_t end = file.find('\n'); end != std::string::npos;
         at = end + 1, end = file.find('\n', at)) {
        const bool cr = end > at && file[end - 1] == '\r';
        lines.push_back(file.substr(at, end - at - (cr ? 1 : 0)));
    }
    if (at < file.size()) {
        lines.push_back(file.substr(at));
    }
    return lines;
}

char check_of(const std::string& code) {
    return reference_check_digit(reinterpret_cast<const unsigned char*>(code.data()), code.size());
}

// Lines that cross reads in every way: CR LF, empty lines with and without CR, CRs inside lines
// and at a file's end, unsupported bytes, lines that end in '?' or in their check character,
// lines longer than the kernel's padding, and last lines without LF; files that begin with a
// byte order mark, with two, with a mark alone or a part of one.
std::vector<std::string> tricky_files() {
    std::string lines = "DE-12*ab9\n12\r\n\r\n\n1 2?\n7\r9\n12?\nab\\c\n124\r\n0\n"
                        "x\0y\n?\n\r\r\n79927398713"s;
    const std::string long_code(70, '7');
    std::string repeated;
    for (int i = 0; i < 3; ++i) {
        repeated += lines + "\n";
    }
    return {repeated + long_code + check_of(long_code) + "\r\n" + long_code + " ?\n" + long_code +
                "\n" + long_code,
            "12\r",
            "\r\n124\r\n\r",
            "1 2?",
            byte_order_mark + "12\n" + byte_order_mark + "3",
            byte_order_mark + byte_order_mark + "\r\n",
            byte_order_mark,
            "\xEF\xBB",
            "\xEF\xBB\n1"};
}

TEST(BatchReader, OutputDoesNotDependOnWhereReadsEnd) {
    const std::vector<std::string> files = tricky_files();
    std::size_t longest = 0;
    std::string computed;
    std::string appended;
    for (const std::string& file : files) {
        longest = std::max(longest, file.size());
        appended += begins_with_mark(file) ? byte_order_mark : "";
        for (const std::string& line : lines_of(file)) {
            computed += std::string(1, check_of(line)) + "\n";
            appended += line + check_of(line) + "\n";
        }
    }
    // Small outputs, of odd and even sizes, so that every way of writing meets a full buffer.
    for (const std::size_t capacity : {std::size_t{64}, std::size_t{65}, std::size_t{99}}) {
        for (const Mode mode : {Mode::compute, Mode::append, Mode::verify}) {
            Batch batch(mode, capacity);
            const std::string whole = batch.read(files, longest);
            if (mode == Mode::compute) {
                EXPECT_EQ(whole, computed);
            } else if (mode == Mode::append) {
                EXPECT_EQ(whole, appended);
            }
            for (std::size_t read_size = 1; read_size < longest; ++read_size) {
                ASSERT_EQ(batch.read(files, read_size), whole)
                    << name_of(mode) << " in reads of " << read_size << " bytes, capacity "
                    << capacity;
            }
        }
    }
}

TEST(BatchReader, VerifyReportsTheSameLinesInAnyReads) {
    // The appended form of the tricky lines, and each of its lines with one byte changed or cut:
    // what holds and what fails, and why, is the same whether a line comes whole or in pieces.
    std::string appended;
    for (const std::string& file : tricky_files()) {
        for (const std::string& line : lines_of(file)) {
            appended += line + check_of(line) + "\r\n" + line + "\r\n" + line + "5\n";
        }
    }
    Batch batch(Mode::verify, 64);
    const std::string whole = batch.read({appended}, appended.size());
    // Its first line holds, and so does the second, which is the code that the first line's
    // check character follows; the third ends in 5.
    const std::string third = "f:3: DE-12*ab95: expected " + std::string(1, check_of("DE-12*ab9"));
    EXPECT_EQ(whole.rfind(third, 0), 0U) << whole;
    for (std::size_t read_size = 1; read_size < appended.size(); ++read_size) {
        ASSERT_EQ(batch.read({appended}, read_size), whole) << "reads of " << read_size;
    }
}

struct CutCase {
    Mode mode;
    std::vector<std::string> reads; // before the read that fails
    std::string out;                // with the next file's "12\n" after it
    std::uint64_t cut_line;         // 0: the error came between lines
};

TEST(BatchReader, ALineCutByAReadErrorGetsNoAnswerAndJoinsNoOther) {
    // With append, a cut line short enough to hold writes nothing of itself; of a longer one,
    // what has been written is ended.
    const std::string held(65536, 'A');
    const std::vector<CutCase> cases{
        {Mode::append, {"AB"}, "124\n", 1},
        {Mode::append, {"1\nA", "B"}, "12\n124\n", 2},
        {Mode::append, {"AB\r"}, "124\n", 1},
        {Mode::append, {"\r"}, "124\n", 1},
        {Mode::append, {"1\n"}, "12\n124\n", 0},
        {Mode::append, {held}, "124\n", 1},
        {Mode::append, {held, "B"}, held + "B\n124\n", 1},
        {Mode::append, {"1\n" + held.substr(1), "B"}, "12\n124\n", 2},
        {Mode::append,
         {"1\n" + held.substr(1), "BC", "D"},
         "12\n" + held.substr(1) + "BCD\n124\n",
         2},
        {Mode::append, {"\xEF\xBB"}, "124\n", 1}, // what may be a byte order mark is held too
        {Mode::append, {byte_order_mark}, byte_order_mark + "124\n", 0},
        {Mode::compute, {"\xEF", "\xBB"}, "4\n", 1},
        {Mode::compute, {"1\nAB"}, "2\n4\n", 2},
        {Mode::compute, {"1\n"}, "2\n4\n", 0},
        {Mode::verify, {"125\n12", "4"}, "f:1: 125: expected 4\n", 2},
        {Mode::verify, {"12"}, "", 1},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const CutCase& c = cases[i];
        Batch batch(c.mode, 64);
        batch.reader().start_file("f");
        for (const std::string& read : c.reads) {
            std::memcpy(batch.reader().buffer(), read.data(), read.size());
            batch.reader().take(read.size());
        }
        const std::string label = std::string(name_of(c.mode)) + ", case " + std::to_string(i);
        EXPECT_EQ(batch.reader().cut_file(), c.cut_line) << label;
        const std::string out = batch.read({"12\n"}, 3);
        EXPECT_TRUE(out == c.out) << label << " wrote " << out.substr(0, 16) << "... " << out.size()
                                  << " bytes";
    }
}

} // namespace
