// LineChecker and computeLines in each mode: what checkdigit-batch writes for the same bytes,
// however they are cut into chunks, and a file read by a stream as one file.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { createReadStream, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { batch, importPackage, noBatch } from './package.mjs';

const { LineChecker, LineVerifier, computeLines, computeMany, failureReport, verifyLines } =
    await importPackage('pruefziffer.js');

const modes = ['compute', 'append', 'verify'];
const options = { compute: [], append: ['-a'], verify: ['-c'] };
const withBatch = { skip: !batch && !process.env.CI && noBatch };

// What checkdigit-batch writes on its standard output for `bytes` in `mode`, read from standard
// input, or from a file of that name.
function batchOutput(bytes, mode, name) {
    let args = options[mode];
    let dir;
    if (name !== undefined) {
        dir = mkdtempSync(join(tmpdir(), 'pruefziffer-'));
        writeFileSync(join(dir, name), bytes);
        args = [...args, name];
    }
    try {
        const run = spawnSync(batch, args, { input: bytes, cwd: dir, maxBuffer: 1 << 28 });
        assert.ok(run.status === 0 || (mode === 'verify' && run.status === 1), `${run.stderr}`);
        return new Uint8Array(run.stdout);
    } finally {
        if (dir !== undefined) {
            rmSync(dir, { recursive: true });
        }
    }
}

function random(seed) {
    let state = seed;
    return (n) => {
        state = (state * 1103515245 + 12345) % 2147483648;
        return Math.floor((state / 2147483648) * n);
    };
}

// Random bytes of lines: codes with their check character and without, empty lines, CR LF and
// LF, bytes from 0x80 on and others that no code holds, lines longer than a failing line is shown
// (64 KiB), a byte order mark or a part of one at the start, a last line without LF or ending
// in CR.
function randomBytes(seed, lineCount) {
    const next = random(seed);
    const alphabet = Buffer.from('0123456789abcdefXYZ*-');
    const others = [0x20, 0x3f, 0x09, 0x0d, 0x00, 0x7f, 0x80, 0xbb, 0xef, 0xff];
    const parts = [[[], [0xef, 0xbb, 0xbf], [0xef], [0xef, 0xbb]][next(4)]];
    for (let i = 0; i < lineCount; i++) {
        const length = next(200) === 0 ? 65_000 + next(200_000) : next(24);
        const line = new Uint8Array(length + 1);
        for (let at = 0; at < length; at++) {
            line[at] =
                next(50) === 0 ? others[next(others.length)] : alphabet[next(alphabet.length)];
        }
        // The check character, when the line holds a code, else a last byte at random.
        line[length] =
            next(2) === 0 ? computeMany([line.subarray(0, length)])[0].charCodeAt(0) : 0x37;
        parts.push(line, next(4) === 0 ? [0x0d, 0x0a] : [0x0a]);
    }
    parts.push([[], [0x31, 0x32], [0x31, 0x0d]][next(3)]);
    return Buffer.concat(parts.map((part) => Buffer.from(part)));
}

// `bytes` cut at a few random places, now and then one byte at a time.
function randomChunks(next, bytes) {
    const cuts = [0, bytes.length];
    for (let count = next(30); count > 0; count--) {
        const at = next(bytes.length + 1);
        cuts.push(at, ...(next(4) === 0 ? [at + 1, at + 2, at + 3] : []));
    }
    const sorted = [...new Set(cuts.map((at) => Math.min(at, bytes.length)))].sort((a, b) => a - b);
    return sorted.slice(1).map((end, i) => bytes.subarray(sorted[i], end));
}

function checked(mode, chunks, options) {
    const checker = new LineChecker(mode, options);
    return Buffer.concat([...chunks.map((chunk) => checker.push(chunk)), checker.end()]);
}

test(
    'LineChecker writes what checkdigit-batch writes, however the bytes are cut',
    withBatch,
    () => {
        assert.ok(batch, noBatch);
        const next = random(2027);
        for (let seed = 1; seed <= 8; seed++) {
            const bytes = randomBytes(seed, 2000);
            for (const mode of modes) {
                const expected = Buffer.from(batchOutput(bytes, mode));
                assert.ok(expected.length > 0);
                for (let round = 0; round < 3; round++) {
                    const chunks = randomChunks(next, bytes);
                    assert.ok(
                        checked(mode, chunks).equals(expected),
                        `${mode}, seed ${seed}, ${chunks.length} chunks`,
                    );
                }
            }
        }
        // Verify mode's reports name the file.
        const bytes = randomBytes(9, 500);
        const expected = Buffer.from(batchOutput(bytes, 'verify', 'list\t1.txt'));
        assert.match(expected.toString('latin1'), /^list\\t1\.txt:\d+: /);
        assert.ok(
            checked('verify', randomChunks(next, bytes), { name: 'list\t1.txt' }).equals(expected),
        );
    },
);

// The failing lines of checkdigit-batch -c's reports, each as [number, reason].
function reportedFailures(reports) {
    const lines = Buffer.from(reports).toString('latin1').split('\n').slice(0, -1);
    return lines.map((line) => {
        const [, number, reason] = line.match(
            /^-:(\d+): .*: (expected .|unsupported byte 0x[0-9A-F]{2} at column \d+|empty line)$/s,
        );
        return [Number(number), reason];
    });
}

// The same of verifyLines' failures, in checkdigit-batch's words.
const inWords = (failures) =>
    failures.map((failure) => [
        failure.line,
        {
            expected: () => `expected ${failure.expected}`,
            unsupported: () =>
                `unsupported byte 0x${failure.byte.toString(16).toUpperCase().padStart(2, '0')} at column ${failure.position + 1}`,
            empty: () => 'empty line',
        }[failure.reason](),
    ]);

// The verdicts of `lines` lines with these failures, in checkdigit-batch's words.
const verdictsOf = (lines, failures) => {
    const verdicts = Array(lines).fill('+');
    for (const [line, reason] of failures)
        verdicts[line - 1] = reason.startsWith('expected')
            ? reason.slice(-1)
            : reason.startsWith('unsupported')
              ? '?'
              : '-';
    return verdicts.join('');
};

test(
    "verifyLines and LineVerifier give checkdigit-batch -c's failing lines and reasons, and its count of lines",
    withBatch,
    () => {
        assert.ok(batch, noBatch);
        const next = random(2028);
        for (let seed = 11; seed <= 18; seed++) {
            const bytes = randomBytes(seed, 2000);
            const expected = reportedFailures(batchOutput(bytes, 'verify'));
            const lines = batchOutput(bytes, 'compute').length / 2;
            const verdicts = verdictsOf(lines, expected);
            assert.ok(expected.length > 100);
            const whole = verifyLines(bytes);
            assert.deepEqual(
                { ...whole, failures: inWords(whole.failures) },
                { lines, verdicts, failures: expected },
                `seed ${seed}`,
            );
            const verifier = new LineVerifier();
            const chunks = randomChunks(next, bytes);
            const parts = [...chunks.map((chunk) => verifier.push(chunk)), verifier.end()];
            assert.deepEqual(
                {
                    lines: parts.reduce((sum, part) => sum + part.lines, 0),
                    verdicts: parts.map((part) => part.verdicts).join(''),
                    failures: inWords(parts.flatMap((part) => part.failures)),
                },
                { lines, verdicts, failures: expected },
                `seed ${seed}, ${chunks.length} chunks`,
            );
            assert.throws(() => verifier.push('1'), /after end/);
        }
        // A string is its UTF-8 bytes; a position in a line is that of its character too.
        const text = '\ufeff12\r\n125\n\nx\u00e9\n\u{1f600}124\n12\u00e9';
        assert.deepEqual(
            { ...verifyLines(text) },
            {
                lines: 6,
                verdicts: '+4-???',
                failures: [
                    { line: 2, reason: 'expected', expected: '4' },
                    { line: 3, reason: 'empty' },
                    { line: 4, reason: 'unsupported', position: 1, byte: 0xc3 },
                    { line: 5, reason: 'unsupported', position: 0, byte: 0xf0 },
                    { line: 6, reason: 'unsupported', position: 2, byte: 0xc3 },
                ],
            },
        );
        assert.deepEqual(
            inWords(verifyLines(text).failures),
            reportedFailures(batchOutput(new TextEncoder().encode(text), 'verify')),
        );
        assert.deepEqual({ ...verifyLines('') }, { lines: 0, verdicts: '', failures: [] });
        assert.throws(() => verifyLines(['12']), TypeError);
    },
);

test('a string chunk is its UTF-8 bytes, a character cut between slices too', withBatch, () => {
    assert.ok(batch, noBatch);
    // Characters of two units at every place modulo the slices that the package encodes.
    const text = `\ufeff${Array.from({ length: 70_000 }, (_, i) => (i % 5 ? '12' : 'x\u{1f600}')).join('\r\n')}\u00e9`;
    const bytes = new TextEncoder().encode(text);
    for (const mode of modes) {
        const expected = Buffer.from(batchOutput(bytes, mode));
        assert.ok(
            checked(mode, [text.slice(0, 99_999), text.slice(99_999)]).equals(expected),
            mode,
        );
    }
});

test('computeLines gives what checkdigit-batch writes in each mode', withBatch, () => {
    assert.ok(batch, noBatch);
    const bytes = randomBytes(10, 3000);
    const text = '\ufeff12\r\n125\n\nx\u00e9\n\u{1f600}124';
    for (const mode of modes) {
        const expected = batchOutput(bytes, mode);
        const expectedText = Buffer.from(batchOutput(new TextEncoder().encode(text), mode));
        if (mode === 'compute') {
            const checks = Buffer.from(expected).toString('latin1').replaceAll('\n', '');
            assert.equal(computeLines(bytes, mode), checks);
            assert.equal(computeLines(bytes), checks, 'without a mode');
            assert.equal(
                computeLines(text, mode),
                expectedText.toString('latin1').replaceAll('\n', ''),
            );
        } else {
            assert.deepEqual(computeLines(bytes, mode), expected, mode);
            assert.equal(
                computeLines(text, mode),
                expectedText.toString('utf8'),
                `${mode}, a string`,
            );
        }
    }
    assert.equal(computeLines('12\n125\n', 'verify', { name: 'in' }), 'in:2: 125: expected 4\n');
});

test(
    'a file read by a stream: LineChecker answers the lines that chunks cut, computeLines on each chunk miscounts',
    withBatch,
    async () => {
        assert.ok(batch, noBatch);
        const dir = mkdtempSync(join(tmpdir(), 'pruefziffer-'));
        try {
            const file = join(dir, 'codes.txt');
            const next = random(200_000);
            const lines = Array.from({ length: 200_000 }, () =>
                String(next(1e9)).padStart(1 + next(12), '0'),
            );
            writeFileSync(file, `${lines.join('\n')}\n`);
            const expected = Buffer.from(
                batchOutput(Buffer.from(`${lines.join('\n')}\n`), 'append'),
            );
            const checker = new LineChecker('append');
            const written = [];
            let perChunk = '';
            for await (const chunk of createReadStream(file)) {
                written.push(checker.push(chunk));
                perChunk += computeLines(chunk);
            }
            written.push(checker.end());
            assert.ok(Buffer.concat(written).equals(expected));
            // A chunk of 64 KiB ends inside a line nearly always: read on its own, each such line
            // counts twice.
            assert.notEqual(perChunk.length, lines.length);
            assert.equal(computeLines(lines.join('\n')).length, lines.length);
        } finally {
            rmSync(dir, { recursive: true });
        }
    },
);

test('failureReport writes the report of a line as checkdigit-batch -c does', withBatch, () => {
    assert.ok(batch, noBatch);
    const bytes = randomBytes(12, 3000).subarray(3);
    const expected = Buffer.from(batchOutput(bytes, 'verify', 'f.txt')).toString('latin1');
    // The file's lines as the tool reads them.
    const lines = [];
    for (let at = 0; at < bytes.length;) {
        const lf = bytes.indexOf(0x0a, at);
        const end = lf < 0 ? bytes.length : lf;
        const cr = lf >= 0 && end > at && bytes[end - 1] === 0x0d;
        lines.push(bytes.subarray(at, cr ? end - 1 : end));
        at = end + 1;
    }
    const reports = lines.map((line, i) => failureReport(line, { name: 'f.txt', number: i + 1 }));
    assert.ok(reports.includes(null), 'some lines hold');
    assert.equal(reports.filter((report) => report !== null).join(''), expected);
    // A line end inside a code is a byte like any other, shown escaped.
    assert.equal(failureReport('12\n4'), '-:1: 12\\n4: unsupported byte 0x0A at column 3\n');
    assert.equal(failureReport('124', { name: 'x' }), null);
    assert.equal(failureReport('', { number: 7 }), '-:7: : empty line\n');
});

test('LineChecker refuses an unknown mode, a chunk that is no text, and a push after end', () => {
    for (const mode of [undefined, 'check', '-c', 1, null]) {
        assert.throws(() => new LineChecker(mode), {
            name: 'TypeError',
            message: /^pruefziffer: LineChecker's mode is 'compute', 'append' or 'verify', not /,
        });
    }
    assert.throws(() => computeLines('12', 'check'), {
        name: 'TypeError',
        message: "pruefziffer: computeLines's mode is 'compute', 'append' or 'verify', not 'check'",
    });
    assert.throws(() => new LineChecker('verify', { name: 12 }), { name: 'TypeError' });
    const checker = new LineChecker('compute');
    for (const chunk of [undefined, 12, ['12'], new Uint16Array(1)]) {
        assert.throws(() => checker.push(chunk), {
            name: 'TypeError',
            message: /^pruefziffer: LineChecker.push takes a string or a Uint8Array, not /,
        });
    }
    assert.deepEqual(checker.push('12\n5'), new TextEncoder().encode('4\n'));
    assert.deepEqual(checker.end(), new TextEncoder().encode('1\n'));
    assert.throws(() => checker.push('1'), { message: 'pruefziffer: LineChecker.push after end' });
    assert.throws(() => checker.end(), { message: 'pruefziffer: LineChecker.end after end' });
});
