#include "run_process.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <cstdint>

std::wstring utf16_of(const std::string& text) {
    std::wstring out;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80U   ? 1
                                   : lead < 0xC0U ? 0
                                   : lead < 0xE0U ? 2
                                   : lead < 0xF0U ? 3
                                                  : 4;
        std::uint32_t code = length == 1 ? lead : lead & (0x7FU >> length);
        bool whole = length > 0 && at + length <= text.size();
        for (std::size_t next = 1; whole && next < length; ++next) {
            const auto byte = static_cast<unsigned char>(text[at + next]);
            whole = (byte & 0xC0U) == 0x80U;
            code = (code << 6U) | (byte & 0x3FU);
        }
        if (!whole) {
            out += L'\xFFFD';
            ++at;
            continue;
        }
        at += length;
        if (code < 0x10000U) {
            out += static_cast<wchar_t>(code);
        } else {
            out += static_cast<wchar_t>(0xD800U + ((code - 0x10000U) >> 10U));
            out += static_cast<wchar_t>(0xDC00U + (code & 0x3FFU));
        }
    }
    return out;
}

namespace {

// Quotes one argument so that the C runtime's command-line splitting gives it back unchanged.
std::string quoted(const std::string& argument) {
    std::string out = "\"";
    // Backslashes are held back until the next character shows whether they need doubling: in a\"b
    // one stands before a quote, so 2 * 1 + 1 = 3 are written, which read back as one backslash
    // and a literal quote.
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
    // ReadFile fails once the last write handle is closed, so a failure is the normal way out.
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

// Setting the handle to null lets the final cleanup pass over one closed earlier, as out.read is
// for Stdout::failing.
void close_handle(HANDLE& handle) {
    if (handle != nullptr) {
        CloseHandle(handle);
        handle = nullptr;
    }
}

// The file `output` opened for the child's standard output, from its end on: appending, so that
// every write goes to the end, or written from where the end was; null if it cannot be opened.
HANDLE open_at_end(const std::string& output, Stdout target) {
    SECURITY_ATTRIBUTES inheritable{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE file = CreateFileW(
        utf16_of(output).c_str(), target == Stdout::appended ? FILE_APPEND_DATA : GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    if (!SetFilePointerEx(file, LARGE_INTEGER{}, nullptr, FILE_END)) {
        CloseHandle(file);
        return nullptr;
    }
    return file;
}

// Waits for the child to end; a child that writes more than largest_output_file bytes to
// `output_file` is ended before that. False if it was ended.
bool wait_for(HANDLE process, HANDLE output_file) {
    if (output_file == nullptr) {
        return WaitForSingleObject(process, INFINITE) == WAIT_OBJECT_0;
    }
    for (;;) {
        if (WaitForSingleObject(process, 20) == WAIT_OBJECT_0) {
            return true;
        }
        LARGE_INTEGER size{};
        if (GetFileSizeEx(output_file, &size) && size.QuadPart > largest_output_file) {
            TerminateProcess(process, 1);
            WaitForSingleObject(process, INFINITE);
            return false;
        }
    }
}

} // namespace

Outcome run_process(const char* program, const std::vector<std::string>& arguments, Stdout target,
                    const std::string& input, const std::string& output) {
    std::string command_line = quoted(program);
    for (const std::string& argument : arguments) {
        command_line += ' ' + quoted(argument);
    }
    std::wstring wide_command_line = utf16_of(command_line);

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
    HANDLE input_file =
        CreateFileW(utf16_of(input.empty() ? "NUL" : input).c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, &inheritable, OPEN_EXISTING, 0, nullptr);
    if (input_file == INVALID_HANDLE_VALUE) {
        input_file = nullptr;
    }
    // The pipe of standard output is read only when it is captured: with Stdout::failing nobody
    // reads it, so that every write fails, and the child inherits it whatever its target, so it
    // would not end while the child runs. A file or the null device is opened here instead.
    HANDLE output_file = nullptr;
    HANDLE child_output = out.write;
    if (target != Stdout::captured) {
        close_handle(out.read);
    }
    switch (target) {
    case Stdout::captured:
    case Stdout::failing:
        break;
    case Stdout::closed:
        child_output = nullptr;
        break;
    case Stdout::null:
        output_file = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  &inheritable, OPEN_EXISTING, 0, nullptr);
        output_file = output_file == INVALID_HANDLE_VALUE ? nullptr : output_file;
        child_output = output_file;
        break;
    case Stdout::appended:
    case Stdout::at_end:
        output_file = open_at_end(output, target);
        child_output = output_file;
        break;
    }
    const bool watched = target == Stdout::appended || target == Stdout::at_end;

    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input_file;
    startup.hStdOutput = child_output;
    startup.hStdError = err.write;
    PROCESS_INFORMATION process{};
    // Wine now and then fails to start a process with ERROR_INTERNAL_ERROR before the program
    // runs at all (in a few runs of the whole suite in a hundred under Wine 8), and starts it when
    // asked again: such a start is tried again, any other failure to start is not.
    BOOL started = FALSE;
    for (int attempt = 0; attempt < 3 && !started; ++attempt) {
        started = CreateProcessW(utf16_of(program).c_str(), wide_command_line.data(), nullptr,
                                 nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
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
        // While a file's size is watched, standard error waits until the child has ended: what
        // it writes there is far less than a pipe holds.
        if (!watched) {
            outcome.err = read_all(err.read);
        }
        const bool ended = wait_for(process.hProcess, watched ? output_file : nullptr);
        if (watched) {
            outcome.err = read_all(err.read);
        }
        DWORD exit_code = 0;
        if (ended && GetExitCodeProcess(process.hProcess, &exit_code)) {
            outcome.status = static_cast<int>(exit_code);
        }
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
    }
    close_handle(out.read);
    close_handle(err.read);
    close_handle(output_file);
    return outcome;
}
