// Which row of a table names its columns, and which column holds the codes: the one whose name
// says so, else the one whose cells most look like codes; and why.
import { computeMany } from 'pruefziffer';

// A column's name as it is compared: lower case, without spaces, dots, hyphens and underscores.
const normalized = (name) =>
    name
        .trim()
        .toLowerCase()
        .replace(/[\s._-]+/g, '');

// Names of columns that number the rows, in English and German: their numbers are no codes.
const ROW_NUMBER_NAMES = new Set([
    'id',
    '#',
    'nr',
    'no',
    'pos',
    'position',
    'lfdnr',
    'row',
    'zeile',
    'index',
]);

// Names of columns of codes, in English and German, and the endings that make one: an article
// number, a product code, a Teilenummer.
const CODE_NAMES = new Set([
    'code',
    'codes',
    'kode',
    'sku',
    'ean',
    'gtin',
    'artnr',
    'artikelnr',
    'matnr',
    'bestellnr',
    'item',
    'itemno',
    'part',
    'partno',
    'article',
    'articleno',
    'artikel',
    'referenz',
    'reference',
]);
const CODE_ENDINGS = /(code|codes|nummer|number)$/;

export function isRowNumberName(name) {
    return ROW_NUMBER_NAMES.has(normalized(name));
}

export function isCodeName(name) {
    const key = normalized(name);
    return !ROW_NUMBER_NAMES.has(key) && (CODE_NAMES.has(key) || CODE_ENDINGS.test(key));
}

const DIGIT = /\d/;

// Whether the first row names the columns: when one of its cells is the name of a column of codes
// or of row numbers, or when none of its cells holds a digit and a cell of the next row does
// (codes nearly always hold digits, and names of columns hardly ever).
export function hasHeader(rows) {
    if (rows.length === 0) return false;
    const [first] = rows;
    if (first.some((cell) => isCodeName(cell) || isRowNumberName(cell))) return true;
    return (
        rows.length > 1 &&
        !first.some((cell) => DIGIT.test(cell)) &&
        rows[1].some((cell) => DIGIT.test(cell))
    );
}

// How much cells look like codes: how many hold a digit and only characters that a code may hold,
// and, between columns equal in that, how many hold only such characters.
function likeness(cells) {
    const checks = computeMany(cells);
    const supported = cells.filter((cell, i) => checks[i] !== '?');
    return [supported.filter((cell) => DIGIT.test(cell)).length, supported.length];
}

const better = (a, b) => a[0] > b[0] || (a[0] === b[0] && a[1] > b[1]);

// The column of codes in rows of cells (the first row naming the columns when header), and why:
// { column, by: 'name', name } when names of columns say it, the one whose cells in the first
// thousand rows most look like codes among several such; else { column, by: 'content', count, of },
// count of the of cells sampled holding a digit and only what a code may hold, among the columns
// not named as row numbers (unless every column is). The leftmost of equals wins.
export function chooseColumn(rows, header, width) {
    const names = header ? rows[0] : [];
    const sample = rows.slice(header ? 1 : 0, header ? 1001 : 1000);
    const columns = Array.from({ length: width }, (_, i) => i);
    const named = columns.filter((i) => isCodeName(names[i] ?? ''));
    const unnumbered = columns.filter((i) => !isRowNumberName(names[i] ?? ''));
    const candidates = named.length > 0 ? named : unnumbered.length > 0 ? unnumbered : columns;
    let best = { column: 0, score: [0, -1] };
    for (const column of candidates) {
        const score = likeness(sample.map((row) => row[column] ?? ''));
        if (better(score, best.score)) best = { column, score };
    }
    if (named.length > 0) return { column: best.column, by: 'name', name: names[best.column] };
    return { column: best.column, by: 'content', count: best.score[0], of: sample.length };
}
