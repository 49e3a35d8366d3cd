// checkdigit-batch: the check character of every line of the files it is given.
#include "check_digit.h"
#include "line_splitter.h"

#include <algorithm>
#include <cerrno>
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
constexpr char help[] =
    "usage: checkdigit-batch [-a | -c] [FILE]...\n"
    "Writes the check character of each line of each FILE, one line each, reading standard\n"
    "input when there is no FILE or FILE is -.\n"
    "\n"
    "  -a, --append   write each code followed by its check character\n"
    "  -c, --check    read codes that end in their check character, and write NAME:LINE: CODE\n"
    "                 for each one that does not\n"
    "      --help     write this help and exit\n"
    "      --version  write the version and exit\n"
    "\n"
    "Exit status: 0 on success; 1 if a file could not be read, a line failed its check or the\n"
    "output could not be written; 2 for a wrong option.\n";

enum class Mode { check_character, append, check };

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
    Batch(Mode mode, Output& out) : mode_(mode), out_(out) {
        drop_line();
    }

    // The lines that follow are those of the named file, numbered from 1.
    void start(const char* name) {
        name_ = name;
        line_number_ = 0;
    }

    void operator()(std::string_view bytes, bool ends_line) {
        // Most lines come whole, within one read: one call of the library, and two bytes out.
        if (mode_ == Mode::check_character && ends_line && !in_pieces_) {
            // A piece is never longer than a read, so its length fits.
            out_.put(compute_check_digit(bytes.data(), static_cast<std::int32_t>(bytes.size())));
            out_.put('\n');
        } else {
            other_piece(bytes, ends_line);
        }
    }

    // Forgets the line read so far, when its file ends without it being whole.
    void drop_line() {
        check_digit_init(&computation_);
        in_pieces_ = false;
        has_last_ = false;
        shown_.clear();
    }

    bool any_line_failed() const {
        return any_line_failed_;
    }

  private:
    void other_piece(std::string_view bytes, bool ends_line) {
        if (mode_ == Mode::check) {
            check_piece(bytes, ends_line);
            return;
        }
        if (mode_ == Mode::append) {
            out_.write(bytes);
        }
        if (ends_line && !in_pieces_) {
            out_.put(compute_check_digit(bytes.data(), static_cast<std::int32_t>(bytes.size())));
            out_.put('\n');
            return;
        }
        check_digit_feed(&computation_, bytes.data(), bytes.size());
        in_pieces_ = true;
        if (ends_line) {
            out_.put(check_digit_finish(&computation_));
            out_.put('\n');
            drop_line();
        }
    }

    // A line is a code and then its check character, so the last byte seen is held back from
    // the computation until the next piece shows that it was not the last of the line.
    void check_piece(std::string_view bytes, bool ends_line) {
        if (!bytes.empty()) {
            if (has_last_) {
                check_digit_feed(&computation_, &last_, 1);
            }
            check_digit_feed(&computation_, bytes.data(), bytes.size() - 1);
            last_ = bytes.back();
            has_last_ = true;
        }
        if (!ends_line) {
            show(bytes);
            return;
        }
        ++line_number_;
        const char check = check_digit_finish(&computation_);
        if (!has_last_ || check == '?' || check != last_) {
            report_failed_line(bytes);
        }
        drop_line();
    }

    void report_failed_line(std::string_view tail) {
        any_line_failed_ = true;
        show(tail);
        out_.write(name_);
        out_.put(':');
        char number[24];
        const int length = std::snprintf(number, sizeof number, "%llu",
                                         static_cast<unsigned long long>(line_number_));
        out_.write(std::string_view(number, static_cast<std::size_t>(length)));
        out_.write(": ");
        out_.write(std::string_view(shown_).substr(0, shown_limit));
        if (shown_.size() > shown_limit) {
            out_.write("...");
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
    bool any_line_failed_ = false;
    check_digit_state computation_{};
    bool in_pieces_ = false; // the line so far came in pieces, fed into computation_
    char last_ = 0;
    bool has_last_ = false;
    std::string shown_;
};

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
    while ((got = read_some(fd, chunk.data(), chunk.size())) != 0) {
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
        splitter.feed(std::string_view(chunk.data(), static_cast<std::size_t>(got)), batch);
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

int wrong_use(const std::string& problem) {
    (void)std::fprintf(stderr, "checkdigit-batch: %s\n%s", problem.c_str(), usage);
    return 2;
}

int write_text(const char* text) {
    Output out;
    out.write(text);
    return out.flush() ? 0 : write_error(out);
}

} // namespace

int main(int argc, char* argv[]) {
    bool append = false;
    bool check = false;
    bool options_ended = false;
    std::vector<const char*> files;
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            files.push_back(argv[i]);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument == "--append") {
            append = true;
        } else if (argument == "--check") {
            check = true;
        } else if (argument == "--help") {
            return write_text(help);
        } else if (argument == "--version") {
            return write_text("checkdigit-batch " CHECKDIGIT_VERSION "\n");
        } else if (argument[1] == '-') {
            return wrong_use("unknown option '" + std::string(argument) + "'");
        } else {
            for (const char letter : argument.substr(1)) {
                if (letter == 'a') {
                    append = true;
                } else if (letter == 'c') {
                    check = true;
                } else {
                    return wrong_use(std::string("unknown option '-") + letter + "'");
                }
            }
        }
    }
    if (append && check) {
        return wrong_use("--append and --check do not go together");
    }
    if (files.empty()) {
        files.push_back("-");
    }

    read_standard_input_as_bytes();
    Output out;
    Batch batch(check ? Mode::check : append ? Mode::append : Mode::check_character, out);
    std::vector<char> chunk(read_size);
    bool all_read = true;
    for (const char* file : files) {
        all_read = read_file(file, batch, out, chunk) && all_read;
        if (out.error() != 0) {
            return write_error(out);
        }
    }
    if (!out.flush()) {
        return write_error(out);
    }
    return all_read && !batch.any_line_failed() ? 0 : 1;
}
