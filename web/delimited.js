// CSV and TSV text: rows of cells, the separator the file most likely uses, and the file again
// with one column more. Each row keeps where it stands in the text and its own line end, so that
// what is written back is the file's own text with only the new cell added: no cell is quoted
// again or unquoted, no line end changed.

export const SEPARATORS = [',', ';', '\t'];

// The index of the quote that closes a quoted cell whose text starts at from, or -1 when none
// does: a quote not doubled, and followed by the separator, a line end or the end of the text.
function closingQuote(text, from, separator) {
    let i = text.indexOf('"', from);
    while (i >= 0 && text[i + 1] === '"') i = text.indexOf('"', i + 2);
    if (i < 0) return -1;
    const next = text[i + 1];
    return next === undefined || next === separator || next === '\n' || next === '\r' ? i : -1;
}

// The ends of cells read as they stand: called with from, it gives the first separator or line
// end at or after from, or the text's length. Each of the three is searched for again only once
// passed, so that reading a whole text looks at each character a few times, not once a cell.
function cellEnds(text, separator) {
    const stops = [separator, '\n', '\r'];
    const next = [-1, -1, -1];
    return (from) => {
        let end = text.length;
        for (let k = 0; k < 3; k++) {
            if (next[k] < from) {
                const at = text.indexOf(stops[k], from);
                next[k] = at < 0 ? text.length : at;
            }
            end = Math.min(end, next[k]);
        }
        return end;
    };
}

// The rows of a text, each { cells, start, end, lineEnd }: text.slice(start, end) is the row as it
// stands, lineEnd what ends it ('\r\n', '\n', '\r', or '' for a last row without one). A cell that
// starts with a quote is quoted, as in RFC 4180, unless the separator is a tab: TSV has no quoting.
// A quote that is not closed at the end of its cell is an error of its row and cell (counted from
// 1): that cell is then read as it stands, quote and all, up to the end of its line, and the
// rows after it are read as usual, rather than as one cell up to the next quote.
// A line end after the last row starts no row of its own. Without keep, a row's cells is only
// their count.
export function parseRows(text, separator, keep = true) {
    const quoting = separator !== '\t';
    const cellEnd = cellEnds(text, separator);
    const rows = [];
    const errors = [];
    let width = 0;
    let i = 0;
    while (i < text.length) {
        const start = i;
        const cells = [];
        let count = 0;
        for (;;) {
            let cell = '';
            if (quoting && text[i] === '"') {
                const close = closingQuote(text, i + 1, separator);
                if (close >= 0) {
                    if (keep) cell = text.slice(i + 1, close).replaceAll('""', '"');
                    i = close + 1;
                } else {
                    errors.push({ row: rows.length + 1, cell: count + 1 });
                }
            }
            const end = cellEnd(i);
            if (keep) cells.push(cell + text.slice(i, end));
            count++;
            i = end;
            if (text[i] !== separator) break;
            i++;
        }
        const end = i;
        const lineEnd =
            text[i] === '\r' && text[i + 1] === '\n' ? '\r\n' : i < text.length ? text[i] : '';
        i += lineEnd.length;
        rows.push({ cells: keep ? cells : count, start, end, lineEnd });
        width = Math.max(width, count);
    }
    return { rows, errors, width };
}

// The separator that a file uses, judged on the whole file: the one whose first row has the most
// cells, counting the rows that have as many as it, wins; a first row of one cell decides nothing.
// When no separator splits the first row, a .tsv file uses tabs and any other commas.
export function detectSeparator(text, fileName = '') {
    let best = /\.tsv$/i.test(fileName) ? '\t' : ',';
    let bestScore = [0, 0];
    for (const separator of SEPARATORS) {
        const { rows } = parseRows(text, separator, false);
        const width = rows.length > 0 ? rows[0].cells : 0;
        if (width < 2) continue;
        const score = [rows.filter((row) => row.cells === width).length, width];
        if (score[0] > bestScore[0] || (score[0] === bestScore[0] && score[1] > bestScore[1])) {
            [best, bestScore] = [separator, score];
        }
    }
    return best;
}

// A cell as a CSV file writes it: quoted when it holds the separator, a quote or a line break.
// TSV cells are written as they are.
function written(cell, separator) {
    if (separator === '\t' || (!/["\r\n]/.test(cell) && !cell.includes(separator))) return cell;
    return `"${cell.replaceAll('"', '""')}"`;
}

// The text again with one cell more at the end of every row: the header row (when header) gets
// name, the others cells, in order. A short row gets empty cells up to the table's width first,
// so that the new cell stands in the same column in every row.
export function withColumn(text, { rows, width }, separator, header, name, cells) {
    const first = header ? 1 : 0;
    let out = '';
    rows.forEach((row, i) => {
        const cell = i < first ? name : cells[i - first];
        out += text.slice(row.start, row.end) + separator.repeat(width - row.cells.length + 1);
        out += written(cell, separator) + row.lineEnd;
    });
    return out;
}
