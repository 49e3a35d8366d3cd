#include "table.h"

#include "check_digit.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <tuple>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace table {

namespace {

constexpr std::size_t npos = std::string_view::npos;
constexpr std::array<char, 3> detected_separators{',', ';', '\t'};

bool ends_cell(char byte, char separator) {
    return byte == separator || byte == '\n' || byte == '\r';
}

// Where a quote closes a quoted cell whose text starts at `from`: the first quote that is not
// doubled, when it stands before the separator, a line end or the end of the file; npos when it
// does not, or when there is no such quote.
struct Closing {
    std::size_t at;
    bool needs_more;
};

Closing closing_quote(std::string_view text, std::size_t from, Reading reading) {
    std::size_t quote = text.find('"', from);
    while (quote != npos && quote + 1 < text.size() && text[quote + 1] == '"') {
        quote = text.find('"', quote + 2);
    }
    if (quote == npos || quote + 1 == text.size()) {
        return {quote, !reading.at_end};
    }
    return {ends_cell(text[quote + 1], reading.separator) ? quote : npos, false};
}

// The bytes of a word that are zero, as the high bit of each: exact, without the carries of the
// shorter test that mark bytes after a zero one.
std::uint64_t zero_bytes(std::uint64_t word) {
    constexpr std::uint64_t lows = 0x7F7F7F7F7F7F7F7FU;
    return ~(((word & lows) + lows) | word | lows);
}

// The place in a word of its first byte in memory that a mask of zero_bytes marks.
std::size_t first_marked(std::uint64_t marks) {
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
    return static_cast<std::size_t>(__builtin_clzll(marks)) / 8;
#elif defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_ctzll(marks)) / 8;
#else
    std::size_t place = 0; // little-endian, as MSVC's targets are
    for (; (marks & 0x80U) == 0; marks >>= 8U) {
        ++place;
    }
    return place;
#endif
}

// Where the cell that stands from `from` ends: at the next separator or line end, or at the end
// of the file; npos while it may go on in bytes to come. Eight bytes are looked at a time, and
// the first of the three bytes found without a loop, most cells being short.
std::size_t cell_end(std::string_view text, std::size_t from, Reading reading) {
    const char separator = reading.separator;
    constexpr std::uint64_t ones = 0x0101010101010101U;
    const std::uint64_t separators = ones * static_cast<unsigned char>(separator);
    std::size_t at = from;
#ifdef __SSE2__
    // Sixteen bytes at a time where the processor has them for every build.
    const __m128i separator_bytes = _mm_set1_epi8(separator);
    for (; at + sizeof(__m128i) <= text.size(); at += sizeof(__m128i)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + at));
        const int marks =
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, separator_bytes),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        if (marks != 0) {
            return at + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(marks)));
        }
    }
#endif
    for (; at + sizeof(std::uint64_t) <= text.size(); at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, text.data() + at, sizeof word);
        const std::uint64_t marks = zero_bytes(word ^ separators) |
                                    zero_bytes(word ^ (ones * '\n')) |
                                    zero_bytes(word ^ (ones * '\r'));
        if (marks != 0) {
            return at + first_marked(marks);
        }
    }
    for (; at < text.size(); ++at) {
        if (ends_cell(text[at], separator)) {
            return at;
        }
    }
    return reading.at_end ? text.size() : npos;
}

// The bits of the 64 bytes from `block` that end a cell (a separator, a CR or an LF), the first
// byte's the lowest; only bytes before `end` are looked at.
constexpr std::size_t block_size = 64;

std::uint64_t cell_end_bits(const char* block, const char* end, char separator) {
    std::uint64_t bits = 0;
    if (end - block < static_cast<std::ptrdiff_t>(block_size)) {
        for (std::size_t at = 0; block + at < end; ++at) {
            bits |= std::uint64_t{ends_cell(block[at], separator) ? 1U : 0U} << at;
        }
        return bits;
    }
#ifdef __SSE2__
    const __m128i separator_bytes = _mm_set1_epi8(separator);
    for (std::size_t at = 0; at < block_size; at += sizeof(__m128i)) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + at));
        const int marks =
            _mm_movemask_epi8(_mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, separator_bytes),
                                                        _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n'))),
                                           _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        bits |= std::uint64_t{static_cast<unsigned>(marks)} << at;
    }
#elif defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    constexpr std::uint64_t ones = 0x0101010101010101U;
    const std::uint64_t separators = ones * static_cast<unsigned char>(separator);
    for (std::size_t at = 0; at < block_size; at += sizeof(std::uint64_t)) {
        std::uint64_t word = 0;
        std::memcpy(&word, block + at, sizeof word);
        const std::uint64_t marks = zero_bytes(word ^ separators) |
                                    zero_bytes(word ^ (ones * '\n')) |
                                    zero_bytes(word ^ (ones * '\r'));
        // The high bit of each byte gathered into the top byte, the first byte's lowest.
        bits |= ((marks >> 7U) * 0x0102040810204080U >> 56U) << at;
    }
#else
    for (std::size_t at = 0; at < block_size; ++at) {
        bits |= std::uint64_t{ends_cell(block[at], separator) ? 1U : 0U} << at;
    }
#endif
    return bits;
}

std::size_t lowest_bit(std::uint64_t bits) {
#if defined(__GNUC__)
    return static_cast<std::size_t>(__builtin_ctzll(bits));
#else
    std::size_t at = 0;
    for (; (bits >> at & 1U) == 0; ++at) {
    }
    return at;
#endif
}

bool is_digit(char byte) {
    return byte >= '0' && byte <= '9';
}

bool holds_digit(std::string_view text) {
    return std::any_of(text.begin(), text.end(), is_digit);
}

bool is_code_like(std::string_view text) {
    return holds_digit(text) && checkdigit::first_unsupported(text) == text.size();
}

// Digits, one decimal comma or point, digits; with a sign before them or not.
bool is_decimal_number(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    const std::size_t mark = text.find_first_of(",.");
    if (mark == npos || mark == 0 || mark + 1 == text.size()) {
        return false;
    }
    const auto digits = [](std::string_view part) {
        return std::all_of(part.begin(), part.end(), is_digit);
    };
    return digits(text.substr(0, mark)) && digits(text.substr(mark + 1));
}

// A name as it is compared: ASCII letters in lower case, without ASCII white space, no-break
// spaces (in UTF-8 and in Windows-1252), dots, hyphens and underscores.
std::string normalized(std::string_view name) {
    std::string key;
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char byte = name[at];
        if (byte == '\xC2' && at + 1 < name.size() && name[at + 1] == '\xA0') {
            ++at;
        } else if (std::string_view(" \t\n\v\f\r\xA0._-").find(byte) == npos) {
            key += byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
        }
    }
    return key;
}

// Names of columns that number the rows, in English and German: their numbers are no codes.
constexpr std::array<std::string_view, 10> row_number_names{
    "id", "#", "nr", "no", "pos", "position", "lfdnr", "row", "zeile", "index"};

// Names of columns of codes, in English and German, and the endings that make one: an article
// number, a product code, a Teilenummer.
constexpr std::array<std::string_view, 19> code_names{
    "code",      "codes",     "kode",      "sku",      "ean",      "gtin", "artnr",
    "artikelnr", "matnr",     "bestellnr", "item",     "itemno",   "part", "partno",
    "article",   "articleno", "artikel",   "referenz", "reference"};
constexpr std::array<std::string_view, 4> code_endings{"code", "codes", "nummer", "number"};

template <std::size_t size>
bool among(const std::array<std::string_view, size>& names, std::string_view key) {
    return std::find(names.begin(), names.end(), key) != names.end();
}

bool ends_with(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

// How much cells look like codes: how many hold a digit and only what a code may hold, and how
// many hold only what a code may hold.
using Likeness = std::pair<std::size_t, std::size_t>;

Likeness likeness(const Rows& rows, std::size_t column) {
    Likeness score{0, 0};
    for (const std::vector<std::string>& row : rows) {
        const std::string_view cell =
            column < row.size() ? std::string_view(row[column]) : std::string_view();
        if (checkdigit::first_unsupported(cell) == cell.size()) {
            ++score.second;
            score.first += holds_digit(cell) ? 1U : 0U;
        }
    }
    return score;
}

} // namespace

bool is_separator(char byte) {
    return byte != '"' && byte != '\r' && byte != '\n';
}

namespace {

// Reads the cell of `text` that starts at `at` into `cell`: where it ends (at a separator, a line
// end or the end of `text`), or npos when bytes to come could change it. The cell is stored a
// member at a time: one made whole and then copied had its flags stored a byte at a time and read
// back a word at a time, which stalled every cell on the store.
std::size_t read_cell(std::string_view text, std::size_t at, Reading reading, Cell& cell) {
    cell.quoted = false;
    cell.unclosed = false;
    if (at < text.size() && text[at] == '"') {
        const Closing closing = closing_quote(text, at + 1, reading);
        if (closing.needs_more) {
            return npos;
        }
        if (closing.at != npos) {
            cell.text = text.substr(at + 1, closing.at - at - 1);
            cell.quoted = true;
            return closing.at + 1;
        }
        cell.unclosed = reading.separator != '\t';
    }
    const std::size_t end = cell_end(text, at, reading);
    if (end != npos) {
        cell.text = text.substr(at, end - at);
    }
    return end;
}

} // namespace

std::size_t read_row(std::string_view text, std::size_t from, Reading reading, Row& row) {
    row.cells.clear();
    std::size_t at = from;
    for (;;) {
        at = read_cell(text, at, reading, row.cells.emplace_back());
        if (at == npos || (at == text.size() && !reading.at_end)) {
            return more_bytes_needed;
        }
        if (at == text.size() || text[at] != reading.separator) {
            break;
        }
        ++at;
    }
    row.bytes = text.substr(from, at - from);
    std::size_t line_end = 0;
    if (at < text.size()) {
        if (text[at] == '\r' && at + 1 == text.size() && !reading.at_end) {
            return more_bytes_needed;
        }
        line_end = text[at] == '\r' && at + 1 < text.size() && text[at + 1] == '\n' ? 2 : 1;
    }
    row.line_end = text.substr(at, line_end);
    return at + line_end;
}

namespace {

// The places of the bytes that end cells in a text, one after the other, found from the bits of
// a block at a time.
class CellEnds {
  public:
    CellEnds(std::string_view text, std::size_t from, char separator)
        : data_(text.data()), size_(text.size()), separator_(separator), block_(from),
          bits_(cell_end_bits(data_ + from, data_ + size_, separator)) {}

    // The next, or the end of the text when it has no more.
    std::size_t next() {
        while (bits_ == 0 && block_ + block_size < size_) {
            block_ += block_size;
            bits_ = cell_end_bits(data_ + block_, data_ + size_, separator_);
        }
        if (bits_ == 0) {
            return size_;
        }
        const std::size_t at = block_ + lowest_bit(bits_);
        bits_ &= bits_ - 1;
        return at;
    }

    // Leaves out the ends before `at`, which is at most the end of the text: those in a quoted
    // cell.
    void skip_to(std::size_t at) {
        if (at - block_ >= block_size) {
            block_ += (at - block_) / block_size * block_size;
            bits_ = block_ < size_ ? cell_end_bits(data_ + block_, data_ + size_, separator_) : 0;
        }
        bits_ &= ~std::uint64_t{0} << (at - block_);
    }

  private:
    const char* data_;
    std::size_t size_;
    char separator_;
    std::size_t block_;  // where the bytes of bits_ start
    std::uint64_t bits_; // of the ends not taken yet
};

// Reads the cells of the row of `text` that starts at `start` into `row`, its cell in `column`
// among them: where the last of them ends, or npos when that cell starts with a quote, or another
// one starts with a quote that does not close it, or bytes after `text` could change the row.
std::size_t read_plain_cells(std::string_view text, std::size_t start, Reading reading,
                             std::size_t column, CellEnds& ends, PlainRow& row) {
    std::size_t cells = 1;
    row.cell = text.substr(start, 0);
    for (std::size_t cell = start;; ++cells) {
        if (cell < text.size() && text[cell] == '"') {
            if (cells == column + 1) {
                return npos;
            }
            const Closing closing = closing_quote(text, cell + 1, reading);
            if (closing.needs_more || closing.at == npos) {
                return npos;
            }
            ends.skip_to(closing.at + 1);
        }
        const std::size_t end = ends.next();
        if (end == text.size() && !reading.at_end) {
            return npos;
        }
        if (cells == column + 1) {
            row.cell = text.substr(cell, end - cell);
        }
        if (end == text.size() || text[end] != reading.separator) {
            row.cells = cells;
            return end;
        }
        cell = end + 1;
    }
}

// How long the line end is that stands at `end`, where a row's last cell ends: 0 at the end of
// `text`, 2 for a CR LF, whose LF it takes from `ends`, and 1 for an LF or a CR alone; npos when
// a CR ends `text` and bytes after it could make it a CR LF.
std::size_t read_line_end(std::string_view text, std::size_t end, Reading reading, CellEnds& ends) {
    if (end == text.size()) {
        return 0;
    }
    if (text[end] != '\r') {
        return 1;
    }
    if (end + 1 == text.size()) {
        return reading.at_end ? 1 : npos;
    }
    if (text[end + 1] != '\n') {
        return 1;
    }
    ends.next(); // the LF, which ends no cell of its own
    return 2;
}

} // namespace

// Rows are read from the bits of the bytes that end cells, a block at a time, and each row's
// members are stored as they are found: a row made whole and then copied was stored in words and
// read back in vectors, which stalled on the stores.
PlainRead read_plain_rows(std::string_view text, std::size_t from, Reading reading,
                          std::size_t column, PlainRow* rows, std::size_t most) {
    CellEnds ends(text, from, reading.separator);
    std::size_t start = from;
    std::size_t read = 0;
    for (; start < text.size() && read < most; ++read) {
        PlainRow& row = rows[read];
        const std::size_t end = read_plain_cells(text, start, reading, column, ends, row);
        if (end == npos) {
            break;
        }
        const std::size_t line_end = read_line_end(text, end, reading, ends);
        if (line_end == npos) {
            break;
        }
        row.bytes = text.substr(start, end - start);
        row.line_end = text.substr(end, line_end);
        start = end + line_end;
    }
    return {start, read};
}

std::string_view cell_value(const Cell& cell, std::string& scratch) {
    if (!cell.quoted || cell.text.find('"') == npos) {
        return cell.text;
    }
    scratch.clear();
    for (std::size_t at = 0; at < cell.text.size(); ++at) {
        scratch += cell.text[at];
        at += cell.text[at] == '"' ? 1U : 0U; // the second of a doubled quote
    }
    return scratch;
}

bool written_bare(std::string_view value, char separator) {
    if (separator == '\t') {
        return value.find_first_of("\t\r\n") == npos &&
               (value.empty() || value.front() != '"' ||
                closing_quote(value, 1, {separator, true}).at == npos);
    }
    // Eight bytes at a time, and a value of 8 to 32 bytes, as most codes are, in four words that
    // may overlap, without a branch on its length.
    constexpr std::size_t word_size = sizeof(std::uint64_t);
    const std::size_t size = value.size();
    if (size < word_size) {
        return std::none_of(value.begin(), value.end(), [separator](char byte) {
            return byte == '"' || ends_cell(byte, separator);
        });
    }
    const auto word_at = [&value, size](std::size_t at) {
        return value.data() + std::min(at, size - word_size);
    };
#ifdef __SSE2__
    if (size <= 4 * word_size) {
        const auto words = [](const char* low, const char* high) {
            return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(low)),
                                      _mm_loadl_epi64(reinterpret_cast<const __m128i*>(high)));
        };
        const __m128i separators = _mm_set1_epi8(separator);
        const auto marks = [&separators](__m128i bytes) {
            return _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, separators),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'))),
                                _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')),
                                             _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\r'))));
        };
        const __m128i found = _mm_or_si128(marks(words(word_at(0), word_at(word_size))),
                                           marks(words(word_at(2 * word_size), word_at(size))));
        return _mm_movemask_epi8(found) == 0;
    }
#endif
    constexpr std::uint64_t ones = 0x0101010101010101U;
    const std::uint64_t separators = ones * static_cast<unsigned char>(separator);
    const auto marks = [&](const char* at) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, sizeof word);
        return zero_bytes(word ^ separators) | zero_bytes(word ^ (ones * '"')) |
               zero_bytes(word ^ (ones * '\n')) | zero_bytes(word ^ (ones * '\r'));
    };
    std::uint64_t found = marks(word_at(0)) | marks(word_at(word_size)) |
                          marks(word_at(2 * word_size)) | marks(word_at(size));
    for (std::size_t at = 3 * word_size; at + word_size < size; at += word_size) {
        found |= marks(value.data() + at);
    }
    return found == 0;
}

void add_cell(std::string& out, std::size_t cells, std::size_t width, char separator,
              std::string_view value) {
    out.append(width > cells ? width - cells : 0, separator);
    out += separator;
    if (written_bare(value, separator)) {
        out += value;
        return;
    }
    out += '"';
    for (const char byte : value) {
        out.append(byte == '"' ? 2 : 1, byte);
    }
    out += '"';
}

Rows sample_rows(std::string_view text, char separator, bool at_end) {
    Rows rows;
    Row row;
    std::string scratch;
    for (std::size_t next = 0; next < text.size() && rows.size() < sampled_rows;) {
        next = read_row(text, next, {separator, at_end}, row);
        if (next == more_bytes_needed) {
            break;
        }
        std::vector<std::string>& values = rows.emplace_back();
        for (const Cell& cell : row.cells) {
            values.emplace_back(cell_value(cell, scratch));
        }
    }
    return rows;
}

char detect_separator(std::string_view text, bool at_end, bool tsv_name) {
    char best = tsv_name ? '\t' : ',';
    std::tuple<std::size_t, std::size_t, std::size_t> best_score{0, 0, 0};
    // In the order that a tie in everything else decides.
    for (const char separator : {'\t', ';', ','}) {
        const Rows rows = sample_rows(text, separator, at_end);
        const std::size_t width = rows.empty() ? 0 : rows.front().size();
        if (width < 2) {
            continue;
        }
        std::size_t as_wide = 0;
        std::size_t values = 0;
        for (const std::vector<std::string>& row : rows) {
            as_wide += row.size() == width ? 1U : 0U;
            for (const std::string& cell : row) {
                values += is_code_like(cell) || is_decimal_number(cell) ? 1U : 0U;
            }
        }
        const std::tuple<std::size_t, std::size_t, std::size_t> score{as_wide, width, values};
        if (score > best_score) {
            best = separator;
            best_score = score;
        }
    }
    return best;
}

bool is_row_number_name(std::string_view name) {
    return among(row_number_names, normalized(name));
}

bool is_code_name(std::string_view name) {
    const std::string key = normalized(name);
    if (among(row_number_names, key)) {
        return false;
    }
    return among(code_names, key) ||
           std::any_of(code_endings.begin(), code_endings.end(),
                       [&key](std::string_view end) { return ends_with(key, end); });
}

bool has_header(const Rows& rows) {
    if (rows.empty()) {
        return false;
    }
    const std::vector<std::string>& first = rows.front();
    const auto any_cell = [](const std::vector<std::string>& row, auto&& test) {
        return std::any_of(row.begin(), row.end(), test);
    };
    if (any_cell(first, [](const std::string& cell) {
            return is_code_name(cell) || is_row_number_name(cell);
        })) {
        return true;
    }
    return rows.size() > 1 && !any_cell(first, holds_digit) && any_cell(rows[1], holds_digit);
}

ColumnChoice choose_column(const Rows& rows, bool header, std::size_t width) {
    const std::size_t first = header ? 1 : 0;
    const std::size_t sampled = std::min(rows.size(), first + sampled_rows - 1);
    const Rows sample(rows.begin() + static_cast<std::ptrdiff_t>(std::min(first, sampled)),
                      rows.begin() + static_cast<std::ptrdiff_t>(sampled));
    const auto name_of = [&](std::size_t column) -> std::string_view {
        return header && !rows.empty() && column < rows[0].size()
                   ? std::string_view(rows[0][column])
                   : std::string_view();
    };
    std::vector<std::size_t> named;
    std::vector<std::size_t> unnumbered;
    std::vector<std::size_t> all;
    for (std::size_t column = 0; column < width; ++column) {
        if (is_code_name(name_of(column))) {
            named.push_back(column);
        }
        if (!is_row_number_name(name_of(column))) {
            unnumbered.push_back(column);
        }
        all.push_back(column);
    }
    const std::vector<std::size_t>& candidates = !named.empty()        ? named
                                                 : !unnumbered.empty() ? unnumbered
                                                                       : all;
    ColumnChoice choice;
    bool any = false;
    Likeness best{0, 0};
    for (const std::size_t column : candidates) {
        const Likeness score = likeness(sample, column);
        if (!any || score > best) {
            choice.column = column;
            best = score;
            any = true;
        }
    }
    choice.by_name = !named.empty();
    choice.count = best.first;
    choice.of = sample.size();
    return choice;
}

TableReader::TableReader(RowHandler& handler, char separator, bool tsv_name)
    : handler_(handler), separator_(separator), tsv_name_(tsv_name) {
    if (separator == 0) {
        for (const char candidate : detected_separators) {
            counts_.push_back({candidate});
        }
    } else {
        counts_.push_back({separator});
    }
}

TableReader::TableReader(RowHandler& handler, RowsAfter after)
    : handler_(handler), separator_(after.separator), tsv_name_(false), phase_(Phase::rows),
      rows_(after.rows_before) {}

void TableReader::take(std::string_view bytes) {
    if (phase_ == Phase::stopped) {
        return;
    }
    if (phase_ == Phase::rows) {
        take_rows(bytes);
        return;
    }
    held_.append(bytes);
    if (phase_ == Phase::mark && !take_mark()) {
        return;
    }
    if (phase_ == Phase::sample && sample_whole()) {
        start_rows();
    }
    if (phase_ == Phase::rows) {
        give_held_rows();
    }
}

void TableReader::finish() {
    at_end_ = true;
    retry_ = 0;
    take({});
}

void TableReader::give_whole_rows() {
    if (phase_ == Phase::rows && next_ < held_.size()) {
        retry_ = 0;
        give_held_rows();
    }
}

// The mark is held back until its bytes have come, or bytes that are not it.
bool TableReader::take_mark() {
    const std::size_t same = std::min(held_.size(), byte_order_mark.size());
    if (held_.compare(0, same, byte_order_mark, 0, same) == 0 && same < byte_order_mark.size() &&
        !at_end_) {
        return false;
    }
    mark_ = same == byte_order_mark.size() && held_.compare(0, same, byte_order_mark) == 0;
    if (mark_) {
        held_.erase(0, byte_order_mark.size());
    }
    phase_ = Phase::sample;
    return true;
}

// Whether the rows of each separator that may be chosen have filled the sample, or no more bytes
// are held for it. Once that many bytes are held, the separator is chosen on them, and only its
// first row is waited for.
bool TableReader::sample_whole() {
    if (at_end_) {
        return true;
    }
    if (separator_ == 0 && held_.size() >= prefix_limit) {
        separator_ = detect_separator(held_, false, tsv_name_);
        counts_.assign(1, Count{separator_});
    }
    bool whole = true;
    for (Count& count : counts_) {
        while (count.rows < sampled_rows && held_.size() >= count.retry) {
            const std::size_t next = read_row(held_, count.next, {count.separator, false}, row_);
            if (next == more_bytes_needed) {
                count.retry = held_.size() + (held_.size() - count.next);
                break;
            }
            count.next = next;
            ++count.rows;
        }
        whole = whole &&
                (count.rows == sampled_rows || (held_.size() >= prefix_limit && count.rows > 0));
    }
    return whole;
}

void TableReader::start_rows() {
    if (separator_ == 0) {
        separator_ = detect_separator(held_, at_end_, tsv_name_);
    }
    counts_.clear();
    const Rows sample = sample_rows(held_, separator_, at_end_);
    std::size_t width = 0;
    for (const std::vector<std::string>& row : sample) {
        width = std::max(width, row.size());
    }
    phase_ = handler_.start(separator_, mark_, sample, width) ? Phase::rows : Phase::stopped;
    retry_ = 0;
}

// Most rows are given from the bytes where they stand, so that the file is not copied: only a row
// still open at the end of the bytes is held, and then completed by the bytes up to their first
// LF. That is tried only while the open row is no longer than the bytes that come, so that it is
// read again only as often as it doubles.
void TableReader::take_rows(std::string_view bytes) {
    if (next_ < held_.size()) {
        if (held_.size() - next_ > bytes.size()) {
            held_.append(bytes);
            give_held_rows();
            return;
        }
        const std::size_t lf = bytes.find('\n');
        const std::size_t joined = lf == npos ? bytes.size() : lf + 1;
        held_.append(bytes.substr(0, joined));
        bytes.remove_prefix(joined);
        retry_ = 0;
        give_held_rows();
        if (next_ < held_.size()) {
            held_.append(bytes);
            give_held_rows();
            return;
        }
    }
    held_.clear();
    next_ = 0;
    retry_ = 0;
    const std::size_t next = give_rows(bytes, 0);
    held_.assign(bytes.substr(next));
}

void TableReader::give_held_rows() {
    next_ = give_rows(held_, next_);
    // What the rows given have taken is dropped, once it is at least as much as is left.
    if (next_ > held_.size() - next_ || next_ == held_.size()) {
        held_.erase(0, next_);
        next_ = 0;
    }
}

std::size_t TableReader::give_rows(std::string_view text, std::size_t from) {
    // Rows read in bulk are given this many at a time.
    constexpr std::size_t plain_rows_given = 1024;
    const std::size_t column = handler_.bulk_column();
    while (from < text.size() && text.size() - from >= retry_) {
        if (column != no_column) {
            plain_rows_.resize(plain_rows_given);
            const PlainRead read = read_plain_rows(text, from, {separator_, at_end_}, column,
                                                   plain_rows_.data(), plain_rows_.size());
            if (read.rows != 0) {
                handler_.plain_rows(plain_rows_.data(), read.rows, rows_ + 1);
                rows_ += read.rows;
                from = read.next;
                retry_ = 0;
                continue;
            }
        }
        const std::size_t next = read_row(text, from, {separator_, at_end_}, row_);
        if (next == more_bytes_needed) {
            retry_ = 2 * (text.size() - from);
            break;
        }
        handler_.row(row_, ++rows_);
        from = next;
        retry_ = 0;
    }
    return from;
}

} // namespace table
