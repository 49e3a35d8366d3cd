// checkdigit-batch: the check character of every line of the files it is given.
#include "check_digit.h"
#include "line_kernel.h"
#include "line_splitter.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace {

// Files and standard input are read as they are, byte for byte; standard output stays as the
// platform has it, so on Windows each line ends in CR LF as the one-shot tool's does.
#ifdef _WIN32
int open_file(const char* path) {
    return _open(path, _O_RDONLY | _O_BINARY);
}
void close_file(int fd) {
    (void)_close(fd);
}
void read_standard_input_as_bytes() {
    (void)_setmode(0, _O_BINARY);
}
long read_some(int fd, char* buffer, std::size_t size) {
    return _read(fd, buffer, static_cast<unsigned>(size));
}
long write_some(const char* bytes, std::size_t size) {
    return _write(1, bytes, static_cast<unsigned>(size));
}
#else
int open_file(const char* path) {
    return open(path, O_RDONLY);
}
void close_file(int fd) {
    (void)close(fd);
}
void read_standard_input_as_bytes() {}
long read_some(int fd, char* buffer, std::size_t size) {
    return read(fd, buffer, size);
}
long write_some(const char* bytes, std::size_t size) {
    return write(1, bytes, size);
}
#endif

constexpr std::size_t read_size = std::size_t{1} << 18U;
constexpr std::size_t output_size = std::size_t{1} << 16U;
// A failing line is shown whole up to this length, and cut short with "..." beyond it, so that
// no line of any length is held in memory.
constexpr std::size_t shown_limit = std::size_t{1} << 16U;

constexpr char usage[] = "usage: checkdigit-batch [-a | -c] [FILE]...\n";
constexpr char help_text[] =
    "usage: checkdigit-batch [-a | -c] [FILE]...\n"
    "Writes the check character of each line of each FILE, one line each, reading standard\n"
    "input when there is no FILE or FILE is -.\n"
    "\n"
    "  -a, --append   write each code followed by its check character\n"
    "  -c, --check    read codes that end in their check character, and write\n"
    "                 NAME:LINE: CODE: REASON for each one that does not, where REASON is\n"
    "                 'expected C', 'unsupported byte 0xHH at column N' or 'empty line'\n"
    "  -h, --help     write this help and exit\n"
    "  -V, --version  write the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 if a file could not be read, a line failed its check or the\n"
    "output could not be written; 2 for a wrong option.\n";

enum class Mode { check_character, append, check };

// Why a line failed its check, in a form that a script can take apart.
struct Failure {
    enum class Kind { expected, unsupported, empty } kind = Kind::empty;
    char expected = 0;        // Kind::expected: the code's own check character
    unsigned char byte = 0;   // Kind::unsupported: the first unsupported byte of the line
    std::uint64_t column = 0; // and its place in the line, from 1
};

// A count in decimal, for the messages.
std::string decimal(std::uint64_t number) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    return std::string(digits, static_cast<std::size_t>(end - digits));
}

// The failure of a whole line that is not a code followed by its check character.
Failure failure_of(std::string_view line) {
    Failure failure;
    if (line.empty()) {
        return failure;
    }
    const std::size_t unsupported = checkdigit::first_unsupported(line);
    if (unsupported < line.size()) {
        failure.kind = Failure::Kind::unsupported;
        failure.byte = static_cast<unsigned char>(line[unsupported]);
        failure.column = unsupported + 1;
        return failure;
    }
    failure.kind = Failure::Kind::expected;
    failure.expected = checkdigit::compute_check_digit(line.substr(0, line.size() - 1));
    return failure;
}

// Standard output in large blocks: one write for many lines. A failed write is remembered, and
// what follows is dropped, so that the caller can stop and report it.
class Output {
  public:
    void put(char byte) {
        if (used_ == sizeof buffer_) {
            flush();
        }
        buffer_[used_++] = byte;
    }

    void write(std::string_view bytes) {
        while (!bytes.empty()) {
            if (used_ == sizeof buffer_) {
                flush();
            }
            const std::size_t taken = std::min(bytes.size(), sizeof buffer_ - used_);
            std::memcpy(buffer_ + used_, bytes.data(), taken);
            used_ += taken;
            bytes.remove_prefix(taken);
        }
    }

    // Room for `size` more bytes, at most the buffer's size, written out first if need be: the
    // caller fills it, then says with advance() how much it used.
    char* room(std::size_t size) {
        if (sizeof buffer_ - used_ < size) {
            flush();
        }
        return buffer_ + used_;
    }

    void advance(std::size_t size) {
        used_ += size;
    }

    // Writes out what is buffered; false once any write has failed.
    bool flush() {
        const char* next = buffer_;
        while (used_ > 0 && error_ == 0) {
            const long written = write_some(next, used_);
            if (written < 0 && errno == EINTR) {
                continue;
            }
            if (written <= 0) {
                error_ = written < 0 ? errno : EIO;
                break;
            }
            next += written;
            used_ -= static_cast<std::size_t>(written);
        }
        used_ = 0;
        return error_ == 0;
    }

    int error() const {
        return error_;
    }

  private:
    char buffer_[output_size];
    std::size_t used_ = 0;
    int error_ = 0;
};

// Turns the pieces of each line into the output of the chosen mode.
class Batch {
  public:
    Batch(Mode mode, Output& out) : mode_(mode), out_(out), ends_(read_size), checks_(read_size) {
        drop_line();
    }

    // The lines that follow are those of the named file, numbered from 1.
    void start(const char* name) {
        name_ = name;
        line_number_ = 0;
    }

    // The lines of text[0, size) that end in LF, with the kernel's padding after them, where no
    // line is in pieces; gives how many bytes they take, up to the last LF.
    std::size_t whole_lines(const char* text, std::size_t size) {
        const LineAnswer answer =
            mode_ == Mode::check ? LineAnswer::failure : LineAnswer::check_character;
        const std::size_t count =
            kernel_.check_lines(text, size, answer, ends_.data(), checks_.data());
        if (count == 0) {
            return 0;
        }
        if (mode_ == Mode::check_character) {
            write_check_lines(count);
        } else if (mode_ == Mode::append) {
            write_appended_lines(text, count);
        } else {
            check_whole_lines(text, count);
        }
        return ends_[count - 1] + 1;
    }

    void operator()(std::string_view bytes, bool ends_line) {
        if (mode_ == Mode::check) {
            check_piece(bytes, ends_line);
            return;
        }
        if (mode_ == Mode::append) {
            out_.write(bytes);
        }
        add_piece(bytes);
        if (!ends_line) {
            return;
        }
        out_.put(line_sum_.check());
        out_.put('\n');
        drop_line();
    }

    // Forgets the line read so far, when its file ends without it being whole.
    void drop_line() {
        line_sum_ = LineSum{};
        in_pieces_ = false;
        has_last_ = false;
        code_length_ = 0;
        unsupported_ = Failure{};
        shown_.clear();
    }

    // The lines checked so far, over all files, and how many of them failed.
    std::uint64_t lines_checked() const {
        return lines_checked_;
    }
    std::uint64_t lines_failed() const {
        return lines_failed_;
    }

  private:
    // The line that ends at text[end], without the CR before its LF.
    static std::string_view line_ending_at(const char* text, std::size_t start, std::size_t end) {
        const bool cr = end > start && text[end - 1] == '\r';
        return std::string_view(text + start, end - start - (cr ? 1U : 0U));
    }

    void write_check_lines(std::size_t count) {
        for (std::size_t line = 0; line < count;) {
            const std::size_t taken = std::min(count - line, output_size / 2);
            char* const at = out_.room(2 * taken);
            for (std::size_t i = 0; i < taken; ++i) {
                at[2 * i] = checks_[line + i];
                at[2 * i + 1] = '\n';
            }
            out_.advance(2 * taken);
            line += taken;
        }
    }

    void write_appended_lines(const char* text, std::size_t count) {
        std::size_t start = 0;
        for (std::size_t line = 0; line < count; start = ends_[line] + 1, ++line) {
            const std::string_view code = line_ending_at(text, start, ends_[line]);
            if (code.size() <= 32) {
                // A fixed-size copy, which the padding allows, then the two bytes over its end.
                char* const at = out_.room(32 + 2);
                std::memcpy(at, code.data(), 32);
                at[code.size()] = checks_[line];
                at[code.size() + 1] = '\n';
                out_.advance(code.size() + 2);
            } else {
                out_.write(code);
                out_.put(checks_[line]);
                out_.put('\n');
            }
        }
    }

    // The kernel has told which lines fail: only they go through the reporting, which works out
    // why.
    void check_whole_lines(const char* text, std::size_t count) {
        const std::uint64_t first_number = line_number_;
        std::size_t start = 0;
        for (std::size_t line = 0; line < count; start = ends_[line] + 1, ++line) {
            if (checks_[line] != '\0') {
                const std::string_view code = line_ending_at(text, start, ends_[line]);
                line_number_ = first_number + line + 1;
                report_failed_line(code, failure_of(code));
                drop_line();
            }
        }
        line_number_ = first_number + count;
        lines_checked_ += count;
    }

    void check_piece(std::string_view bytes, bool ends_line) {
        if (ends_line && !in_pieces_) {
            // A line that reached here whole (the kernel takes most); why it failed is worked out
            // only then.
            ++line_number_;
            ++lines_checked_;
            if (check_digit_is_valid(bytes.data(), bytes.size()) == 0) {
                report_failed_line(bytes, failure_of(bytes));
            }
            drop_line();
            return;
        }
        in_pieces_ = true;
        // A line is a code and then its check character, so the last byte seen is held back from
        // the computation until the next piece shows that it was not the last of the line.
        if (!bytes.empty()) {
            if (has_last_) {
                feed_code(std::string_view(&last_, 1));
            }
            feed_code(bytes.substr(0, bytes.size() - 1));
            last_ = bytes.back();
            has_last_ = true;
        }
        if (!ends_line) {
            show(bytes);
            return;
        }
        ++line_number_;
        ++lines_checked_;
        const char check = line_sum_.check();
        if (!has_last_ || check == '?' || check != last_) {
            report_failed_line(bytes, failure_in_pieces());
        }
        drop_line();
    }

    // Adds the next piece of a line that comes in pieces. The kernel reads past a piece's end:
    // a read's chunk has room for that, but a short piece may be a byte of the splitter's or of
    // this class's own, so it is copied into room of its own first.
    void add_piece(std::string_view bytes) {
        if (bytes.empty()) {
            return; // the end of a last line without LF, which has no bytes
        }
        if (bytes.size() > line_kernel_padding) {
            kernel_.add(line_sum_, bytes.data(), bytes.size());
            return;
        }
        char padded[2 * line_kernel_padding] = {};
        std::memcpy(padded, bytes.data(), bytes.size());
        kernel_.add(line_sum_, padded, bytes.size());
    }

    // Feeds bytes of a code that came in pieces, keeping where its first unsupported byte stood.
    void feed_code(std::string_view bytes) {
        const bool was_unsupported = line_sum_.unsupported;
        add_piece(bytes);
        if (!was_unsupported && line_sum_.unsupported) {
            const std::size_t at = checkdigit::first_unsupported(bytes);
            unsupported_.kind = Failure::Kind::unsupported;
            unsupported_.byte = static_cast<unsigned char>(bytes[at]);
            unsupported_.column = code_length_ + at + 1;
        }
        code_length_ += bytes.size();
    }

    // The failure of the line that came in pieces and has just ended.
    Failure failure_in_pieces() const {
        if (!has_last_ || unsupported_.kind == Failure::Kind::unsupported) {
            return unsupported_; // an empty line, or the code's own unsupported byte
        }
        Failure failure = failure_of(std::string_view(&last_, 1));
        if (failure.kind == Failure::Kind::unsupported) {
            failure.column = code_length_ + 1;
        } else {
            failure.kind = Failure::Kind::expected;
            failure.expected = line_sum_.check();
        }
        return failure;
    }

    void report_failed_line(std::string_view tail, const Failure& failure) {
        ++lines_failed_;
        show(tail);
        out_.write(name_);
        out_.put(':');
        out_.write(decimal(line_number_));
        out_.write(": ");
        out_.write(std::string_view(shown_).substr(0, shown_limit));
        if (shown_.size() > shown_limit) {
            out_.write("...");
        }
        out_.write(": ");
        switch (failure.kind) {
        case Failure::Kind::expected:
            out_.write("expected ");
            out_.put(failure.expected);
            break;
        case Failure::Kind::unsupported: {
            static constexpr char hex[] = "0123456789ABCDEF";
            out_.write("unsupported byte 0x");
            out_.put(hex[failure.byte >> 4U]);
            out_.put(hex[failure.byte & 0xFU]);
            out_.write(" at column ");
            out_.write(decimal(failure.column));
            break;
        }
        case Failure::Kind::empty:
            out_.write("empty line");
            break;
        }
        out_.put('\n');
    }

    // Keeps the start of a line that may have to be shown; one byte past the limit marks it cut.
    void show(std::string_view bytes) {
        shown_.append(bytes.substr(0, shown_limit + 1 - std::min(shown_.size(), shown_limit + 1)));
    }

    Mode mode_;
    Output& out_;
    const char* name_ = "-";
    std::uint64_t line_number_ = 0;
    std::uint64_t lines_checked_ = 0;
    std::uint64_t lines_failed_ = 0;
    // The line so far, when it comes in pieces: the kernel adds them, a long line at its speed.
    LineSum line_sum_;
    bool in_pieces_ = false; // in check mode, the line so far came in pieces
    char last_ = 0;
    bool has_last_ = false;
    std::uint64_t code_length_ = 0; // the bytes of a line in pieces fed so far
    Failure unsupported_;           // its first unsupported byte, once one has been fed
    std::string shown_;
    LineKernel kernel_;
    std::vector<std::uint32_t> ends_; // the kernel's answers for the lines of one read
    std::vector<char> checks_;
};

// Gives the lines of one read to the batch: whole lines to the kernel at once, and the line that
// began in the previous read or goes on in the next through the splitter, in pieces.
void feed_read(std::string_view chunk, LineSplitter& splitter, Batch& batch) {
    if (splitter.line_open()) {
        const std::size_t first_end = chunk.find('\n');
        const std::size_t taken =
            first_end == std::string_view::npos ? chunk.size() : first_end + 1;
        splitter.feed(chunk.substr(0, taken), batch);
        chunk.remove_prefix(taken);
    }
    chunk.remove_prefix(batch.whole_lines(chunk.data(), chunk.size()));
    splitter.feed(chunk, batch);
}

// Feeds one file's lines to the batch; false, with a message, if it cannot be read to its end.
bool read_file(const char* name, Batch& batch, Output& out, std::vector<char>& chunk) {
    const bool standard_input = std::strcmp(name, "-") == 0;
    const int fd = standard_input ? 0 : open_file(name);
    if (fd < 0) {
        (void)std::fprintf(stderr, "checkdigit-batch: %s: %s\n", name, std::strerror(errno));
        return false;
    }
    batch.start(name);
    LineSplitter splitter;
    long got = 0;
    while ((got = read_some(fd, chunk.data(), read_size)) != 0) {
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            batch.drop_line(); // a line cut short by the error gets no answer
            if (!standard_input) {
                close_file(fd);
            }
            (void)std::fprintf(stderr, "checkdigit-batch: %s: %s\n", name, std::strerror(error));
            return false;
        }
        feed_read(std::string_view(chunk.data(), static_cast<std::size_t>(got)), splitter, batch);
        // Output keeps pace with input, so lines typed at a terminal are answered as they come.
        if (!out.flush()) {
            break;
        }
    }
    splitter.finish(batch);
    if (!standard_input) {
        close_file(fd);
    }
    return true;
}

int write_error(const Output& out) {
    (void)std::fprintf(stderr, "checkdigit-batch: write error: %s\n", std::strerror(out.error()));
    return 1;
}

// What the command line asks for: a run over the files, or an answer without one.
struct Request {
    enum class Answer { run, help, version, wrong_use } answer = Answer::run;
    bool append = false;
    bool check = false;
    std::vector<const char*> files;
    std::string problem; // what is wrong, for Answer::wrong_use

    Mode mode() const {
        return check ? Mode::check : append ? Mode::append : Mode::check_character;
    }
};

// Takes one option, "a" or "append" and so on, as it stands after its dashes.
void take_option(std::string_view option, bool is_long, Request& request) {
    if (option == (is_long ? "append" : "a")) {
        request.append = true;
    } else if (option == (is_long ? "check" : "c")) {
        request.check = true;
    } else if (option == (is_long ? "help" : "h")) {
        request.answer = Request::Answer::help;
    } else if (option == (is_long ? "version" : "V")) {
        request.answer = Request::Answer::version;
    } else {
        request.answer = Request::Answer::wrong_use;
        request.problem =
            "unknown option '" + std::string(is_long ? "--" : "-").append(option) + "'";
    }
}

// Options may stand anywhere before "--"; the first that answers by itself ends the reading.
Request parse_arguments(int argc, char* argv[]) {
    Request request;
    bool options_ended = false;
    for (int i = 1; i < argc && request.answer == Request::Answer::run; ++i) {
        const std::string_view argument = argv[i];
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            request.files.push_back(argv[i]);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument[1] == '-') {
            take_option(argument.substr(2), true, request);
        } else {
            for (std::size_t letter = 1; letter < argument.size(); ++letter) {
                take_option(argument.substr(letter, 1), false, request);
            }
        }
    }
    if (request.answer == Request::Answer::run && request.append && request.check) {
        request.answer = Request::Answer::wrong_use;
        request.problem = "--append and --check do not go together";
    }
    if (request.files.empty()) {
        request.files.push_back("-");
    }
    return request;
}

// Writes the help or version text, or the usage on standard error; gives the exit status.
int answer_without_running(const Request& request) {
    if (request.answer == Request::Answer::wrong_use) {
        (void)std::fprintf(stderr, "checkdigit-batch: %s\n%s", request.problem.c_str(), usage);
        return 2;
    }
    Output out;
    out.write(request.answer == Request::Answer::help ? help_text
                                                      : "checkdigit-batch " CHECKDIGIT_VERSION
                                                        "\n");
    return out.flush() ? 0 : write_error(out);
}

} // namespace

int main(int argc, char* argv[]) {
    const Request request = parse_arguments(argc, argv);
    if (request.answer != Request::Answer::run) {
        return answer_without_running(request);
    }
    read_standard_input_as_bytes();
    Output out;
    Batch batch(request.mode(), out);
    std::vector<char> chunk(read_size + line_kernel_padding);
    bool all_read = true;
    for (const char* file : request.files) {
        all_read = read_file(file, batch, out, chunk) && all_read;
        if (out.error() != 0) {
            return write_error(out);
        }
    }
    if (!out.flush()) {
        return write_error(out);
    }
    if (batch.lines_failed() > 0) {
        (void)std::fprintf(
            stderr, "checkdigit-batch: %s of %s %s failed\n", decimal(batch.lines_failed()).c_str(),
            decimal(batch.lines_checked()).c_str(), batch.lines_checked() == 1 ? "line" : "lines");
    }
    return all_read && batch.lines_failed() == 0 ? 0 : 1;
}
