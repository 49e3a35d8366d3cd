// checkTable, readTable and tableWithColumn: a CSV or TSV table's column of codes, read and
// answered as checkdigit-batch --column reads and answers it.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { batch, importPackage, noBatch } from './package.mjs';

const { checkTable, ColumnAdder, compute, computeMany, readTable, TableReader, tableWithColumn } =
    await importPackage('pruefziffer.js');

const modes = ['compute', 'append', 'verify'];
const withBatch = { skip: !batch && !process.env.CI && noBatch };

// What checkdigit-batch writes for the table as the file `name`, with the options of the command
// line: its standard output and error, and its exit status.
function batchRun(bytes, args, name = 't.csv') {
    const dir = mkdtempSync(join(tmpdir(), 'pruefziffer-'));
    try {
        writeFileSync(join(dir, name), bytes);
        const run = spawnSync(batch, [...args, name], { cwd: dir, maxBuffer: 1 << 26 });
        return {
            stdout: new Uint8Array(run.stdout),
            stderr: run.stderr.toString(),
            status: run.status,
        };
    } finally {
        rmSync(dir, { recursive: true });
    }
}

function random(seed) {
    let state = seed;
    return (n) => {
        state = (state * 1103515245 + 12345) % 2147483648;
        return Math.floor((state / 2147483648) * n);
    };
}

// A random table of three columns, codes in the second: cells quoted or not, with separators,
// quotes and line breaks inside quotes, bytes outside ASCII, CR LF and LF row ends, short rows,
// a byte order mark now and then; at most `most` rows after the header.
function randomTable(seed, separator, most = 400) {
    const next = random(seed);
    const alphabet = ['0', '1', '5', '9', 'a', 'X', '*', '-', ' ', '\u00e9'];
    let table = `${next(3) === 0 ? '\ufeff' : ''}name${separator}code${separator}note\n`;
    for (let row = next(most); row > 0; row--) {
        const cells = [];
        for (let cell = next(8) === 0 ? 2 : 3; cell > 0; cell--) {
            let value = '';
            for (let length = next(12); length > 0; length--) {
                value += alphabet[next(alphabet.length)];
            }
            if (cells.length === 1 && next(2) === 0) {
                value += compute(value);
            }
            cells.push(next(6) === 0 ? `"${value}${separator}""\r\n${value}"` : value);
        }
        table += cells.join(separator) + (next(3) === 0 ? '\r\n' : '\n');
    }
    return new TextEncoder().encode(table);
}

// The options of checkTable and the same on checkdigit-batch's command line.
const settings = [
    [{ column: 'code' }, ['--column=code']],
    [{ column: 2, delimiter: ';' }, ['--column=2', '--delimiter=;']],
    [{ column: '2', header: false }, ['--column=2', '--no-header']],
];

test('checkTable writes what checkdigit-batch --column writes', withBatch, () => {
    assert.ok(batch, noBatch);
    for (let seed = 1; seed <= 9; seed++) {
        const bytes = randomTable(seed, [',', ';', '\t'][seed % 3]);
        const name = seed % 3 === 2 ? 't.tsv' : 't.csv';
        const [options, args] = settings[seed % settings.length];
        for (const mode of modes) {
            const flag = { compute: [], append: ['-a'], verify: ['-c'] }[mode];
            const expected = batchRun(bytes, [...flag, ...args], name);
            assert.ok(expected.status <= 1, expected.stderr);
            const shows = `${mode}, seed ${seed}`;
            assert.deepEqual(checkTable(bytes, mode, { ...options, name }), expected.stdout, shows);
            const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
            assert.equal(
                checkTable(text, mode, { ...options, name }),
                Buffer.from(expected.stdout).toString('utf8'),
                `${shows}, a string`,
            );
        }
    }
});

test(
    'tableWithColumn adds to each row the cell that checkdigit-batch answers for it',
    withBatch,
    () => {
        assert.ok(batch, noBatch);
        const flags = { compute: [], append: ['-a'], verify: ['-c'] };
        const headers = { compute: 'check character', verify: 'verified' };
        for (let seed = 21; seed <= 29; seed++) {
            const bytes = randomTable(seed, [',', ';', '\t'][seed % 3]);
            const name = seed % 3 === 2 ? 't.tsv' : 't.csv';
            const [options, args] = settings[seed % settings.length];
            const answered = (mode) => batchRun(bytes, [...flags[mode], ...args], name).stdout;
            const shows = `seed ${seed}`;
            const appended = tableWithColumn(bytes, 'append', { ...options, name });
            assert.deepEqual(appended, answered('append'), shows);
            const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
            assert.equal(
                tableWithColumn(text, 'append', { ...options, name }),
                Buffer.from(appended).toString('utf8'),
                `${shows}, a string`,
            );
            // The added cells, read back as the column after the table's own.
            const { width, header } = readTable(bytes, { ...options, name });
            const added = (mode) => {
                const read = readTable(tableWithColumn(text, mode, { ...options, name }), {
                    column: width + 1,
                    delimiter: options.delimiter,
                    header,
                    name,
                });
                assert.equal(read.columns?.[width] ?? headers[mode], headers[mode], shows);
                return read.cells;
            };
            assert.deepEqual(
                added('compute').map((cell) => `${cell}\n`),
                Buffer.from(answered('compute'))
                    .toString('utf8')
                    .split(/(?<=\n)/),
                shows,
            );
            // Each failing row's report ends with the reason, and every other row holds.
            const reasons = new Map();
            for (const line of Buffer.from(answered('verify')).toString('latin1').split('\n')) {
                const report = line.match(/^[^:]*:(\d+): .*: ([^:]+)$/);
                if (report) reasons.set(Number(report[1]), report[2]);
            }
            assert.ok(reasons.size > 0, shows);
            assert.deepEqual(
                added('verify'),
                added('verify').map((_, i) => reasons.get(i + (header ? 2 : 1)) ?? 'ok'),
                shows,
            );
        }
        // Bytes outside ASCII, a byte order mark, an empty code, a short row.
        const bytes = new TextEncoder().encode('\ufeffname;code\n\u00e9;125\nb;\nc\n');
        assert.equal(
            Buffer.from(tableWithColumn(bytes, 'verify', { column: 'code' })).toString('latin1'),
            Buffer.from(
                '\ufeffname;code;verified\n\u00e9;125;expected 4\nb;;empty line\nc;;empty line\n',
            ).toString('latin1'),
        );
        assert.throws(() => tableWithColumn(bytes, 'compute', { column: 'EAN' }), {
            name: 'RangeError',
            message: /no column is named 'EAN'/,
        });
    },
);

test(
    'a table without the column given is refused as checkdigit-batch refuses it',
    withBatch,
    () => {
        assert.ok(batch, noBatch);
        const bytes = new TextEncoder().encode('id;Artikelnr\n1;125\n');
        for (const [options, args] of [
            [{ column: 'EAN' }, ['--column=EAN']],
            [{ column: 3 }, ['--column=3']],
        ]) {
            const expected = batchRun(bytes, args);
            assert.equal(expected.status, 2);
            const message = expected.stderr.replace(/^checkdigit-batch: /, '').trimEnd();
            assert.throws(() => checkTable(bytes, 'compute', { ...options, name: 't.csv' }), {
                name: 'RangeError',
                message: `pruefziffer: ${message}`,
            });
        }
    },
);

test(
    'readTable gives the column that checkdigit-batch --column answers, cell by cell',
    withBatch,
    () => {
        assert.ok(batch, noBatch);
        for (let seed = 11; seed <= 16; seed++) {
            const bytes = randomTable(seed, [',', ';', '\t'][seed % 3]);
            const read = readTable(bytes, {
                column: 'code',
                name: seed % 3 === 2 ? 'a.TSV' : 'a.csv',
            });
            assert.equal(read.delimiter, [',', ';', '\t'][seed % 3]);
            assert.deepEqual(
                [read.header, read.columns.map((c) => Buffer.from(c).toString())],
                [true, ['name', 'code', 'note']],
            );
            assert.deepEqual(
                [read.column, read.by, read.rows, read.cells.length],
                [2, 'given', read.rows, read.rows],
            );
            const expected = batchRun(bytes, ['--column=code', `--delimiter=${read.delimiter}`]);
            const checks = computeMany(read.cells)
                .map((check) => `${check}\n`)
                .join('');
            assert.equal(checks, Buffer.from(expected.stdout).toString('latin1'), `seed ${seed}`);
        }
    },
);

test('readTable judges the delimiter, the header row and the column of codes', () => {
    const rows = [
        // [text, options, delimiter, header, columns, column, by, cells]
        [
            'Nr;Artikelnr;Preis\n1;DE-12*ab;3,50\n2;125;4\n',
            {},
            ';',
            true,
            ['Nr', 'Artikelnr', 'Preis'],
            2,
            'name',
            ['DE-12*ab', '125'],
        ],
        ['q r,x,DE-12\ns t,y,"12\n5"\n', {}, ',', false, null, 3, 'content', ['DE-12', '12\n5']],
        ['a\tb\nq\t12\n', {}, '\t', true, ['a', 'b'], 2, 'content', ['12']],
        ['12\n125\n', { name: 'list.tsv' }, '\t', false, null, 1, 'content', ['12', '125']],
        [
            'code;x\n1;2\n',
            { header: false, column: 1 },
            ';',
            false,
            null,
            1,
            'given',
            ['code', '1'],
        ],
    ];
    for (const [text, options, delimiter, header, columns, column, by, cells] of rows) {
        const read = readTable(text, options);
        assert.deepEqual(
            {
                delimiter: read.delimiter,
                header: read.header,
                columns: read.columns,
                column: read.column,
                by: read.by,
                cells: read.cells,
                rows: read.rows,
            },
            { delimiter, header, columns, column, by, cells, rows: cells.length },
            JSON.stringify(text),
        );
    }
    const byContent = readTable('name,code\nx,12\ny,z\n', { header: true, column: undefined });
    assert.deepEqual([byContent.by, byContent.column], ['name', 2]);
    const counted = readTable('x,y\nq,12\nr,5,\ns,t\n');
    assert.deepEqual(
        [counted.by, counted.column, counted.count, counted.of, counted.width],
        ['content', 2, 2, 3, 3],
    );
    // An unclosed quote is an error of its row and cell, which are read as they stand.
    const unclosed = readTable('a,b\n1,"2\n3,4\n');
    assert.deepEqual(unclosed.unclosed, [{ row: 2, cell: 2 }]);
    assert.deepEqual(readTable(''), {
        ...readTable(''),
        columns: null,
        column: null,
        rows: 0,
        cells: [],
    });
});

// The table read by a TableReader in chunks cut at random (empty ones too): its cells as push and
// end give them, and the table that end gives with all the cells.
function readInChunks(text, options, next) {
    const reader = new TableReader(options);
    const pushed = [];
    for (let at = 0; at < text.length;) {
        const end = Math.min(text.length, at + next(next(4) === 0 ? 3 : 40000));
        pushed.push(...reader.push(text.slice(at, end)));
        at = end;
    }
    const table = reader.end();
    return { pushed: pushed.length, table: { ...table, cells: pushed.concat(table.cells) } };
}

test('a TableReader fed chunks cut anywhere reads the table as readTable does', () => {
    for (let seed = 1; seed <= 12; seed++) {
        const next = random(seed);
        const separator = [',', ';', '\t'][seed % 3];
        // Tables of more than the rows that the column is judged on give cells before the end.
        const bytes = randomTable(seed, separator, seed % 4 === 0 ? 4000 : 400);
        const options = [
            {},
            { column: 'code' },
            { column: 2, delimiter: separator },
            { column: '2', header: false },
            { header: true },
            { header: false },
        ];
        const text = new TextDecoder().decode(bytes);
        for (const given of options) {
            for (const table of [bytes, text]) {
                const { pushed, table: read } = readInChunks(table, given, next);
                const name = `seed ${seed}, ${JSON.stringify(given)}, ${typeof table}`;
                assert.deepEqual(read, readTable(table, given), name);
                if (read.rows > 1100 && read.unclosed.length === 0) {
                    assert.ok(pushed > 0, name);
                }
            }
        }
    }
    const reader = new TableReader({ column: 'Preis' });
    assert.deepEqual(reader.push('Nr;Artikelnr\n1;'), []);
    assert.throws(() => reader.push(Uint8Array.of(0x31)), TypeError);
    assert.throws(
        () => reader.end(),
        new RangeError(
            "pruefziffer: TableReader: the table has no column named 'Preis' (2 wide; the columns: 'Nr', 'Artikelnr')",
        ),
    );
    assert.throws(() => reader.push('2\n'), /after end/);
    assert.throws(() => new TableReader({ header: 1 }), TypeError);
});

// The table given to a ColumnAdder in chunks cut at random (empty ones too), what push and end
// give joined, and how many pushes gave rows.
function addedInChunks(table, mode, options, next) {
    const adder = new ColumnAdder(mode, options);
    const given = [];
    for (let at = 0; at < table.length;) {
        const end = Math.min(table.length, at + next(next(4) === 0 ? 3 : 40000));
        given.push(adder.push(table.slice(at, end)));
        at = end;
    }
    const rows = given.filter((piece) => piece.length > 0).length;
    given.push(adder.end());
    const joined =
        typeof table === 'string' ? given.join('') : new Uint8Array(Buffer.concat(given));
    return { joined, rows };
}

test('a ColumnAdder fed chunks cut anywhere gives the table that one push gives', () => {
    for (let seed = 31; seed <= 39; seed++) {
        const next = random(seed);
        const separator = [',', ';', '\t'][seed % 3];
        const bytes = randomTable(seed, separator, seed % 3 === 0 ? 4000 : 400);
        const text = new TextDecoder('utf-8', { ignoreBOM: true }).decode(bytes);
        const [options] = settings[seed % settings.length];
        for (const mode of modes) {
            for (const table of [bytes, text]) {
                const whole = new ColumnAdder(mode, options);
                const once = whole.push(table);
                const expected =
                    typeof table === 'string'
                        ? once + whole.end()
                        : new Uint8Array(Buffer.concat([once, whole.end()]));
                const name = `seed ${seed}, ${mode}, ${typeof table}`;
                assert.deepEqual(expected, tableWithColumn(table, mode, options), name);
                const { joined, rows } = addedInChunks(table, mode, options, next);
                assert.deepEqual(joined, expected, name);
                // A table of more than the rows that the column is found on gives rows before
                // the end.
                const { rows: read, unclosed } = readTable(table, options);
                if (read > 1100 && unclosed.length === 0) assert.ok(rows > 0, name);
            }
        }
    }
    const adder = new ColumnAdder('compute', { column: 'Preis' });
    assert.deepEqual(adder.push('Nr;Artikelnr\n1;'), '');
    assert.throws(() => adder.push(Uint8Array.of(0x31)), TypeError);
    assert.throws(() => adder.end(), {
        name: 'RangeError',
        message: "pruefziffer: -: no column is named 'Preis'; the columns: 'Nr', 'Artikelnr'",
    });
    assert.throws(() => adder.push('2\n'), /after end/);
    assert.throws(() => new ColumnAdder('check', { column: 1 }), TypeError);
    assert.throws(() => new ColumnAdder('append', { column: 'a', header: false }), TypeError);
});

test('the table functions refuse what checkdigit-batch refuses on its command line', () => {
    const table = 'a,b\n1,2\n';
    assert.throws(() => checkTable(table, 'compute', {}), { name: 'TypeError' });
    assert.throws(() => checkTable(table, 'compute', { column: 0 }), {
        name: 'RangeError',
        message: 'pruefziffer: checkTable counts the columns from 1, not 0',
    });
    assert.throws(() => checkTable(table, 'compute', { column: 'a', header: false }), {
        message: /without a header needs the column's number/,
    });
    for (const delimiter of ['"', '\n', '\r', ',,', '', '\u00e9', 5]) {
        assert.throws(() => checkTable(table, 'compute', { column: 1, delimiter }), {
            name: 'TypeError',
        });
        assert.throws(() => readTable(table, { delimiter }), { name: 'TypeError' });
    }
    assert.throws(() => checkTable(table, 'check', { column: 1 }), { name: 'TypeError' });
    assert.throws(() => checkTable(12, 'compute', { column: 1 }), { name: 'TypeError' });
    assert.throws(() => readTable(table, { column: 'c' }), {
        name: 'RangeError',
        message:
            "pruefziffer: readTable: the table has no column named 'c' (2 wide; the columns: 'a', 'b')",
    });
    assert.throws(() => readTable(table, { header: 'yes' }), { name: 'TypeError' });
});
