// A CSV or TSV file as spreadsheets write it: its bytes read in their encoding and separator, the
// column of codes, and the file again with one column more, every byte that the page did not add
// as it was. What the new column holds depends on the mode only, never on the page's language.
import { batchReason } from './batch.js';
import { chooseColumn, hasHeader } from './columns.js';
import { parseRows, detectSeparator, withColumn } from './delimited.js';
import { decode, detectEncoding, encode, utf16In } from './encoding.js';

// Whether a file is a table, by its name or type, or by its first bytes (start): text in UTF-16
// that holds tabs is what Excel writes as "Unicode Text", whatever it is named.
export function isTableFile(file, start) {
    if (
        /\.(csv|tsv)$/i.test(file.name) ||
        ['text/csv', 'text/tab-separated-values'].includes(file.type)
    ) {
        return true;
    }
    const utf16 = utf16In(start);
    if (utf16 === null) return false;
    try {
        // Streamed, so that a character cut at the end of the bytes is no fault.
        const text = new TextDecoder(utf16, { fatal: true }).decode(start, { stream: true });
        return text.includes('\t');
    } catch {
        return false;
    }
}

// A table file's bytes read as a table. The encoding and the separator are the file's own unless
// given; the header row and the column of codes are judged on the contents. Returns
// { encoding, bom, text, separator, table: { rows, errors, width }, header, column, by, ... } with
// the column's reason as chooseColumn gives it, or { encoding, text: null } when the bytes are
// not in the encoding given.
export function readSheet(bytes, fileName, { encoding = detectEncoding(bytes), separator } = {}) {
    const decoded = decode(bytes, encoding);
    if (decoded === null) return { encoding, text: null };
    const { text, bom } = decoded;
    const chosen = separator ?? detectSeparator(text, fileName);
    const table = parseRows(text, chosen);
    const cells = table.rows.map((row) => row.cells);
    const header = hasHeader(cells);
    return {
        encoding,
        bom,
        text,
        separator: chosen,
        table,
        header,
        ...chooseColumn(cells, header, table.width),
    };
}

// The codes of a column, one for each row after the header.
export function columnCells({ table, header }, column) {
    return table.rows.slice(header ? 1 : 0).map((row) => row.cells[column] ?? '');
}

// The header of the column that the download adds, in each mode.
export const ADDED_HEADER = {
    compute: 'check character',
    append: 'with check character',
    verify: 'verified',
};

// A code's bytes as checkdigit-batch would read them from the file: in the file's encoding, or
// in UTF-8 for a UTF-16 file, which the tool reads as a file of lines of UTF-8 would be.
function codeBytes(code, encoding) {
    return encode(code, encoding.startsWith('utf-16') ? 'utf-8' : encoding, false);
}

// The cells that the download adds for the codes, given the page's answers for them in the mode
// (check characters; or whether each code holds, in verify mode), as checkdigit-batch writes its
// lines: the check character; the code with it; ok for a code that holds, and for one that does
// not the reason as -c words it.
export function addedCells(mode, codes, answers, encoding) {
    if (mode === 'compute') return answers;
    if (mode === 'append') return codes.map((code, i) => code + answers[i]);
    return codes.map((code, i) => (answers[i] ? 'ok' : batchReason(codeBytes(code, encoding))));
}

// The file's text with one column more: its header ADDED_HEADER[mode], its cells for the codes of
// the chosen column and the answers for them, in the file's own separator and line ends.
export function sheetText(sheet, mode, codes, answers) {
    const { text, table, separator, header, encoding } = sheet;
    return withColumn(
        text,
        table,
        separator,
        header,
        ADDED_HEADER[mode],
        addedCells(mode, codes, answers, encoding),
    );
}

// That text as the file's bytes: in its encoding, after its byte order mark if it has one.
export function sheetWithColumn(sheet, mode, codes, answers) {
    return encode(sheetText(sheet, mode, codes, answers), sheet.encoding, sheet.bom);
}
