// checkdigit-batch: the check character of every line of the files it is given, written in one
// of three modes: compute (the default), append (-a) or verify (-c); see checkdigit-batch(1).
#include "check_mode.h"
#include "failure_report.h"
#include "line_checker.h"
#include "line_kernel.h"
#include "line_sink.h"
#include "output.h"
#include "platform_io.h"
#include "reader.h"
#include "sliced_file.h"
#include "table_run.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char usage[] = "usage: checkdigit-batch [-a | -c] [FILE]...\n"
                         "See checkdigit-batch --help for the options.\n";
constexpr char help_text[] =
    "usage: checkdigit-batch [-a | -c] [FILE]...\n"
    "   or: checkdigit-batch [-a | -c] --column=COLUMN [--delimiter=C] [--no-header] [FILE]...\n"
    "Writes the check character of each line of each FILE, one line each, reading standard\n"
    "input when there is no FILE or FILE is -; with --column, of each row's cell in that column\n"
    "of a CSV or TSV table.\n"
    "\n"
    "  -a, --append   write each code followed by its check character\n"
    "  -c, --check    verify codes that end in their check character: write\n"
    "                 NAME:LINE: CODE: REASON for each one that does not, where REASON is\n"
    "                 'expected C', 'unsupported byte 0xHH at column N' or 'empty line'\n"
    "      --threads=N\n"
    "                 answer a large regular file on N threads (by default as many as\n"
    "                 there are processors to run on, at most 8; 1 for one thread)\n"
    "  -h, --help     write this help and exit\n"
    "  -V, --version  write the version and the kernel path in use, and exit\n"
    "\n"
    "  --column=COLUMN  read each FILE as a table whose codes stand in COLUMN, the name in\n"
    "                   its first row or a number from 1; -a writes the table again with\n"
    "                   the cell added, -c writes NAME:ROW: CODE: REASON for each failing row\n"
    "  --delimiter=C    the byte that separates cells (each file's own when absent:\n"
    "                   ';', ',' or a tab)\n"
    "  --no-header      the first row holds a code too (COLUMN is then a number)\n"
    "\n"
    "Exit status: 0 on success; 1 if a file could not be read, a line or row failed its check,\n"
    "a table's quote was not closed or the output could not be written; 2 for a wrong option\n"
    "or a table without the column given.\n";

// What the command line asks for: a run over the files, or an answer without one.
struct Command {
    enum class Action { run, help, version, usage_error } action = Action::run;
    bool append = false;
    bool verify = false;
    unsigned threads = 0; // 0 for the default, asked of the system only for a file to share out
    TableOptions table;
    std::vector<Argument> files;
    std::string problem; // what is wrong, for Action::usage_error
};

// The threads that --threads=N asks for: N, from 1 on; 0 if N is no such number.
unsigned thread_count(std::string_view number) {
    constexpr unsigned most = 1024;
    unsigned count = 0;
    for (const char digit : number) {
        if (digit < '0' || digit > '9' || count > most) {
            return 0;
        }
        count = count * 10 + static_cast<unsigned>(digit - '0');
    }
    return count <= most ? count : 0;
}

// Takes one option, "a" or "append" and so on, as it stands after its dashes.
void take_option(std::string_view option, bool is_long, Command& command) {
    constexpr std::string_view threads = "threads=";
    if (is_long && option.substr(0, threads.size()) == threads) {
        command.threads = thread_count(option.substr(threads.size()));
        if (command.threads == 0) {
            command.action = Command::Action::usage_error;
            command.problem = "--threads takes a number of threads from 1 to 1024, not '" +
                              escaped(option.substr(threads.size())) + "'";
        }
    } else if (option == (is_long ? "append" : "a")) {
        command.append = true;
    } else if (option == (is_long ? "check" : "c")) {
        command.verify = true;
    } else if (option == (is_long ? "help" : "h")) {
        command.action = Command::Action::help;
    } else if (option == (is_long ? "version" : "V")) {
        command.action = Command::Action::version;
    } else if (is_long && option == "no-header") {
        command.table.no_header = true;
    } else {
        // The letter '-' is shown alone: "--" would read as the end of the options.
        const std::string_view dashes = is_long ? "--" : option == "-" ? "" : "-";
        command.action = Command::Action::usage_error;
        command.problem = "unknown option '" + escaped(std::string(dashes).append(option)) + "'";
    }
}

// Takes a long option as it stands after its dashes; one that takes a value takes it after "=",
// or else the next argument, `next` (null when there is none), and moves `at` past it.
void take_long_option(std::string_view option, const char* next, std::size_t& at,
                      Command& command) {
    const std::string_view name = option.substr(0, option.find('='));
    if (name != "threads" && !takes_table_value(name)) {
        take_option(option, true, command);
        return;
    }
    if (name.size() == option.size() && next == nullptr) {
        command.action = Command::Action::usage_error;
        command.problem = "--" + std::string(name) + " needs a value";
        return;
    }
    std::string setting(option);
    if (name.size() == option.size()) {
        setting.append("=").append(next);
        ++at;
    }
    if (name == "threads") {
        take_option(setting, true, command);
        return;
    }
    command.problem = take_table_option(setting, command.table);
    command.action = command.problem.empty() ? command.action : Command::Action::usage_error;
}

// Reads the arguments from left to right. Options may stand anywhere before "--", and letters
// joined in one argument read as the same letters apart: the first of -h, -V or an unknown
// option answers the command line by itself.
Command parse_command_line(const std::vector<Argument>& arguments) {
    Command command;
    bool options_ended = false;
    for (std::size_t i = 0; i < arguments.size() && command.action == Command::Action::run; ++i) {
        const std::string_view argument = arguments[i].text;
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            command.files.push_back(arguments[i]);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument[1] == '-') {
            take_long_option(argument.substr(2),
                             i + 1 < arguments.size() ? arguments[i + 1].text : nullptr, i,
                             command);
        } else {
            for (std::size_t letter = 1;
                 letter < argument.size() && command.action == Command::Action::run; ++letter) {
                take_option(argument.substr(letter, 1), false, command);
            }
        }
    }
    if (command.action == Command::Action::run && command.append && command.verify) {
        command.action = Command::Action::usage_error;
        command.problem = "--append and --check do not go together";
    }
    if (command.action == Command::Action::run) {
        command.problem = table_options_problem(command.table);
        command.action = command.problem.empty() ? command.action : Command::Action::usage_error;
    }
    if (command.files.empty()) {
        command.files.push_back(Argument{"-", nullptr});
    }
    return command;
}

int usage_error(const std::string& problem) {
    (void)std::fprintf(stderr, "checkdigit-batch: %s\n%s", problem.c_str(), usage);
    return 2;
}

int write_error(const Output& out) {
    (void)std::fprintf(stderr, "checkdigit-batch: write error: %s\n", std::strerror(out.error()));
    return 1;
}

// Writes the help or the version: the exit status.
int write_text(const char* text) {
    Output out(write_standard_output);
    out.write(text);
    return out.flush() ? 0 : write_error(out);
}

// A read error names the line that it cut short, which gets no answer.
void read_error(const char* name, std::uint64_t cut_line, int error) {
    const std::string shown = escaped(name);
    if (cut_line == 0) {
        (void)std::fprintf(stderr, "checkdigit-batch: %s: %s\n", shown.c_str(),
                           std::strerror(error));
    } else {
        (void)std::fprintf(stderr, "checkdigit-batch: %s:%s: line cut short by a read error: %s\n",
                           shown.c_str(), std::to_string(cut_line).c_str(), std::strerror(error));
    }
}

// Reads an open file through the reader to its end; false, with a message, if a read fails.
bool read_to_end(int fd, const char* name, Reader& reader, Output& out) {
    reader.start_file(name);
    for (;;) {
        const long got = read_some(fd, reader.buffer(), Reader::capacity);
        if (got > 0) {
            reader.take(static_cast<std::size_t>(got));
            // Output keeps pace with input, so lines typed at a terminal are answered as they
            // come; a failed write ends the run, which the caller reports.
            if (!out.flush()) {
                return true;
            }
        } else if (got == 0) {
            reader.end_file();
            return true;
        } else if (errno != EINTR) {
            const int error = errno;
            read_error(name, reader.cut_file(), error);
            return false;
        }
    }
}

// How a run answers its files: through the sink of its mode into the output, which may write to
// a regular file; and a large regular file on several threads, each with a sink of its own.
struct Run {
    LineSink& sink;
    const SinkMaker& make_sink;
    unsigned threads; // 0 for the default
    Output& out;
    std::optional<FilePlace> output_file;
};

// Reads an open file to its end, on the run's threads where it is a regular file of two slices
// or more, else through the reader; false, with a message, if a read fails.
bool read_open_file(int fd, const char* name, Reader& reader, const Run& run) {
#ifdef CHECKDIGIT_BATCH_THREADS
    const std::optional<FileExtent> extent =
        run.threads != 1 ? regular_file_extent(fd) : std::nullopt;
    unsigned threads = 1;
    if (extent && extent->size >= 2 * slice_size) {
        threads = run.threads != 0 ? run.threads : default_threads();
    }
    if (threads > 1) {
        const std::uint64_t offset = extent->offset;
        const SlicedFile file{name, extent->size,
                              [fd, offset](char* buffer, std::size_t bytes, std::uint64_t at) {
                                  return read_at(fd, buffer, bytes, offset + at);
                              }};
        const SlicedRead read = read_in_slices(file, threads, run.make_sink, run.sink, run.out);
        // Standard input is left at its end, as reading it through would leave it.
        skip_to_end(fd);
        if (read.error != 0) {
            read_error(name, read.cut_line, read.error);
            return false;
        }
        return true;
    }
#endif
    return read_to_end(fd, name, reader, run.out);
}

// Reads an open file to its end, unless that would read back the answers; false, with a message,
// if it is not read to its end.
bool read_unless_answers(int fd, const char* name, Reader& reader, const Run& run) {
    if (run.output_file && reads_back(fd, *run.output_file)) {
        (void)std::fprintf(stderr, "checkdigit-batch: %s: input file is output file\n",
                           escaped(name).c_str());
        return false;
    }
    return read_open_file(fd, name, reader, run);
}

// Reads one file, or standard input for "-"; false, with a message, if it is not read to its end.
bool read_file(const Argument& file, Reader& reader, const Run& run) {
    if (std::strcmp(file.text, "-") == 0) {
        enlarge_pipe(0);
        return read_unless_answers(0, file.text, reader, run);
    }
    const int fd = open_file(file.path);
    if (fd < 0) {
        read_error(file.text, 0, errno);
        return false;
    }
    const bool read = read_unless_answers(fd, file.text, reader, run);
    close_file(fd);
    return read;
}

// Reads the files in turn into the run's sink: the exit status, 1 if a file was not read to its
// end or the output could not be written.
int read_files(const std::vector<Argument>& files, const Run& run) {
    Output& out = run.out;
    Reader reader(run.sink);
    bool all_read = true;
    for (const Argument& file : files) {
        all_read = read_file(file, reader, run) && all_read;
        if (out.error() != 0) {
            return write_error(out);
        }
    }
    if (!out.flush()) {
        return write_error(out);
    }
    return all_read ? 0 : 1;
}

// After verifying: the count of the lines that failed, when any did, and the exit status.
int count_failures(const LineCounts& counts, int status) {
    if (counts.failed == 0) {
        return status;
    }
    (void)std::fprintf(stderr, "checkdigit-batch: %s of %s %s failed\n",
                       std::to_string(counts.failed).c_str(), std::to_string(counts.lines).c_str(),
                       counts.lines == 1 ? "line" : "lines");
    return 1;
}

// The kernel path that CHECKDIGIT_KERNEL names, or the fastest when it is unset or empty; null,
// with a message, when it names no path or one that this build or processor cannot run.
const KernelPathEntry* chosen_kernel_path() {
    const char* name = std::getenv("CHECKDIGIT_KERNEL");
    if (name == nullptr || *name == '\0') {
        return &fastest_path();
    }
    const KernelPathEntry* path = path_named(name);
    if (path == nullptr) {
        std::string names;
        for (const KernelPathEntry& known : kernel_paths) {
            names += names.empty() ? "" : ", ";
            names += known.name;
        }
        (void)std::fprintf(stderr,
                           "checkdigit-batch: CHECKDIGIT_KERNEL names no kernel path (%s)\n",
                           names.c_str());
        return nullptr;
    }
    if (!path_available(*path)) {
        (void)std::fprintf(
            stderr, "checkdigit-batch: CHECKDIGIT_KERNEL: %s cannot run the %s path\n",
            path->operations == nullptr ? "this build" : "this processor", path->name);
        return nullptr;
    }
    return path;
}

// Does what the arguments after the program's name ask: the exit status.
int run(const std::vector<Argument>& arguments) {
    const Command command = parse_command_line(arguments);
    switch (command.action) {
    case Command::Action::help:
        return write_text(help_text);
    case Command::Action::version: {
        // The path in use is named, so that a chosen one can be seen to be taken.
        const KernelPathEntry* const path = chosen_kernel_path();
        if (path == nullptr) {
            return 2;
        }
        const std::string text =
            "checkdigit-batch " CHECKDIGIT_VERSION "\nkernel: " + std::string(path->name) + "\n";
        return write_text(text.c_str());
    }
    case Command::Action::usage_error:
        return usage_error(command.problem);
    case Command::Action::run:
        break;
    }
    const KernelPathEntry* const path = chosen_kernel_path();
    if (path == nullptr) {
        return 2;
    }
    read_standard_input_as_bytes();
    const CheckMode mode = command.verify   ? CheckMode::verify
                           : command.append ? CheckMode::append
                                            : CheckMode::compute;
    const SinkMaker make_sink = [mode, path](Output& out) {
        return make_line_sink(mode, out, *path);
    };
    Output out(write_standard_output);
    if (command.table.on) {
        return run_tables(command.files, command.table, mode, *path, command.threads, out,
                          standard_output_file());
    }
    const std::unique_ptr<LineSink> sink = make_sink(out);
    const int status =
        read_files(command.files, {*sink, make_sink, command.threads, out, standard_output_file()});
    return !command.verify || out.error() != 0 ? status : count_failures(sink->counts(), status);
}

} // namespace

#ifdef _WIN32
// Windows would hand a narrow argument vector in the ANSI code page, whose best-fit mapping turns
// a name outside it into a look-alike (another file's name, or none): the files open by their
// UTF-16 names, and options and messages take their UTF-8 bytes, as on other systems.
int wmain(int argc, wchar_t* argv[]) {
    std::vector<std::string> texts;
    for (int i = 1; i < argc; ++i) {
        texts.push_back(utf8_of(argv[i]));
    }
    std::vector<Argument> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Argument{texts[static_cast<std::size_t>(i - 1)].c_str(), argv[i]});
    }
    return run(arguments);
}
#else
int main(int argc, char* argv[]) {
    std::vector<Argument> arguments;
    for (int i = 1; i < argc; ++i) {
        arguments.push_back(Argument{argv[i], argv[i]});
    }
    return run(arguments);
}
#endif
