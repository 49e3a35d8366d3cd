// checkdigit-batch: the check character of every line of the files it is given, written in one
// of three modes: compute (the default), append (-a) or verify (-c); see checkdigit-batch(1).
#include "append_sink.h"
#include "compute_sink.h"
#include "failure_report.h"
#include "line_kernel.h"
#include "line_sink.h"
#include "output.h"
#include "platform_io.h"
#include "reader.h"
#include "table_run.h"
#include "verify_sink.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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
    TableOptions table;
    std::vector<const char*> files;
    std::string problem; // what is wrong, for Action::usage_error
};

// Takes one option, "a" or "append" and so on, as it stands after its dashes.
void take_option(std::string_view option, bool is_long, Command& command) {
    if (option == (is_long ? "append" : "a")) {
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
void take_long_option(std::string_view option, const char* next, int& at, Command& command) {
    const std::string_view name = option.substr(0, option.find('='));
    if (!takes_table_value(name)) {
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
    command.problem = take_table_option(setting, command.table);
    command.action = command.problem.empty() ? command.action : Command::Action::usage_error;
}

// Reads the arguments from left to right. Options may stand anywhere before "--", and letters
// joined in one argument read as the same letters apart: the first of -h, -V or an unknown
// option answers the command line by itself.
Command parse_command_line(int argc, char* argv[]) {
    Command command;
    bool options_ended = false;
    for (int i = 1; i < argc && command.action == Command::Action::run; ++i) {
        const std::string_view argument = argv[i];
        if (options_ended || argument.size() < 2 || argument[0] != '-') {
            command.files.push_back(argv[i]);
        } else if (argument == "--") {
            options_ended = true;
        } else if (argument[1] == '-') {
            take_long_option(argument.substr(2), i + 1 < argc ? argv[i + 1] : nullptr, i, command);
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
        command.files.push_back("-");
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

// Reads one file, or standard input for "-"; false, with a message, if it cannot be read to its
// end.
bool read_file(const char* name, Reader& reader, Output& out) {
    if (std::strcmp(name, "-") == 0) {
        return read_to_end(0, name, reader, out);
    }
    const int fd = open_file(name);
    if (fd < 0) {
        read_error(name, 0, errno);
        return false;
    }
    const bool read = read_to_end(fd, name, reader, out);
    close_file(fd);
    return read;
}

// Reads the files in turn into the sink: the exit status, 1 if a file could not be read or the
// output could not be written.
int read_files(const std::vector<const char*>& files, LineSink& sink, Output& out) {
    Reader reader(sink);
    bool all_read = true;
    for (const char* file : files) {
        all_read = read_file(file, reader, out) && all_read;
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
int count_failures(const VerifySink& verify, int status) {
    if (verify.lines_failed() == 0) {
        return status;
    }
    (void)std::fprintf(stderr, "checkdigit-batch: %s of %s %s failed\n",
                       std::to_string(verify.lines_failed()).c_str(),
                       std::to_string(verify.lines_verified()).c_str(),
                       verify.lines_verified() == 1 ? "line" : "lines");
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

} // namespace

int main(int argc, char* argv[]) {
    const Command command = parse_command_line(argc, argv);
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
    Output out(write_standard_output);
    if (command.table.on) {
        return run_tables(command.files, command.table,
                          command.verify   ? TableMode::verify
                          : command.append ? TableMode::append
                                           : TableMode::compute,
                          *path, out);
    }
    if (command.verify) {
        VerifySink verify(out, *path);
        const int status = read_files(command.files, verify, out);
        return out.error() != 0 ? status : count_failures(verify, status);
    }
    if (command.append) {
        AppendSink append(out, *path);
        return read_files(command.files, append, out);
    }
    ComputeSink compute(out, *path);
    return read_files(command.files, compute, out);
}
