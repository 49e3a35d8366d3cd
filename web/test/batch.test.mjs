// A plain list read and answered on its bytes equals checkdigit-batch's output for the same bytes
// (the dev build's, or the one CHECKDIGIT_BATCH names), whatever they are; and bytes that are not
// UTF-8 are shown so that they can be told apart.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { basename, dirname, join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { pageModule } from './page-modules.mjs';

const {
    FileLines,
    ShownLines,
    filePieces,
    listOutput,
    shownLine,
    splitLines,
    textLines,
    textPieces,
} = await pageModule('batch.js');
const { LineChecker, computeLines, computeMany, verifyLines } = await import('pruefziffer');

const repository = fileURLToPath(new URL('../..', import.meta.url));
const tool = process.env.CHECKDIGIT_BATCH ?? join(repository, 'build', 'dev', 'checkdigit-batch');
const OPTIONS = { compute: [], append: ['-a'], verify: ['-c'] };

function batch(mode, bytes, name) {
    const run =
        name === '-'
            ? spawnSync(tool, OPTIONS[mode], { input: bytes, maxBuffer: 1 << 28 })
            : spawnSync(tool, [...OPTIONS[mode], basename(name)], { cwd: dirname(name) });
    assert.equal(run.error, undefined, `cannot run ${tool}`);
    return new Uint8Array(run.stdout);
}

// What the page downloads for a list, from its pieces.
async function downloaded(mode, pieces, name) {
    const parts = Array.from(listOutput(mode, pieces, name), ([part]) => part);
    return new Uint8Array(await new Blob(parts).arrayBuffer());
}

const page = (mode, bytes, name) =>
    downloaded(mode, filePieces(bytes), name === '-' ? '-' : basename(name));

// Bytes from which the lists are drawn: code characters, line ends, and what is not UTF-8 or is
// easily mistaken, in UTF-8 and out of it.
const PIECES = [
    ...'0123456789aZ*-',
    ' ',
    '\t',
    '\\',
    '\n',
    '\r',
    '\r\n',
    '\0',
    'ü',
    '€',
    '😀',
    '\xef\xbb\xbf',
    '\xfc',
    '\xdf',
    '\xc0\xaf',
    '\xed\xa0\x80',
    '\xf4\x90\x80\x80',
    '\xc3',
    '\xff\xfe',
    '\x7f',
].map((piece) =>
    /^[\x00-\xff]*$/.test(piece) && !['ü', '€'].includes(piece)
        ? Buffer.from(piece, 'latin1')
        : Buffer.from(piece, 'utf8'),
);

function randomList(random, size) {
    return new Uint8Array(
        Buffer.concat(
            Array.from({ length: size }, () => PIECES[Math.floor(random() * PIECES.length)]),
        ),
    );
}

// A small generator with a seed, so that a failing list can be made again.
function generator(seed) {
    let state = seed;
    return () => {
        state = (state * 1103515245 + 12345) % 2 ** 31;
        return state / 2 ** 31;
    };
}

test('random bytes give what checkdigit-batch writes, in each mode, from a file and from standard input', async (t) => {
    const dir = mkdtempSync(join(tmpdir(), 'checkdigit-lists-'));
    t.after(() => rmSync(dir, { recursive: true }));
    const name = join(dir, 'list \\ \xfc.txt');
    const random = generator(2026);
    const lists = [
        ...Array.from({ length: 40 }, (_, i) => randomList(random, 8 * i)),
        new TextEncoder().encode('124\n12\n'),
        new Uint8Array(Buffer.from('\xff\xfe1\x002\x004\x00\n\x001\x002\x00\n\x00', 'latin1')), // UTF-16
        new Uint8Array(Buffer.from('Gr\xfc\xdfe\n\xc0\xaf\n\xed\xa0\x80\n12\x004\n', 'latin1')),
        new Uint8Array(70000).fill(0x31),
    ];
    for (const bytes of lists) {
        writeFileSync(name, bytes);
        for (const mode of Object.keys(OPTIONS)) {
            const shown = JSON.stringify(Buffer.from(bytes).toString('latin1'));
            assert.deepEqual(
                await page(mode, bytes, name),
                batch(mode, bytes, name),
                `${mode} on a file: ${shown}`,
            );
            assert.deepEqual(
                await page(mode, bytes, '-'),
                batch(mode, bytes, '-'),
                `${mode} on standard input: ${shown}`,
            );
        }
    }
});

test('a byte order mark at the start is not part of the first line; append writes it through', async () => {
    const bytes = new Uint8Array(Buffer.from('\xef\xbb\xbf12\n\xef\xbb\xbf12\n', 'latin1'));
    const { bom, lines } = splitLines(bytes);
    assert.equal(bom, true);
    assert.deepEqual(
        lines.map((line) => Buffer.from(line).toString('latin1')),
        ['12', '\xef\xbb\xbf12'],
    );
    for (const mode of Object.keys(OPTIONS))
        assert.deepEqual(await page(mode, bytes, '-'), batch(mode, bytes, '-'), mode);
});

test('lines of text are downloaded as their UTF-8 bytes, a byte order mark the list had first', async () => {
    const lines = ['12', '\ufeff125', '', 'x\u00e9', '\u{1f600}1\r', '12\r'];
    const bom = '\ufeff';
    const bytes = (text) => new TextEncoder().encode(text);
    for (const mode of Object.keys(OPTIONS)) {
        for (const [marked, file] of [
            [false, lines.join('\r\n')],
            [true, `${bom}${lines.join('\r\n')}\r\n`],
        ]) {
            assert.deepEqual(
                await downloaded(mode, textPieces(lines, marked), '-'),
                batch(mode, bytes(file), '-'),
                `${mode}, ${marked}`,
            );
        }
    }
    assert.deepEqual(await downloaded('append', textPieces([], true), '-'), bytes(bom));
});

test("splitLines gives the lines that the package reads, each with the package's bytes", () => {
    const random = generator(2028);
    const lists = [
        ...Array.from({ length: 300 }, (_, i) => randomList(random, i % 60)),
        ...['', '\r', '\n', '\r\r\n', '\xef\xbb', '\xef\xbb\xbf', '\xef\xbb\xbf\r', '1\r\n\r'].map(
            (text) => new Uint8Array(Buffer.from(text, 'latin1')),
        ),
    ];
    for (const bytes of lists) {
        // The package writes each line it reads, without its line end, with a check character and
        // an LF after it, and a byte order mark it took off the first line before them.
        const { bom, lines } = splitLines(bytes);
        const checker = new LineChecker('append');
        const read = Buffer.concat([checker.push(bytes), checker.end()]);
        const checks = computeMany(lines);
        const split = Buffer.concat([
            Buffer.from(bom ? [0xef, 0xbb, 0xbf] : []),
            ...lines.flatMap((line, i) => [line, Buffer.from(`${checks[i]}\n`)]),
        ]);
        const shown = JSON.stringify(Buffer.from(bytes).toString('latin1'));
        assert.ok(split.equals(read), shown);
        // As the page finds them, its bytes coming in a few pieces.
        const found = new FileLines(bytes, bom);
        for (let end = 0; end < bytes.length; end += 1 + Math.floor(random() * 8)) found.take(end);
        found.take(bytes.length);
        assert.deepEqual(found.finish(), { bom, lines }, shown);
    }
});

test('bytes that are not UTF-8 are shown as escapes, and marked', () => {
    const cases = [
        [
            'Gr\xfc\xdfe',
            'Gr\\xFC\\xDFe',
            [
                [2, 6],
                [6, 10],
            ],
        ],
        ['M\xc3\xbcller\x00', 'Müller\0', []],
        [
            '\xc0\xaf\xed\xa0\x80',
            '\\xC0\\xAF\\xED\\xA0\\x80',
            [
                [0, 4],
                [4, 8],
                [8, 12],
                [12, 16],
                [16, 20],
            ],
        ],
        [
            '\xf0\x9f\x98\x80\xf0\x9f\x98',
            '😀\\xF0\\x9F\\x98',
            [
                [2, 6],
                [6, 10],
                [10, 14],
            ],
        ],
        [
            '\xf4\x90\x80\x80',
            '\\xF4\\x90\\x80\\x80',
            [
                [0, 4],
                [4, 8],
                [8, 12],
                [12, 16],
            ],
        ],
        ['\xef\xbb\xbfa\\x41', '\ufeffa\\x41', []],
    ];
    for (const [bytes, text, marks] of cases) {
        assert.deepEqual(
            shownLine(new Uint8Array(Buffer.from(bytes, 'latin1'))),
            { text, marks },
            text,
        );
    }
});

test("a text's lines, split a piece at a time, are the package's, each with the package's bytes", () => {
    const random = generator(2029);
    const decoder = new TextDecoder('utf-8', { ignoreBOM: true });
    const texts = [
        ...Array.from({ length: 300 }, (_, i) => decoder.decode(randomList(random, i % 60))),
        ...['', '\r', '\n', '\r\r\n', '\r\n\r', '1\r\n\r', '\ufeff\r\n'],
    ];
    for (const text of texts) {
        // As the page reads a text: cut at some of its LFs, each piece's lines split; the editor has
        // one more, empty, line after a last LF, and one in an empty text, which the package reads
        // as none.
        const ends = [...text.matchAll(/\n/g)]
            .map(({ index }) => index)
            .filter(() => random() < 0.3);
        const lines = [];
        let start = 0;
        for (const end of [...ends, text.length]) {
            lines.push(...textLines(text.slice(start, end), end === text.length));
            start = end + 1;
        }
        if (lines.at(-1) === '' && (text === '' || text.endsWith('\n'))) lines.pop();
        // The package writes each line it reads with a check character and an LF after it; the
        // text is read after an LF, so that it takes no byte order mark off the first line.
        const checker = new LineChecker('append');
        const read = Buffer.concat([checker.push(`\n${text}`), checker.end()]).subarray(2);
        const split = Buffer.from(
            lines.map((line) => `${line}${computeMany([line])[0]}\n`).join(''),
        );
        assert.ok(split.equals(read), JSON.stringify(text));
    }
});

const { SHOWN_WHOLE, lineChecks, unsupportedIn } = await pageModule('batch.js');

// Lines longer than the page shows whole: one that holds its check character, one with a character
// that no code may hold far in, one with a byte that is not UTF-8 there, and one whose ends are
// characters of several bytes and bytes that are not UTF-8, where it is cut for the eye.
const LONG = Buffer.alloc(SHOWN_WHOLE + 5, 'DE-12*ab');
const farIn = (piece) =>
    Buffer.concat([
        LONG.subarray(0, 10_000_000),
        Buffer.from(piece, 'latin1'),
        LONG.subarray(10_000_000),
    ]);
const LONG_LINES = [
    Buffer.concat([LONG, batch('compute', LONG, '-').subarray(0, 1)]),
    farIn('\xc3\xbc'),
    farIn('\xff'),
    Buffer.concat([
        Buffer.from('\xfc'.repeat(254), 'latin1'),
        Buffer.from('😀'),
        LONG,
        Buffer.from(`€${'-'.repeat(252)}`),
        Buffer.from('\xff1', 'latin1'),
    ]),
];

test("a file's lines shown a run at a time are each shown as shownLine shows it alone", () => {
    const random = generator(2027);
    // Runs of many lines, bytes that are not UTF-8 and a U+FFFD of the file's own among them, CRs
    // before LFs and not, a second byte order mark, and a line too long to show whole.
    const bytes = new Uint8Array(
        Buffer.concat([
            Buffer.from('\xef\xbb\xbf\xef\xbb\xbf12\r\r\n', 'latin1'),
            randomList(random, 800000),
            Buffer.from('\n\xef\xbf\xbd\n'),
            LONG_LINES[3],
            Buffer.from('\r\n'),
            randomList(random, 400000),
        ]),
    );
    const { lines } = splitLines(bytes);
    const alone = lines.map(shownLine);
    const shown = new ShownLines(bytes, lines);
    while (shown.step());
    assert.ok(lines.length > 40000);
    assert.deepEqual(
        shown.texts,
        alone.map(({ text }) => text),
    );
    const byLine = (key, keep) =>
        new Map(alone.flatMap((line, i) => (keep(line[key]) ? [[i + 1, line[key]]] : [])));
    assert.deepEqual(
        shown.marks,
        byLine('marks', (marks) => marks.length > 0),
    );
    assert.deepEqual(
        shown.cuts,
        byLine('cut', (cut) => cut !== undefined),
    );
});

test('a line too long to show whole is shown by its start and its end, never cut within a character', () => {
    const line = LONG_LINES[3];
    const { text, marks, cut } = shownLine(new Uint8Array(line));
    const head = '\\xFC'.repeat(254);
    const tail = `€${'-'.repeat(252)}\\xFF1`;
    assert.deepEqual({ text, cut }, { text: `${head}…${tail}`, cut: head.length });
    assert.deepEqual(marks, [
        ...Array.from({ length: 254 }, (_, i) => [4 * i, 4 * i + 4]),
        [text.length - 5, text.length - 1],
    ]);
});

test('long lines, first after a byte order mark, are answered from their bytes as checkdigit-batch answers them', async () => {
    const bytes = new Uint8Array(
        Buffer.concat([
            Buffer.from('\xef\xbb\xbf', 'latin1'),
            ...LONG_LINES.flatMap((line, i) => [
                line,
                Buffer.from(['\n', '\r\n', '\n12\n', ''][i]),
            ]),
        ]),
    );
    const { lines } = splitLines(bytes);
    let [checks, verdicts] = ['', ''];
    for (const piece of lineChecks(bytes, lines, true)) {
        [checks, verdicts] = [checks + piece.checks, verdicts + piece.verdicts];
    }
    assert.equal(checks, computeLines(bytes));
    assert.equal(verdicts, verifyLines(bytes).verdicts);
    assert.equal(verdicts, '+??+?');
    for (const mode of Object.keys(OPTIONS))
        assert.deepEqual(await page(mode, bytes, '-'), batch(mode, bytes, '-'), mode);
    assert.deepEqual(lines.map(unsupportedIn), [
        LONG_LINES[0].length,
        10_000_000,
        10_000_000,
        2,
        0,
    ]);
});
