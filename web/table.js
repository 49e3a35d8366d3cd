// CSV and TSV files: read with Papa Parse into rows of cells, and written back the same way with
// one column more.
import Papa from 'papaparse';
import { computeMany } from 'pruefziffer';

export function isTableFile(file) {
    return /\.(csv|tsv)$/i.test(file.name) || ['text/csv', 'text/tab-separated-values'].includes(file.type);
}

// A table's rows, its delimiter and line break as the file has them, and whether it ends in one.
export function parseTable(text, fileName) {
    const parsed = Papa.parse(text, { delimiter: /\.tsv$/i.test(fileName) ? '\t' : '' });
    const rows = parsed.data;
    const { delimiter, linebreak } = parsed.meta;
    const endsInBreak = text.endsWith(linebreak);
    // The line break that ends the last row starts no row of its own.
    if (endsInBreak && rows.length > 0 && rows.at(-1).length === 1 && rows.at(-1)[0] === '') rows.pop();
    const width = Math.max(0, ...rows.map((row) => row.length));
    return { rows, delimiter, linebreak, endsInBreak, width };
}

const DIGIT = /\d/;

// A first row names the columns when none of its cells holds a digit and a cell of the next
// row does: codes nearly always hold digits, and names of columns hardly ever.
export function hasHeader({ rows }) {
    return rows.length > 1 && !rows[0].some((cell) => DIGIT.test(cell)) && rows[1].some((cell) => DIGIT.test(cell));
}

// The column that most looks like codes: the one whose cells in the first rows most often have a
// check character, the leftmost of equals.
export function likelyColumn({ rows, width }, header) {
    const sample = rows.slice(header ? 1 : 0, 1001);
    let best = 0;
    let bestCount = -1;
    for (let column = 0; column < width; column++) {
        const checks = computeMany(sample.map((row) => row[column] ?? ''));
        const count = checks.filter((check) => check !== '?').length;
        if (count > bestCount) [best, bestCount] = [column, count];
    }
    return best;
}

export function columnOf({ rows }, column, header) {
    return rows.slice(header ? 1 : 0).map((row) => row[column] ?? '');
}

// The file again, every row with one cell more at the end (short rows filled up to it), written
// by Papa Parse with the file's own delimiter and line break.
export function withColumn(table, header, name, cells) {
    const { rows, width, delimiter, linebreak, endsInBreak } = table;
    const first = header ? 1 : 0;
    const widened = rows.map((row, i) => {
        const cell = i < first ? name : cells[i - first];
        return [...row, ...Array(width - row.length).fill(''), cell];
    });
    const text = Papa.unparse(widened, { delimiter, newline: linebreak });
    return endsInBreak ? text + linebreak : text;
}
