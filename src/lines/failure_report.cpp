#include "failure_report.h"

#include "check_digit.h"

#include <charconv>

namespace {

constexpr char hex_digits[] = "0123456789ABCDEF";

void write_decimal(Output& out, std::uint64_t number) {
    char digits[24];
    const char* const end = std::to_chars(digits, digits + sizeof digits, number).ptr;
    out.write(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

void write_hex_byte(Output& out, unsigned char byte) {
    out.put(hex_digits[byte >> 4U]);
    out.put(hex_digits[byte & 0xFU]);
}

} // namespace

// A backslash, a tab, a CR, an LF and every byte outside 0x20 to 0x7E are escaped as in C (\\,
// \t, \r, \n and \xHH).
void write_escaped(Output& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte == '\\') {
            out.write("\\\\");
        } else if (byte == '\t') {
            out.write("\\t");
        } else if (byte == '\r') {
            out.write("\\r");
        } else if (byte == '\n') {
            out.write("\\n");
        } else if (byte < 0x20U || byte > 0x7EU) {
            out.write("\\x");
            write_hex_byte(out, byte);
        } else {
            out.put(c);
        }
    }
}

std::string escaped(std::string_view bytes) {
    std::string text;
    Output out([&text](const char* written, std::size_t size) {
        text.append(written, size);
        return static_cast<long>(size);
    });
    write_escaped(out, bytes);
    out.flush();
    return text;
}

void write_reason(Output& out, const Failure& failure) {
    switch (failure.kind) {
    case Failure::Kind::expected:
        out.write("expected ");
        out.put(failure.expected);
        break;
    case Failure::Kind::unsupported:
        out.write("unsupported byte 0x");
        write_hex_byte(out, failure.unsupported.byte);
        out.write(" at column ");
        write_decimal(out, failure.unsupported.column);
        break;
    case Failure::Kind::empty:
        out.write("empty line");
        break;
    }
}

void report_failure(Output& out, const char* file, std::uint64_t line, std::string_view shown,
                    const Failure& failure) {
    write_escaped(out, file);
    out.put(':');
    write_decimal(out, line);
    out.write(": ");
    write_escaped(out, shown.substr(0, shown_limit));
    if (shown.size() > shown_limit) {
        out.write("...");
    }
    out.write(": ");
    write_reason(out, failure);
    out.put('\n');
}

// An empty line has no code, and no check character before its last byte.
Failure failure_of_line(std::string_view line) {
    const char check =
        line.empty() ? '?' : checkdigit::compute_check_digit(line.substr(0, line.size() - 1));
    return failure_of(line.size(), first_unsupported_in(line), check);
}

void report_failing_line(Output& out, const char* file, std::uint64_t number,
                         std::string_view line) {
    report_failure(out, file, number, line.substr(0, shown_limit + 1), failure_of_line(line));
}

namespace {

void write_little_endian(Output& out, std::uint64_t number) {
    for (unsigned shift = 0; shift < 64; shift += 8) {
        out.put(static_cast<char>((number >> shift) & 0xFFU));
    }
}

} // namespace

void write_failure_record(Output& out, std::uint64_t number, const Failure& failure) {
    write_little_endian(out, number);
    out.put(static_cast<char>(failure.kind));
    switch (failure.kind) {
    case Failure::Kind::expected:
        out.put(failure.expected);
        break;
    case Failure::Kind::unsupported:
        out.put(static_cast<char>(failure.unsupported.byte));
        break;
    case Failure::Kind::empty:
        out.put('\0');
        break;
    }
    write_little_endian(out, failure.unsupported.column);
}
