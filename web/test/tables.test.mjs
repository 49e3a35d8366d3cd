// The page's tables and checkdigit-batch --column (the dev build's, or the one CHECKDIGIT_BATCH
// names) on the same files, in each separator, in UTF-8, Windows-1252 and UTF-16 (which the tool
// reads as the same text in UTF-8), in each mode: the same codes, the same download as the tool's
// append output, the same reasons; and where the page's own reading of tables was wrong, a TSV
// file as LibreOffice writes it (quoted text, a line break in a quoted cell) and a semicolon file
// without a header whose prices have decimal commas, the page reads them as the tool does.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { joined, pageModule } from './page-modules.mjs';

const { readSheet, sheetPieces } = await pageModule('sheet.js');
// The page's download, made in pieces of a few bytes, which end anywhere in a row or a character.
const sheetWithColumn = (sheet, mode) => joined(sheetPieces(sheet, mode, false, 7));
const { decode, encode } = await pageModule('encoding.js');
const { computeMany } = await import('pruefziffer');

const repository = fileURLToPath(new URL('../..', import.meta.url));
const tool = process.env.CHECKDIGIT_BATCH ?? join(repository, 'build', 'dev', 'checkdigit-batch');
const OPTIONS = { compute: [], append: ['-a'], verify: ['-c'] };

const latin1 = (bytes) => Buffer.from(bytes).toString('latin1');
const bytesOf = (text, encoding) =>
    encoding === 'windows-1252'
        ? new Uint8Array(Buffer.from(text.replaceAll('€', '\x80'), 'latin1'))
        : encode(text, encoding, encoding !== 'utf-8');
// The encoding in which checkdigit-batch reads the same table: UTF-16's text as UTF-8.
const toolEncoding = (encoding) => (encoding.startsWith('utf-16') ? 'utf-8' : encoding);
// A download of the page's as the tool would write it for the table in that encoding.
const asTool = (bytes, encoding) =>
    encoding.startsWith('utf-16') ? encode(decode(bytes, encoding).text, 'utf-8', false) : bytes;

function batch(dir, name, bytes, args) {
    writeFileSync(join(dir, name), bytes);
    const run = spawnSync(tool, [...args, name], { cwd: dir });
    assert.equal(run.error, undefined, `cannot run ${tool}`);
    return { out: new Uint8Array(run.stdout), err: run.stderr.toString(), status: run.status };
}

// The cells that the page's download adds in a mode, read back from it as strings.
async function added(sheet, mode, name) {
    const download = await readSheet(sheetWithColumn(sheet, mode), name, {
        encoding: sheet.encoding,
        separator: sheet.separator,
        column: sheet.width,
        header: sheet.header,
    });
    assert.equal(download.width, sheet.width + 1, `${name}, ${mode}`);
    return download.codes;
}

// What the page makes of a file, in a mode, as checkdigit-batch would write it: the check
// characters a line each, as the page shows them and as its download adds them; the download;
// the reports of the rows whose download says they fail.
async function page(sheet, mode, name) {
    const { codes } = sheet;
    if (mode === 'compute') {
        const checks = computeMany(codes);
        assert.deepEqual(await added(sheet, mode, name), checks, name);
        return new Uint8Array(Buffer.from(checks.map((c) => `${c}\n`).join('')));
    }
    if (mode === 'append') return asTool(sheetWithColumn(sheet, mode), sheet.encoding);
    const reasons = await added(sheet, mode, name);
    const first = sheet.header ? 2 : 1;
    const escaped = (code) =>
        Buffer.from(bytesOf(code, toolEncoding(sheet.encoding)))
            .toString('latin1')
            .replace(/[^\x20-\x7e]|\\/g, (c) =>
                c === '\\'
                    ? '\\\\'
                    : c === '\t'
                      ? '\\t'
                      : c === '\r'
                        ? '\\r'
                        : c === '\n'
                          ? '\\n'
                          : `\\x${c.charCodeAt(0).toString(16).toUpperCase().padStart(2, '0')}`,
            );
    const lines = reasons.map((reason, i) =>
        reason === 'ok' ? '' : `${name}:${first + i}: ${escaped(codes[i])}: ${reason}\n`,
    );
    return new Uint8Array(Buffer.from(lines.join(''), 'latin1'));
}

// A table's cells written as the format writes them: in CSV quoted where they need it; in TSV as
// they stand (the page reads TSV so).
function written(rows, separator, lineEnd) {
    const cell = (value) =>
        separator !== '\t' && /[";,\r\n]/.test(value) ? `"${value.replaceAll('"', '""')}"` : value;
    return rows.map((row) => row.map(cell).join(separator)).join(lineEnd);
}

const TABLES = [
    [
        ['Nr', 'Artikelnummer', 'Bezeichnung'],
        ['1', 'DE-124', 'Schraube, verzinkt'],
        ['2', '12 4', 'Dübel; 6 mm'],
        ['3', '1255'],
        ['4', 'Straße9', 'Mutter "M6"'],
        ['5', '', '€ 2,50'],
    ],
    [
        ['name', 'code'],
        ['Jürgen', '124'],
        ['Anna', '12\\4'],
        ['Zoë', 'x\tz'],
        ['', '1255'],
    ],
    [
        ['Pos', 'Lager', 'EAN'],
        ['1', 'A-12', '4006381333931'],
        ['2', 'B-3', '400638133393'],
        ['3', 'C'],
    ],
];

test('the page and checkdigit-batch agree on tables in each separator, encoding and mode', async (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'checkdigit-tables-'));
    t.after(() => rmSync(dir, { recursive: true }));
    let compared = 0;
    for (const [index, rows] of TABLES.entries()) {
        for (const separator of [',', ';', '\t']) {
            // TSV cells hold no tab; the page reads them as they stand.
            const table =
                separator === '\t'
                    ? rows.map((row) => row.map((c) => c.replaceAll('\t', ' ')))
                    : rows;
            for (const lineEnd of ['\r\n', '\n']) {
                for (const encoding of ['utf-8', 'windows-1252', 'utf-16le']) {
                    const name = `table${index}.${separator === '\t' ? 'tsv' : 'csv'}`;
                    const text = written(table, separator, lineEnd) + (index === 1 ? '' : lineEnd);
                    const bytes = bytesOf(text, encoding);
                    const sheet = await readSheet(bytes, name);
                    if (bytes.some((byte) => byte > 0x7f))
                        assert.equal(sheet.encoding, encoding, name);
                    assert.equal(sheet.separator, separator, name);
                    const args = [
                        `--column=${sheet.column + 1}`,
                        ...(sheet.header ? [] : ['--no-header']),
                    ];
                    const toolBytes = bytesOf(text, toolEncoding(encoding));
                    for (const mode of Object.keys(OPTIONS)) {
                        const run = batch(dir, name, toolBytes, [...OPTIONS[mode], ...args]);
                        const label = `${name}, ${JSON.stringify(separator)}, ${encoding}, ${mode}`;
                        assert.deepEqual(
                            latin1(run.out),
                            latin1(await page(sheet, mode, name)),
                            label,
                        );
                        assert.equal(
                            run.status,
                            mode === 'verify' && run.out.length > 0 ? 1 : 0,
                            `${label}: ${run.err}`,
                        );
                        compared++;
                    }
                }
            }
        }
    }
    assert.equal(compared, TABLES.length * 3 * 2 * 3 * 3);
});

// A small generator with a seed, so that a failing table can be made again.
function generator(seed) {
    let state = seed;
    return () => {
        state = (state * 1103515245 + 12345) % 2 ** 31;
        return state / 2 ** 31;
    };
}

// Cells drawn from code characters, letters of both encodings, and the bytes that quoting is
// about; a TSV cell as the page reads it holds no line break and starts with no quote.
const PIECES = [
    '0',
    '1',
    '2',
    '9',
    'A',
    'z',
    '-',
    '*',
    ' ',
    'ü',
    'ß',
    '€',
    '"',
    ',',
    ';',
    '\\',
    '\n',
    '\r\n',
    '12',
    'DE',
];

function randomTable(random, separator) {
    const cell = () => {
        let text = Array.from(
            { length: Math.floor(random() * 6) },
            () => PIECES[Math.floor(random() * PIECES.length)],
        ).join('');
        if (separator === '\t') text = text.replace(/[\r\n]/g, ' ').replace(/^"/, 'q');
        return text;
    };
    const rows = Array.from({ length: 1 + Math.floor(random() * 12) }, () =>
        Array.from({ length: 1 + Math.floor(random() * 4) }, cell),
    );
    return [['Nr', 'Code', 'Name', 'Preis'], ...rows];
}

test('the page and checkdigit-batch agree on random tables', async (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'checkdigit-tables-'));
    t.after(() => rmSync(dir, { recursive: true }));
    const random = generator(20270104);
    for (let index = 0; index < 20; index++) {
        for (const separator of [',', ';', '\t']) {
            const rows = randomTable(random, separator);
            const lineEnd = random() < 0.5 ? '\r\n' : '\n';
            for (const encoding of ['utf-8', 'windows-1252', 'utf-16be']) {
                const name = `random${index}.${separator === '\t' ? 'tsv' : 'csv'}`;
                const text = written(rows, separator, lineEnd);
                const bytes = bytesOf(text, encoding);
                const sheet = await readSheet(bytes, name, { encoding });
                const args = [
                    `--column=${sheet.column + 1}`,
                    ...(sheet.header ? [] : ['--no-header']),
                ];
                const toolBytes = bytesOf(text, toolEncoding(encoding));
                for (const mode of Object.keys(OPTIONS)) {
                    const run = batch(dir, name, toolBytes, [...OPTIONS[mode], ...args]);
                    assert.deepEqual(
                        latin1(run.out),
                        latin1(await page(sheet, mode, name)),
                        `${name}, ${encoding}, ${mode}: ${JSON.stringify(rows)}`,
                    );
                }
            }
        }
    }
});

test('a quote that is not closed is told alike, with its row and cell', async (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'checkdigit-tables-'));
    t.after(() => rmSync(dir, { recursive: true }));
    for (const separator of [',', ';']) {
        const text = ['name,code', '"Anna,124', 'Bert,"125', 'x"y,"12"3', '"a""']
            .join('\r\n')
            .replaceAll(',', separator);
        const bytes = bytesOf(text, 'utf-8');
        const sheet = await readSheet(bytes, 'unclosed.csv');
        const run = batch(dir, 'unclosed.csv', bytes, ['-a', `--column=${sheet.column + 1}`]);
        assert.equal(latin1(run.out), latin1(await page(sheet, 'append', 'unclosed.csv')));
        const told = [
            ...run.err.matchAll(/unclosed\.csv:(\d+): a quote in cell (\d+) is not closed/g),
        ].map(([, row, cell]) => ({ row: Number(row), cell: Number(cell) }));
        assert.deepEqual(told, sheet.errors);
        assert.equal(told.length, 4);
        assert.equal(run.status, 1);
    }
});

test('a TSV file as LibreOffice writes it and prices with decimal commas are read as checkdigit-batch reads them', async (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'checkdigit-tables-'));
    t.after(() => rmSync(dir, { recursive: true }));

    // As LibreOffice writes TSV: its text cells quoted, one with a line break.
    const libreoffice = bytesOf(
        'Nr\tName\tCode\n1\t"Anna\nMaria"\t124\n2\t"Bert, B."\t125\n3\t"Carl"\t126\n',
        'utf-8',
    );
    const tsv = await readSheet(libreoffice, 'export.tsv');
    assert.deepEqual([tsv.separator, tsv.codes], ['\t', ['124', '125', '126']]);
    const appended =
        'Nr\tName\tCode\twith check character\n1\t"Anna\nMaria"\t124\t1242\n' +
        '2\t"Bert, B."\t125\t1255\n3\t"Carl"\t126\t1267\n';
    assert.equal(latin1(sheetWithColumn(tsv, 'append')), appended);
    assert.equal(
        latin1(batch(dir, 'export.tsv', libreoffice, ['-a', '--column=Code']).out),
        appended,
    );

    // Without a header, prices with decimal commas beside the codes.
    const prices = bytesOf('0124;1,50\n0125;2,75\n', 'utf-8');
    const csv = await readSheet(prices, 'prices.csv');
    assert.deepEqual([csv.separator, csv.header, csv.codes], [';', false, ['0124', '0125']]);
    const withChecks = '0124;1,50;01249\n0125;2,75;01250\n';
    assert.equal(latin1(sheetWithColumn(csv, 'append')), withChecks);
    assert.equal(
        latin1(batch(dir, 'prices.csv', prices, ['-a', '--no-header', '--column=1']).out),
        withChecks,
    );
});

// A large file is decoded and read a mebibyte at a time (see readSheet): a character whose bytes
// the end of a piece cuts, and bytes after the first piece that are not of the encoding, are read
// as in a small file.
test('a table of several pieces is read as a small one, a character cut between them and all', async () => {
    const piece = 1 << 20;
    const rows = Array.from({ length: 40000 }, (_, i) => `${i};${i}ü€😀`);
    // The character's bytes cut after `before` of them (the byte order mark before the piece).
    for (const [encoding, before] of [
        ['utf-8', 1],
        ['utf-8', 3],
        ['utf-16le', 2],
        ['utf-16be', 2],
    ]) {
        const unit = encoding === 'utf-8' ? 1 : 2;
        const filler = 'x'.repeat((piece - before) / unit - 'Name;Code\r\n;12'.length);
        const text = [`Name;Code`, `${filler};12😀`, ...rows].join('\r\n');
        const sheet = await readSheet(bytesOf(text, encoding), 'large.csv', { column: 1 });
        const label = `${encoding}, ${before}`;
        assert.equal(sheet.encoding, encoding, label);
        assert.deepEqual(sheet.codes, ['12😀', ...rows.map((row) => row.split(';')[1])], label);
        if (encoding !== 'utf-8') assert.deepEqual(sheet.bytes, bytesOf(text, 'utf-8'), label);
    }
    const text = ['Name;Code', ...rows].join('\r\n');
    for (const [encoding, wrong] of [
        ['utf-8', [0xff]],
        ['utf-16le', [0x00, 0xd8]], // a lone surrogate
    ]) {
        const bytes = bytesOf(text, encoding);
        const at = bytes.length - 100;
        const broken = Uint8Array.from([...bytes.subarray(0, at), ...wrong, ...bytes.subarray(at)]);
        assert.equal((await readSheet(broken, 'broken.csv')).encoding, 'windows-1252', encoding);
        assert.deepEqual(await readSheet(broken, 'broken.csv', { encoding }), {
            encoding,
            bytes: null,
        });
    }
});
