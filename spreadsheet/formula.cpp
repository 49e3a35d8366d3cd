// Prints the spreadsheet formula that gives the check character of a code in a cell, one line
// for each cell named on the command line:
//
//     spreadsheet_formula [--german | --opendocument] CELL...
//
// The plain form has the English function names and ',' between arguments, as Excel and Calc in
// English take it and as an .xlsx file stores it; --german has German Excel's names and ';';
// --opendocument is the form an .ods file stores, with ';' and references in brackets.
//
// The formula looks each character up in a string of the characters a code may hold, and takes
// what it adds to the sum from a string of two digits per character, one for each weight. Both
// strings are made here from the library's computation, so the formula cannot drift from it.
#include <check_digit.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string_view>

namespace {

// What the character adds at each weight, told by the library: a code of the one character has
// it at weight 2, and a code of the character twice has it at weight 2 and at weight 1.
struct lookup_strings {
    char characters[128]{};    // every ASCII character that a code may hold, in byte order
    char contributions[256]{}; // for the n-th of them, at 2n-1 what it adds at weight 2, at 2n at
                               // weight 1
};

constexpr lookup_strings make_lookup_strings() {
    lookup_strings strings{};
    std::size_t count = 0;
    for (int byte = 1; byte < 128; ++byte) {
        const char twice[2] = {static_cast<char>(byte), static_cast<char>(byte)};
        const char at_weight_2 = checkdigit::compute_check_digit(std::string_view(twice, 1));
        if (at_weight_2 == '?') {
            continue;
        }
        const char both = checkdigit::compute_check_digit(std::string_view(twice, 2));
        strings.characters[count] = twice[0];
        strings.contributions[2 * count] = at_weight_2;
        strings.contributions[2 * count + 1] =
            static_cast<char>('0' + (both - at_weight_2 + 10) % 10);
        ++count;
    }
    return strings;
}

constexpr lookup_strings lookup = make_lookup_strings();

// A code's characters are looked up one by one, so a character of several bytes must be one that
// no code may hold: every byte above 0x7F must be, and so must the zero byte, which no cell holds.
constexpr bool only_ascii_characters() {
    for (int byte = 128; byte < 256; ++byte) {
        const char text[1] = {static_cast<char>(byte)};
        if (checkdigit::compute_check_digit(std::string_view(text, 1)) != '?') {
            return false;
        }
    }
    const char zero[1] = {'\0'};
    return checkdigit::compute_check_digit(std::string_view(zero, 1)) == '?';
}
static_assert(only_ascii_characters(), "the lookup covers ASCII characters only");

// The spreadsheet's own pieces, in one of the three forms.
struct dialect {
    const char* separator;
    const char* if_;
    const char* iferror;
    const char* mod;
    const char* sumproduct;
    const char* mid;
    const char* find;
    const char* row;
    const char* len;
    bool bracketed_references; // [.A2] and [.$A:.$A] rather than A2 and $A:$A
};

constexpr dialect english{",",   "IF",   "IFERROR", "MOD", "SUMPRODUCT",
                          "MID", "FIND", "ROW",     "LEN", false};
constexpr dialect german{";",    "WENN",   "WENNFEHLER", "REST",         "SUMMENPRODUKT",
                         "TEIL", "FINDEN", "ZEILE",      "L\xC3\x84NGE", false};
constexpr dialect opendocument{";",   "IF",   "IFERROR", "MOD", "SUMPRODUCT",
                               "MID", "FIND", "ROW",     "LEN", true};

// A cell such as A2, $A2 or AB$10: its column's letters, or an empty view if it is no cell.
std::string_view column_of(std::string_view cell) {
    std::size_t i = 0;
    if (!cell.empty() && cell[0] == '$') {
        ++i;
    }
    const std::size_t letters = i;
    while (i < cell.size() && std::isupper(static_cast<unsigned char>(cell[i])) != 0) {
        ++i;
    }
    const std::string_view column = cell.substr(letters, i - letters);
    if (i < cell.size() && cell[i] == '$') {
        ++i;
    }
    if (column.empty() || column.size() > 3 || i == cell.size() || cell.size() - i > 7 ||
        cell[i] == '0') {
        return {};
    }
    for (; i < cell.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(cell[i])) == 0) {
            return {};
        }
    }
    return column;
}

void print_code(const dialect& d, std::string_view cell) {
    const int length = static_cast<int>(cell.size());
    std::printf(d.bracketed_references ? "[.%.*s]" : "%.*s", length, cell.data());
}

// The positions 1 to LEN of the code, as an array: the row numbers from row 1 down, taken in the
// code's own column so that the formula is never its own precedent, and without the volatile
// INDIRECT.
void print_positions(const dialect& d, std::string_view cell) {
    const std::string_view column = column_of(cell);
    const int length = static_cast<int>(column.size());
    const char* const c = column.data();
    std::printf(d.bracketed_references ? "%s([.$%.*s$1]:INDEX([.$%.*s:.$%.*s]%s%s("
                                       : "%s($%.*s$1:INDEX($%.*s:$%.*s%s%s(",
                d.row, length, c, length, c, length, c, d.separator, d.len);
    print_code(d, cell);
    std::printf(")))");
}

void print_formula(const dialect& d, std::string_view cell) {
    const char* const s = d.separator;
    // An empty cell shows nothing, so that the rows still to be filled stay blank. (The tools give
    // the empty code's 0, but a cell cannot tell the empty text from no text.)
    std::printf("=%s(", d.if_);
    print_code(d, cell);
    std::printf("=\"\"%s\"\"%s", s, s);
    // The last digit of the sum of what each character adds at the weight of its position: the
    // digit at 2n-1 of the contributions for the n-th character where the position is odd (weight
    // 2), at 2n where it is even. FIND fails on a character that no code may hold, and so does the
    // sum, which IFERROR turns into "?".
    std::printf("%s(%s(%s(--%s(\"%s\"%s2*%s(%s(", d.iferror, d.mod, d.sumproduct, d.mid,
                lookup.contributions, s, d.find, d.mid);
    print_code(d, cell);
    std::printf("%s", s);
    print_positions(d, cell);
    std::printf("%s1)%s\"%s\")-%s(", s, s, lookup.characters, d.mod);
    print_positions(d, cell);
    std::printf("%s2)%s1))%s10)&\"\"%s\"?\"))\n", s, s, s, s);
}

} // namespace

int main(int argc, char** argv) {
    const dialect* form = &english;
    int first = 1;
    if (argc > 1 && std::strcmp(argv[1], "--german") == 0) {
        form = &german;
        first = 2;
    } else if (argc > 1 && std::strcmp(argv[1], "--opendocument") == 0) {
        form = &opendocument;
        first = 2;
    }
    if (first == argc) {
        std::fprintf(stderr, "usage: spreadsheet_formula [--german | --opendocument] CELL...\n");
        return 2;
    }
    for (int i = first; i < argc; ++i) {
        if (column_of(argv[i]).empty()) {
            std::fprintf(stderr, "spreadsheet_formula: '%s' is no cell such as A2\n", argv[i]);
            return 2;
        }
    }
    for (int i = first; i < argc; ++i) {
        print_formula(*form, argv[i]);
    }
    return 0;
}
