// The rules of tables: rows read with RFC 4180 quoting in CSV and where a cell starts with a quote
// in TSV, the separator, the header row and the column of codes judged on the first rows, a row
// written again with a cell more, and a table read the same in pieces of any size.
#include "table.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;
using Values = std::vector<std::vector<std::string>>;

// The values of the rows of a whole text, and the cells of them that are unclosed, as ROW:CELL.
struct Read {
    Values values;
    std::vector<std::string> unclosed;
};

Read read_all(const std::string& text, char separator) {
    Read read;
    table::Row row;
    std::string scratch;
    for (std::size_t next = 0; next < text.size();) {
        next = table::read_row(text, next, {separator, true}, row);
        std::vector<std::string>& values = read.values.emplace_back();
        for (std::size_t cell = 0; cell < row.cells.size(); ++cell) {
            values.emplace_back(table::cell_value(row.cells[cell], scratch));
            if (row.cells[cell].unclosed) {
                read.unclosed.push_back(std::to_string(read.values.size()) + ":" +
                                        std::to_string(cell + 1));
            }
        }
    }
    return read;
}

struct RowsCase {
    std::string text;
    char separator;
    Values values;
    std::vector<std::string> unclosed;
};

TEST(Table, CellsAreQuotedAsInRfc4180AndInTsvWhereTheyStartWithAQuote) {
    const std::vector<RowsCase> cases{
        {"\"a \"\"b\"\"\";\"c\r\nd\";\"\";e\"f\n;\n",
         ';',
         {{"a \"b\"", "c\r\nd", "", "e\"f"}, {"", ""}},
         {}},
        {"a,\"x,y\"\r\n\"1\n2\",3", ',', {{"a", "x,y"}, {"1\n2", "3"}}, {}},
        {"\n\n", ',', {{""}, {""}}, {}},
        {"", ',', {}, {}},
        // An unclosed quote is an error of its row and cell; the cell reads as it stands up to
        // its end, and the rows after it are read as usual.
        {"name,code\nAnna,124\n\"Bert,125\nCarl,126\nDora,\"127",
         ',',
         {{"name", "code"}, {"Anna", "124"}, {"\"Bert", "125"}, {"Carl", "126"}, {"Dora", "\"127"}},
         {"3:1", "5:2"}},
        {"\"x\"y,\"z\"\n\"a\"\"", ',', {{"\"x\"y", "z"}, {"\"a\"\""}}, {"1:1", "2:1"}},
        // A quote closes a cell across line ends, wherever the cell's quotes are doubled.
        {"\"a\n\"\"b\"\"\nc\",2\n", ',', {{"a\n\"b\"\nc", "2"}}, {}},
        // As LibreOffice writes TSV: text quoted, a line break inside a quoted cell; a quote
        // that closes nothing is part of a cell that stands as written, and no error.
        {"Nr\tName\tCode\n1\t\"Anna\nMaria\"\t124\n2\t\"Big\" Tony\t125\n3\t\"a\tb\"\t126",
         '\t',
         {{"Nr", "Name", "Code"},
          {"1", "Anna\nMaria", "124"},
          {"2", "\"Big\" Tony", "125"},
          {"3", "a\tb", "126"}},
         {}},
        // Any byte but a quote or a line end may separate cells.
        {"a|\"b|c\"|d\r\n", '|', {{"a", "b|c", "d"}}, {}},
    };
    for (const RowsCase& c : cases) {
        const Read read = read_all(c.text, c.separator);
        EXPECT_EQ(read.values, c.values) << c.text;
        EXPECT_EQ(read.unclosed, c.unclosed) << c.text;
    }
}

TEST(Table, RowsKeepTheirBytesAndTheirOwnLineEnds) {
    const std::string text = "a;b\r\n\"x\ny\";z\n\rq;\"r\"";
    const std::vector<std::pair<std::string, std::string>> expected{
        {"a;b", "\r\n"}, {"\"x\ny\";z", "\n"}, {"", "\r"}, {"q;\"r\"", ""}};
    std::vector<std::pair<std::string, std::string>> rows;
    table::Row row;
    for (std::size_t next = 0; next < text.size();) {
        next = table::read_row(text, next, {';', true}, row);
        rows.emplace_back(row.bytes, row.line_end);
    }
    EXPECT_EQ(rows, expected);
    // Without the end of the file, a row that bytes to come could change waits for them.
    for (const std::string& partial : {"a;b"s, "a;b\r"s, "\"x\n"s, "\"x\""s, "a;"s}) {
        EXPECT_EQ(table::read_row(partial, 0, {';', false}, row), table::more_bytes_needed)
            << partial;
    }
    EXPECT_EQ(table::read_row("a;b\r\n"s, 0, {';', false}, row), 5U);
}

struct SeparatorCase {
    std::string text;
    char separator;
    bool tsv_name;
};

TEST(Table, TheSeparatorSplitsTheFirstRowAsItSplitsTheOthers) {
    std::string semicolons = "Artikelnummer;Bezeichnung";
    for (int row = 0; row < 200; ++row) {
        semicolons +=
            "\r\n12" + std::to_string(row) + ";Schraube M" + std::to_string(row) + ", verzinkt";
    }
    const std::vector<SeparatorCase> cases{
        {"code;name\n124;Anna\n125;Bert\n", ';', false},
        {semicolons, ';', false},
        {"name,code\n\"M\xC3\xBCller; Hans\",124\nAnna,125\n", ',', false},
        {"code\tname\n124\tA, B; C\n", '\t', false},
        {"Preis;Artikel\n1,50;124\n2,75;125\n", ';', false},
        {"a,b;c;d\n1,2;3;4\n", ';', false}, // more rows agree with ; than with ,
        {"a,b,c;d\n1,2,3;4\n", ',', false}, // as many agree: the one with more cells
        {"code\n124\n125\n", ',', false},
        {"", ',', false},
        {"code\n124\n", '\t', true},
        {"code;name\n124;x\n", ';', true},
        // Without a header, decimal commas split as evenly as the semicolons do: the reading
        // whose cells look like codes and numbers wins.
        {"0124;1,50\n0125;2,75\n", ';', false},
        // A LibreOffice TSV: quoted text with a comma and a line break in it.
        {"Nr\tName\tCode\n1\t\"Anna, Maria\nM\xC3\xBCller\"\t124\n2\t\"Bert, Carl\"\t125\n", '\t',
         false},
        // Equal in everything: the separator that cells hold least often.
        {"a;b,c\n", ';', false},
        {"a\tb;c\n", '\t', false},
    };
    for (const SeparatorCase& c : cases) {
        EXPECT_EQ(table::detect_separator(c.text, true, c.tsv_name), c.separator) << c.text;
    }
}

// Rows of cells split at commas, as the header and column rules take them.
table::Rows rows_of(const std::string& text) {
    table::Rows rows;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        std::vector<std::string>& row = rows.emplace_back();
        for (std::size_t cell = start;;) {
            const std::size_t comma = std::min(text.find(',', cell), end);
            row.push_back(text.substr(cell, comma - cell));
            if (comma == end) {
                break;
            }
            cell = comma + 1;
        }
        start = end + 1;
    }
    return rows;
}

TEST(Table, TheFirstRowNamesTheColumnsWhenANameSaysSoOrItHoldsNoDigitAndTheNextDoes) {
    const std::vector<std::pair<std::string, bool>> cases{
        {"Code\n124", true},
        {"Nr.,x\n1,2", true},
        {"name,ort\nAnna,K\xC3\xB6ln", false},
        {"name,ort\nAnna,50667", true},
        {"Artikelnummer,Lager 2\nDE-124,A", true}, // its name, though a cell holds a digit
        {"x2,y\n124,125", false},
        {"name", false},
        {"Art.\xC2\xA0Nr.,x\n1,2", true}, // a no-break space in UTF-8
        {"Art.\xA0Nr.,x\n1,2", true},     // and in Windows-1252
    };
    for (const auto& [text, header] : cases) {
        EXPECT_EQ(table::has_header(rows_of(text)), header) << text;
    }
    EXPECT_FALSE(table::has_header({}));
}

struct ColumnCase {
    std::string text;
    std::size_t column;
    bool by_name;
    std::size_t count;
    std::size_t of;
};

TEST(Table, TheColumnOfCodesByItsNameElseByItsCells) {
    const std::vector<ColumnCase> cases{
        {"name,code\nAnna,124\nBert,125", 1, true, 2, 2},
        {"id,code\n1,124\n2,125", 1, true, 2, 2},
        {"Nr.,Bezeichnung,Artikelnummer,Lager\n1,D\xC3\xBC"
         "bel 6,DE-124,A-12\n2,Mutter M6,DE-125,B-3",
         2, true, 2, 2},
        // Two names say codes: the one whose cells look more like them.
        {"Telefonnummer,Art.-Nr.\n+49 30 123,4711\n+49 40 456,4712", 1, true, 2, 2},
        {"Item number,Product Code\nA1,B2\nA2,B3", 0, true, 2, 2},
        // No name says it: the cells do, and a column of row numbers is passed over.
        {"id,name,value\n1,Anna,DE-124\n2,Bert,DE-125", 2, false, 2, 2},
        {"lfd. Nr.,x", 1, false, 0, 0},
        {"Anna,12 4\nBert,DE-125\nCarl,126", 1, false, 2, 3},
        {"a,b\nx,y", 0, false, 0, 2},
        // As many with digits: the one with fewer characters that no code may hold.
        {"12,DE-12*ab\n1;2,ab", 1, false, 1, 2},
    };
    for (const ColumnCase& c : cases) {
        const table::Rows rows = rows_of(c.text);
        std::size_t width = 0;
        for (const auto& row : rows) {
            width = std::max(width, row.size());
        }
        const table::ColumnChoice choice =
            table::choose_column(rows, table::has_header(rows), width);
        EXPECT_EQ(choice.column, c.column) << c.text;
        EXPECT_EQ(choice.by_name, c.by_name) << c.text;
        if (!c.by_name) {
            EXPECT_EQ(choice.count, c.count) << c.text;
            EXPECT_EQ(choice.of, c.of) << c.text;
        }
    }
}

struct AddedCase {
    std::size_t cells;
    std::size_t width;
    char separator;
    std::string value;
    std::string added;
};

TEST(Table, AnAddedCellStandsInOneColumnQuotedWhereTheFormatNeedsIt) {
    const std::vector<AddedCase> cases{
        {2, 2, ';', "ok", ";ok"},
        {1, 3, ';', "x;y", ";;;\"x;y\""},
        {3, 2, ',', "say \"hi\"", ",\"say \"\"hi\"\"\""},
        {1, 1, ',', "a\rb", ",\"a\rb\""},
        {1, 1, ',', "a\tb", ",a\tb"},
        {2, 2, '\t', "\"Big\" Tony1244", "\t\"Big\" Tony1244"}, // reads back as it stands
        {2, 2, '\t', "a;\"b\",c", "\ta;\"b\",c"},
        {1, 1, '\t', "a\tb", "\t\"a\tb\""},
        {1, 1, '\t', "Anna\nMaria", "\t\"Anna\nMaria\""},
        {1, 1, '\t', "\"x\"", "\t\"\"\"x\"\"\""}, // would read as quoted
        {1, 1, '|', "", "|"},
    };
    for (const AddedCase& c : cases) {
        std::string added;
        table::add_cell(added, c.cells, c.width, c.separator, c.value);
        EXPECT_EQ(added, c.added) << c.value;
    }
}

// What a reader gives its handler, written down.
class Recorder final : public table::RowHandler {
  public:
    bool start(char separator, bool byte_order_mark, const table::Rows& sample,
               std::size_t width) override {
        log += "start "s + separator + (byte_order_mark ? " mark " : " ") +
               std::to_string(sample.size()) + " rows " + std::to_string(width) + " wide\n";
        return !stop;
    }
    void row(const table::Row& row, std::uint64_t number) override {
        const std::string_view cell = column < row.cells.size() ? row.cells[column].text : "";
        add(row.bytes, row.cells.size(), row.line_end, cell, number);
    }
    // Rows read in bulk are written down as the same rows read one by one.
    std::size_t bulk_column() const override {
        return bulk ? column : table::no_column;
    }
    void plain_rows(const table::PlainRow* rows, std::size_t count, std::uint64_t first) override {
        for (std::size_t at = 0; at < count; ++at) {
            add(rows[at].bytes, rows[at].cells, rows[at].line_end, rows[at].cell, first + at);
        }
    }
    bool stop = false;
    bool bulk = false;
    std::size_t column = 1;
    std::string log;

  private:
    void add(std::string_view bytes, std::size_t cells, std::string_view line_end,
             std::string_view cell, std::uint64_t number) {
        log += std::to_string(number) + ": [" + std::string(bytes) + "] " + std::to_string(cells) +
               " [" + std::string(line_end) + "] [" + std::string(cell) + "]\n";
    }
};

std::string read_in_pieces(const std::string& bytes, std::size_t piece, char separator,
                           bool bulk = false) {
    Recorder recorder;
    recorder.bulk = bulk;
    table::TableReader reader(recorder, separator, false);
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.take(std::string_view(bytes).substr(at, piece));
    }
    reader.finish();
    return recorder.log;
}

TEST(Table, AReaderGivesTheSameRowsWhateverPiecesTheBytesComeIn) {
    std::string big = "\xEF\xBB\xBFname;code\r\n";
    for (int row = 0; row < 1500; ++row) {
        big += row % 7 == 0 ? "\"Anna\r\nMaria;\"\"x\"\"\";12" : "Bert;13";
        big += row % 5 == 0 ? "\r" : "\n";
    }
    big += "\"last;14";
    for (const char separator : {'\0', ';'}) {
        const std::string whole = read_in_pieces(big, big.size(), separator);
        EXPECT_EQ(whole.substr(0, whole.find('\n')), "start ; mark 1001 rows 2 wide");
        EXPECT_NE(whole.find("1502: [\"last;14] 2 [] [14]\n"), std::string::npos);
        for (const std::size_t piece : {1U, 2U, 3U, 7U, 4096U}) {
            EXPECT_EQ(read_in_pieces(big, piece, separator), whole) << piece;
        }
        // Rows read in bulk, from the bits of 64 bytes at a time, in runs of rows, their quoted
        // cells outside the column too, a CR LF, a quoted cell or a row across the bytes of two
        // reads or two blocks.
        for (const std::size_t piece :
             {std::size_t{1}, std::size_t{3}, std::size_t{63}, std::size_t{64}, std::size_t{65},
              std::size_t{4096}, big.size()}) {
            EXPECT_EQ(read_in_pieces(big, piece, separator, true), whole) << piece;
        }
    }
    // The same, and rows longer than a read or a block, with cells in the column and beyond it.
    std::string plain;
    for (std::size_t row = 0; row < 3000; ++row) {
        plain += std::string(row % 97, 'a') + (row % 3 == 0 ? "" : ";" + std::to_string(row)) +
                 (row % 11 == 0 ? ";" + std::string(row * 7 % 300, 'z') + ";" : "") +
                 (row % 13 == 0   ? "\r\n"
                  : row % 17 == 0 ? "\r"
                                  : "\n");
    }
    plain += "x;;";
    for (const std::string& bytes : {plain, plain.substr(0, plain.size() - 1) + "\r"}) {
        const std::string whole = read_in_pieces(bytes, bytes.size(), ';');
        for (const std::size_t piece : {1U, 5U, 64U, 100U, 1000U}) {
            EXPECT_EQ(read_in_pieces(bytes, piece, ';', true), whole) << piece;
        }
    }
    // Rows too long for a thousand of them to be held: the separator and the sample come from
    // the first 16 MiB.
    std::string long_rows;
    while (long_rows.size() <= table::TableReader::prefix_limit) {
        long_rows += std::string(20000, 'x') + ";1\n";
    }
    const std::string log = read_in_pieces(long_rows, 1U << 20U, 0);
    EXPECT_EQ(read_in_pieces(long_rows, 1U << 14U, 0, true), log); // rows longer than a read
    EXPECT_EQ(log.substr(0, log.find('\n')), "start ; 838 rows 2 wide");
    EXPECT_NE(log.find("\n839: [x"), std::string::npos);
    // A part of a mark is part of the first row; a mark after a mark is too.
    EXPECT_EQ(read_in_pieces("\xEF\xBB;1\n", 1, 0),
              "start ; 1 rows 2 wide\n1: [\xEF\xBB;1] 2 [\n] [1]\n");
    EXPECT_EQ(read_in_pieces("\xEF\xBB\xBF\xEF\xBB\xBF", 1, ','),
              "start , mark 1 rows 1 wide\n1: [\xEF\xBB\xBF] 1 [] []\n");
    EXPECT_EQ(read_in_pieces("", 1, 0), "start , 0 rows 0 wide\n");
    // A handler that stops the reading gets no row.
    Recorder stopping;
    stopping.stop = true;
    table::TableReader reader(stopping, ',', false);
    reader.take("a,b\n1,2\n");
    reader.finish();
    EXPECT_EQ(stopping.log, "start , 2 rows 2 wide\n");
}

TEST(Table, AReaderAtARowsEndGivesTheRowsItHoldsAndAnotherNumbersOnFromThere) {
    // An open row that the next bytes end is held until the bytes held have doubled; at a row's
    // end, asked to, the reader gives it and is between rows.
    std::string rows = "a;b\n";
    for (int row = 0; row < 1100; ++row) {
        rows += "x;1\n";
    }
    const std::string open = rows + "y;" + std::string(1000, '2');
    Recorder recorder;
    table::TableReader reader(recorder, ';', false);
    reader.take(open);
    reader.take("22\n");
    EXPECT_FALSE(reader.between_rows());
    EXPECT_EQ(reader.rows(), 1101U);
    reader.give_whole_rows();
    EXPECT_TRUE(reader.between_rows());
    EXPECT_EQ(reader.rows(), 1102U);
    EXPECT_EQ(read_in_pieces(open + "22\n", 7, ';'), recorder.log);
    // A reader of the rows after those numbers them on, without a sample or a header.
    Recorder next;
    table::TableReader after(next, {';', reader.rows()});
    after.take("\xEF\xBB\xBFz;3\r\n");
    after.finish();
    EXPECT_EQ(next.log, "1103: [\xEF\xBB\xBFz;3] 2 [\r\n] [3]\n");
}

} // namespace
