// A CSV or TSV file as spreadsheets write it, read and written back by the package's table rules,
// which read its bytes as checkdigit-batch --column does: the separator, the header row, the
// column of codes, and the file again with one column more, every byte that the page did not add
// as it was. Those rules read ASCII-compatible bytes (UTF-8, Windows-1252) as they are; a UTF-16
// file goes to them as UTF-8, and its download back to UTF-16. What the new column holds depends
// on the mode only, never on the page's language.
import { ColumnAdder, TableReader } from 'pruefziffer';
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

const isUtf16 = (encoding) => encoding.startsWith('utf-16');

// Most cells are ASCII, which reads the same in each encoding that the rules read: such a cell is
// decoded by the browser's own decoder, a sixth of the time that Windows-1252's takes a cell.
const ascii = new TextDecoder();
function isAscii(bytes) {
    for (const byte of bytes) if (byte > 0x7f) return false;
    return true;
}

// The bytes that the table rules read for a file's bytes in an encoding, and whether they start
// with its byte order mark; null when the bytes are not that encoding's. Any bytes are
// Windows-1252, which has no mark.
function ruleBytes(bytes, encoding) {
    if (encoding === 'windows-1252') return { bytes, bom: false };
    const decoded = decode(bytes, encoding);
    if (decoded === null) return null;
    const { text, bom } = decoded;
    return { bytes: isUtf16(encoding) ? new TextEncoder().encode(text) : bytes, bom };
}

// The table rules read a table this many bytes at a time, each piece about half a slice's work
// (for a table of three columns), and its cells are decoded as each piece gives them.
const PIECE_BYTES = 1 << 20;

// A file's bytes read as a table, a piece at a time, pause (startWork's) after each piece. The
// encoding and the separator are the file's own unless given, and so are the header row and the
// column of codes (counted from 0). Returns { encoding, bom, bytes, name, separator, header,
// width, names, column, chosen, codes, errors }: the bytes that the table rules read; the names of
// the columns, or null without a header; why the column, as readTable gives it ({ by, count, of
// }); the code of each row after the header, as the page shows it; each unclosed quote's { row,
// cell }. Or { encoding, bytes: null } when the bytes are not in the encoding given, or null when
// pause says to stop.
export async function readSheet(
    bytes,
    fileName,
    { encoding = detectEncoding(bytes), separator, column, header } = {},
    pause = async () => true,
) {
    const read = ruleBytes(bytes, encoding);
    if (read === null) return { encoding, bytes: null };
    const reader = new TableReader({
        delimiter: separator,
        column: column === undefined ? undefined : column + 1,
        header,
        name: fileName,
    });
    // Cells come as the bytes that the rules read: UTF-16's as UTF-8.
    const cellEncoding = isUtf16(encoding) ? 'utf-8' : encoding;
    const text = (cell) => (isAscii(cell) ? ascii.decode(cell) : decode(cell, cellEncoding).text);
    const codes = [];
    const decodeAll = (cells) => {
        for (const cell of cells) codes.push(text(cell));
    };
    for (let start = 0; start < read.bytes.length; start += PIECE_BYTES) {
        decodeAll(reader.push(read.bytes.subarray(start, start + PIECE_BYTES)));
        if (!(await pause(start / read.bytes.length))) return null;
    }
    const table = reader.end();
    decodeAll(table.cells);
    return {
        encoding,
        bom: read.bom,
        bytes: read.bytes,
        name: fileName,
        separator: table.delimiter,
        header: table.header,
        width: table.width,
        names: table.columns?.map(text) ?? null,
        column: (table.column ?? 1) - 1,
        chosen: { by: table.by, count: table.count, of: table.of },
        codes,
        errors: table.unclosed,
    };
}

// The table rules write a file again from this many of its bytes at a time, each piece about a
// slice's work (for a table of three columns).
const OUTPUT_PIECE = 1 << 20;

// The file again with one column more in a mode, as the table rules write it: its header "check
// character", "with check character" or "verified", and for each row the check character, the
// code with it, or ok and else why the code fails, as checkdigit-batch -c words it. In append
// mode it is what checkdigit-batch -a --column writes. Made a piece of the rules' bytes at a time,
// each as [part, the fraction of the file done]: the file's bytes, in its encoding, a UTF-16 one
// after its byte order mark if it had one; or, when asText, its text.
export function* sheetPieces(sheet, mode, asText, pieceBytes = OUTPUT_PIECE) {
    const adder = new ColumnAdder(mode, {
        column: sheet.column + 1,
        delimiter: sheet.separator,
        header: sheet.header,
        name: sheet.name,
    });
    const part = partOf(sheet, asText);
    const { bytes } = sheet;
    for (let at = 0; at < bytes.length; at += pieceBytes) {
        const piece = bytes.subarray(at, at + pieceBytes);
        yield [part(adder.push(piece), false), (at + piece.length) / bytes.length];
    }
    yield [part(adder.end(), true), 1];
}

// What the download, or the copy when asText, makes of what the rules write for each piece, the
// last one last. The rules write whole rows, but UTF-8 is decoded as a stream all the same, which
// holds a character cut at a piece's end for the next; the download keeps a byte order mark at the
// start of the rules' bytes (UTF-16 text that starts with U+FEFF), which the text leaves out.
function partOf(sheet, asText) {
    const { encoding } = sheet;
    if (!asText && !isUtf16(encoding)) return (bytes) => bytes;
    if (asText && encoding === 'windows-1252') return (bytes) => decode(bytes, encoding).text;
    const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: !asText });
    let bom = sheet.bom;
    return (bytes, last) => {
        const text = decoder.decode(bytes, { stream: !last });
        if (asText) return text;
        const part = encode(text, encoding, bom);
        bom = false;
        return part;
    };
}
