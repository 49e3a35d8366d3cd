/** What the library answers: a digit, or '?' when the code holds an unsupported character. */
export type CheckCharacter = '0' | '1' | '2' | '3' | '4' | '5' | '6' | '7' | '8' | '9' | '?';

/**
 * A code: a string, in which any character outside ASCII is unsupported, or bytes, taken as they
 * are (bytes above 0x7F are unsupported); a Uint8Array from another realm is one too.
 */
export type Code = string | Uint8Array;

/**
 * The check character of a code: digits, ASCII letters of either case, '*' and '-' are
 * supported; anything else makes it '?'. The empty code's is '0'.
 * @throws {TypeError} if the code is neither a string nor a Uint8Array.
 */
export function compute(code: Code): CheckCharacter;

/**
 * Whether the last character of a code is the check character of the characters before it. An
 * empty code is not valid, nor is one with an unsupported character, whatever its last one.
 * @throws {TypeError} if the code is neither a string nor a Uint8Array.
 */
export function isValid(codeWithCheck: Code): boolean;

/**
 * The code itself, when its last character is the check character of the characters before it.
 * @throws {InvalidCodeError} if it is not, saying why: the first character that no code may hold,
 * else the check character that the last should be, or the code is empty.
 * @throws {TypeError} if the code is neither a string nor a Uint8Array.
 */
export function validate<C extends Code>(codeWithCheck: C): C;

/** Why validate refused a code, in the words of checkdigit-batch -c. */
export class InvalidCodeError extends Error {
    /** Thrown by validate alone. */
    private constructor();
    /**
     * 'unsupported': the code holds a character that no code may hold (the message names it and
     * its column, position + 1); 'expected': its last character is not the check character of the
     * ones before it; 'empty': it has no characters.
     */
    readonly reason: 'unsupported' | 'expected' | 'empty';
    /**
     * For 'unsupported', the index of the first such character, as firstUnsupported gives it
     * (UTF-16 units in a string, bytes in a Uint8Array); otherwise undefined.
     */
    readonly position: number | undefined;
    /** For 'expected', the check character that the last should be; otherwise undefined. */
    readonly expected: Exclude<CheckCharacter, '?'> | undefined;
}

/**
 * The index of the first character of a code that no code may hold, where the check character
 * turns to '?', or the code's length when there is none. For a string it counts UTF-16 units:
 * every character before it is ASCII.
 * @throws {TypeError} if the code is neither a string nor a Uint8Array.
 */
export function firstUnsupported(code: Code): number;

/**
 * The code followed by its check character, of the code's own type.
 * @throws {TypeError} if the code is neither a string nor a Uint8Array.
 */
export function append(code: string): string;
export function append(code: Uint8Array): Uint8Array;
export function append(code: Code): Code;

/**
 * The check characters of many codes, in their order.
 * @throws {TypeError} if `codes` is not iterable, is a single code (a string, a String object or
 * a Uint8Array), or yields something not a code (the message gives its index).
 */
export function computeMany(codes: Iterable<Code>): CheckCharacter[];

/** What is done with the code of each line: as checkdigit-batch does it by default, with -a, with -c. */
export type LineMode = 'compute' | 'append' | 'verify';

/** The name of a file, which verify mode's reports show; '-' (standard input) by default. */
export interface LineOptions {
    name?: string;
}

/**
 * The answers for the lines of a text, read as checkdigit-batch reads a file: lines end in LF, a
 * CR right before an LF is not part of its line, a last line without LF counts, and a byte order
 * mark (U+FEFF, or the bytes EF BB BF) at the start is not part of the first line. A string is
 * read as its UTF-8 bytes.
 *
 * Without a mode, or in compute mode, the check characters of the lines, one character a line, in
 * their order (an empty line's is '0'). In append and verify mode, what checkdigit-batch -a and -c
 * write for the same bytes: each line followed by its check character and LF (the byte order mark
 * kept), or a report `NAME:LINE: CODE: REASON` for each line that fails its check; as a string
 * for a string, and as bytes for bytes.
 * @throws {TypeError} if the text is neither a string nor a Uint8Array, the mode is none of the
 * three, or the name is not a string.
 */
export function computeLines(
    text: string | Uint8Array,
    mode?: 'compute',
    options?: LineOptions,
): string;
export function computeLines(
    text: string,
    mode: 'append' | 'verify',
    options?: LineOptions,
): string;
export function computeLines(
    text: Uint8Array,
    mode: 'append' | 'verify',
    options?: LineOptions,
): Uint8Array;
export function computeLines(
    text: string | Uint8Array,
    mode: LineMode,
    options?: LineOptions,
): string | Uint8Array;

/**
 * The lines of one file that arrives in chunks cut anywhere, such as those of a stream: what
 * push and end give, joined, is what checkdigit-batch writes on its standard output for the file
 * in the mode (compute mode: a check character and an LF a line), however the chunks are cut. A
 * string chunk is its UTF-8 bytes.
 */
export class LineChecker {
    /** @throws {TypeError} if the mode is none of the three, or the name is not a string. */
    constructor(mode: LineMode, options?: LineOptions);
    /**
     * Takes the next chunk of the file, and gives the answers of the lines that it ends.
     * @throws {TypeError} if the chunk is neither a string nor a Uint8Array.
     * @throws {Error} after end.
     */
    push(chunk: string | Uint8Array): Uint8Array;
    /**
     * Ends the file, and gives what its end adds: the answer of a last line without LF.
     * @throws {Error} after end.
     */
    end(): Uint8Array;
}

/**
 * Why a line fails verification, as checkdigit-batch -c says it: `line` is its number from 1;
 * `expected` the check character of all of it but its last byte, `position` the index of its
 * first byte that no code may hold (of its bytes, and of its UTF-16 units alike, since all
 * before it are ASCII) and `byte` that byte.
 */
export type LineFailure =
    | { line: number; reason: 'expected'; expected: string }
    | { line: number; reason: 'unsupported'; position: number; byte: number }
    | { line: number; reason: 'empty' };

/**
 * What verifyLines tells of lines: how many; `verdicts`, a character a line, '+' where the line
 * is a code followed by its check character, else '-' for an empty line, '?' for one that holds a
 * byte that no code may hold, or the check character of all of it but its last byte; and, in
 * order, why each line that fails does, in full (made when first read).
 */
export interface VerifiedLines {
    lines: number;
    verdicts: string;
    readonly failures: LineFailure[];
}

/**
 * The lines of a text (a string, its UTF-8 bytes, or bytes), verified as checkdigit-batch -c
 * verifies a file.
 * @throws {TypeError} if the text is neither a string nor a Uint8Array.
 */
export function verifyLines(text: string | Uint8Array): VerifiedLines;

/**
 * The lines of one file that arrives in chunks cut anywhere, verified as verifyLines verifies the
 * whole file, however the chunks are cut: each call tells of the lines that it ends, numbered in
 * the file.
 */
export class LineVerifier {
    constructor();
    /**
     * Takes the next chunk of the file, and tells of the lines that it ends.
     * @throws {TypeError} if the chunk is neither a string nor a Uint8Array.
     * @throws {Error} after end.
     */
    push(chunk: string | Uint8Array): VerifiedLines;
    /**
     * Ends the file, and tells of a last line without LF, if there is one.
     * @throws {Error} after end.
     */
    end(): VerifiedLines;
}

/**
 * The report that checkdigit-batch -c writes for a line (a string, its UTF-8 bytes, or bytes) that
 * is not a code followed by its check character: `NAME:NUMBER: LINE: REASON` and an LF, the line
 * with every byte outside printable ASCII and every backslash escaped as in C (cut short after
 * 65,536 bytes with `...`), REASON `expected C`, `unsupported byte 0xHH at column N` or `empty
 * line`; null for a line that is such a code. A line end in the line is a byte like any other.
 * The name is '-' and the number 1 by default.
 * @throws {TypeError} if the line is neither a string nor a Uint8Array, the name is not a string or
 * the number is not a whole number.
 */
export function failureReport(
    line: Code,
    options?: { name?: string; number?: number },
): string | null;

/** Which column of a table holds the codes, as checkdigit-batch --column, --delimiter take them. */
export interface TableOptions {
    /**
     * The column: its name in the first row, or its number from 1 (a number, or a string of
     * digits, which is a number as for --column).
     */
    column?: string | number;
    /** The byte that separates cells, one ASCII character but a quote, CR or LF; by default the table's own: ',', ';' or a tab. */
    delimiter?: string;
    /** The file's name: verify mode's reports show it, and a name ending in .tsv makes a table that no delimiter splits tab-separated. '-' by default. */
    name?: string;
}

/** The options of checkTable: the column is required. */
export interface CheckTableOptions extends TableOptions {
    column: string | number;
    /** false: the first row holds a code too, as with --no-header (the column is then a number). true by default. */
    header?: boolean;
}

/** The options of readTable. */
export interface ReadTableOptions extends TableOptions {
    /** Whether the first row names the columns; judged on the first rows when absent. */
    header?: boolean;
}

/** A table as readTable reads it: values are strings for a string, bytes for bytes. */
export interface Table<Value extends string | Uint8Array> {
    /** The delimiter, given or the table's own. */
    delimiter: string;
    /** Whether the first row names the columns. */
    header: boolean;
    /** The cells of the widest of the first rows (those that the header and the column are judged on). */
    width: number;
    /** The names of the columns, as wide as the widest of the first rows, or null without a header. */
    columns: Value[] | null;
    /** The column of codes, from 1; null for a table without rows. */
    column: number | null;
    /**
     * Why that column: 'given' in the options; 'name', by a name that says it holds codes (the
     * one whose cells look most like codes of several); 'content', the one whose sampled cells
     * most hold a digit and only what a code may hold (`count` of `of` cells).
     */
    by: 'given' | 'name' | 'content';
    count?: number;
    of?: number;
    /** The rows of codes, after the header. */
    rows: number;
    /** Each row's cell in the column of codes, its value (a quoted cell's quotes undone), '' where a row is short. */
    cells: Value[];
    /** Each quote that no quote closes where its cell ends, by row and cell from 1. */
    unclosed: { row: number; cell: number }[];
}

/**
 * A CSV or TSV table's bytes, or a string (its UTF-8 bytes), read as checkdigit-batch --column
 * reads it: its delimiter, its header row, the column of codes, given or judged on the first 1000
 * rows, and each row's cell in that column.
 * @throws {RangeError} if the table has no column of the name or number given.
 * @throws {TypeError} if the text is neither a string nor a Uint8Array, or an option is wrong.
 */
export function readTable(text: string, options?: ReadTableOptions): Table<string>;
export function readTable(text: Uint8Array, options?: ReadTableOptions): Table<Uint8Array>;

/**
 * A CSV or TSV table that arrives in chunks cut anywhere, such as the chunks of a stream, read as
 * readTable reads it whole: the cells that push and end give, joined, are readTable's, and so are
 * the facts that end gives. The chunks are all strings (their UTF-8 bytes), whose cells are
 * strings, or all bytes.
 * @throws {TypeError} if an option is wrong, as readTable's.
 */
export class TableReader<Value extends string | Uint8Array = Uint8Array> {
    constructor(options?: ReadTableOptions);
    /**
     * Takes the next chunk of the table, and gives the cells of the rows that it ends (after the
     * header).
     * @throws {TypeError} if the chunk is neither a string nor a Uint8Array, or not of the first
     * chunk's kind.
     * @throws {Error} after end.
     */
    push(chunk: Value): Value[];
    /**
     * Ends the table, and gives it as readTable does, with the cells that no push gave.
     * @throws {RangeError} if the table has no such column, as readTable.
     * @throws {Error} after end.
     */
    end(): Table<Value>;
}

/**
 * What checkdigit-batch --column writes for a CSV or TSV table in the mode (-a for 'append', -c
 * for 'verify'): the check character of each row's code, one a line; the table again with a cell
 * added to each row, the header's 'with check character'; or the report `NAME:ROW: CODE: REASON`
 * of each row whose code fails its check. A string for a string, bytes for bytes.
 * @throws {RangeError} if the table has no such column, with checkdigit-batch's message.
 * @throws {TypeError} if the text is neither a string nor a Uint8Array, or a mode or an option is wrong.
 */
export function checkTable(text: string, mode: LineMode, options: CheckTableOptions): string;
export function checkTable(
    text: Uint8Array,
    mode: LineMode,
    options: CheckTableOptions,
): Uint8Array;

/**
 * The CSV or TSV table again with a cell added to each row in the mode: the check character
 * (header 'check character'); the code with it, what checkTable writes in append mode (header
 * 'with check character'); or 'ok' for a code that holds and else why it fails, as the reports
 * word it (header 'verified'). Every other byte is the table's own. A string for a string, bytes
 * for bytes.
 * @throws {RangeError} if the table has no such column, with checkdigit-batch's message.
 * @throws {TypeError} if the text is neither a string nor a Uint8Array, or a mode or an option is wrong.
 */
export function tableWithColumn(text: string, mode: LineMode, options: CheckTableOptions): string;
export function tableWithColumn(
    text: Uint8Array,
    mode: LineMode,
    options: CheckTableOptions,
): Uint8Array;

/**
 * A CSV or TSV table that arrives in chunks cut anywhere, such as the pieces of a large file, given
 * again with a cell added to each row as tableWithColumn gives it whole: what push and end give,
 * joined, is tableWithColumn's answer for the chunks joined. Strings for chunks that are strings,
 * bytes for bytes.
 */
export class ColumnAdder<Value extends string | Uint8Array = Uint8Array> {
    /**
     * @throws {TypeError} if the mode is none of the three, or an option is wrong, as
     * tableWithColumn.
     */
    constructor(mode: LineMode, options: CheckTableOptions);
    /**
     * Takes the next chunk of the table, and gives its rows that the chunk ends, each with its
     * added cell (none until the first rows, which the column is found on, have come).
     * @throws {RangeError} once the first rows show that the table has no such column, with
     * checkdigit-batch's message; the adder is then ended.
     * @throws {TypeError} if the chunk is neither a string nor a Uint8Array, or not of the first
     * chunk's kind.
     * @throws {Error} after end.
     */
    push(chunk: Value): Value;
    /**
     * Ends the table, and gives its rows that no push gave.
     * @throws {RangeError} if the table has no such column, as push.
     * @throws {Error} after end.
     */
    end(): Value;
}

/**
 * A code that arrives in pieces, such as a long line read a slice at a time. What is fed is read
 * as compute reads a code, and the pieces count as joined: the check character is compute's of
 * them all, whatever the cuts, even one between the two halves of a surrogate pair.
 */
export class CheckDigitState {
    /**
     * Feeds the next piece, and returns this state. Once a piece holds an unsupported character,
     * no later piece is read, only counted.
     * @throws {TypeError} if the piece is neither a string nor a Uint8Array.
     */
    feed(piece: Code): this;
    /** The check character of all that has been fed, '0' for nothing; more may be fed after. */
    finish(): CheckCharacter;
    /** How many UTF-16 units (of strings) and bytes have been fed. */
    readonly length: number;
    /** The index of the first unsupported character among all that has been fed, or length. */
    readonly firstUnsupported: number;
}
