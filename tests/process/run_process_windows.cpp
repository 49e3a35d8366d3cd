#include "run_process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

namespace {

// Quotes one argument so that the C runtime's command-line splitting gives it back unchanged.
std::string quoted(const std::string& argument) {
    std::string out = "\"";
    std::size_t backslashes = 0;
    for (const char c : argument) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        out.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        out += c;
    }
    out.append(2 * backslashes, '\\');
    return out + "\"";
}

std::string read_all(HANDLE handle) {
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(handle, buffer, sizeof buffer, &got, nullptr) && got > 0) {
        text.append(buffer, got);
    }
    return text;
}

struct Pipe {
    HANDLE read = nullptr;
    HANDLE write = nullptr;
};

// A pipe whose write end the child inherits and whose read end stays here.
bool make_pipe(Pipe& pipe) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    return CreatePipe(&pipe.read, &pipe.write, &inheritable, 0) &&
           SetHandleInformation(pipe.read, HANDLE_FLAG_INHERIT, 0);
}

void close_handle(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

} // namespace

Outcome run_process(const char* program, const std::vector<std::string>& arguments, Stdout target,
                    const std::string& input) {
    std::string command_line = quoted(program);
    for (const std::string& argument : arguments) {
        command_line += ' ' + quoted(argument);
    }

    Outcome outcome;
    Pipe out;
    Pipe err;
    if (!make_pipe(out) || !make_pipe(err)) {
        for (HANDLE* handle : {&out.read, &out.write, &err.read, &err.write}) {
            close_handle(*handle);
        }
        return outcome;
    }
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE input_file = CreateFileA(input.empty() ? "NUL" : input.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ, &inheritable, OPEN_EXISTING, 0, nullptr);
    if (input_file == INVALID_HANDLE_VALUE) {
        input_file = nullptr;
    }
    if (target == Stdout::failing) {
        close_handle(out.read); // nobody reads, so every write fails
    }

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_file;
    startup.hStdOutput = target == Stdout::closed ? nullptr : out.write;
    startup.hStdError = err.write;
    PROCESS_INFORMATION process{};
    // Wine now and then fails to start a process with ERROR_INTERNAL_ERROR before the program
    // runs at all (in a few runs of the whole suite in a hundred under Wine 8), and starts it when
    // asked again: such a start is tried again, any other failure to start is not.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = CreateProcessA(program, command_line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                                 nullptr, &startup, &process);
        if (!started && GetLastError() != ERROR_INTERNAL_ERROR) {
            break;
        }
    }
    close_handle(out.write);
    close_handle(err.write);
    close_handle(input_file);

    if (started) {
        if (out.read != nullptr) {
            outcome.out = read_all(out.read);
        }
        outcome.err = read_all(err.read);
        DWORD exit_code = 0;
        if (WaitForSingleObject(process.hProcess, INFINITE) == WAIT_OBJECT_0 &&
            GetExitCodeProcess(process.hProcess, &exit_code)) {
            outcome.status = static_cast<int>(exit_code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    close_handle(out.read);
    close_handle(err.read);
    return outcome;
}
