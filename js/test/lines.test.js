// computeLines: a text's lines as checkdigit-batch reads a file, each line's check character in
// one string; against the shared table of cases, computeMany, and the native checkdigit-batch.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

import { batch, cases, importPackage, noBatch, packageDir } from './package.mjs';

const { compute, computeLines, computeMany } = await importPackage('pruefziffer.js');
const { default: modulesHex } = await importPackage('pruefziffer_wasm.js');

const encode = (text) => new TextEncoder().encode(text);
const latin1 = (text) => new Uint8Array(Buffer.from(text, 'latin1'));

// computeLines of a text given as a string and as its UTF-8 bytes.
function assertLines(text, expected, message) {
    assert.equal(computeLines(text), expected, message);
    assert.equal(computeLines(encode(text)), expected, `bytes: ${message}`);
}

test('each line of the shared cases gives its check character', () => {
    // Codes that hold a line end would be more than one line.
    const lines = cases.filter(({ code }) => !code.includes(0x0a) && !code.includes(0x0d));
    assert.ok(lines.length > 20);
    const text = lines.map(({ code }) => `${Buffer.from(code).toString('latin1')}\n`).join('');
    const expected = lines.map(({ check }) => check).join('');
    assert.equal(computeLines(latin1(text)), expected);
    assert.equal(computeLines(latin1(text.replaceAll('\n', '\r\n'))), expected, 'CR LF');
});

test('lines are read as checkdigit-batch reads a file', () => {
    const rows = [
        ['', '', 'no lines at all'],
        ['\n', '0', 'an empty line'],
        ['12', '4', 'a last line without LF counts'],
        ['12\n5', '41', 'a last line without LF after others'],
        ['12\r\n5\r\n', '41', "a CR before the LF is not the line's"],
        ['\r\n\r\n', '00', 'lines of nothing but CR'],
        ['12\r\r\n', '?', 'only the CR right before the LF is dropped'],
        ['12\r', '?', 'a CR at the end of a last line without LF is its own'],
        ['1\r2\n', '?', 'a CR inside a line is unsupported'],
        ['\ufeff12\n5\n', '41', 'a byte order mark at the start is not part of the first line'],
        ['\ufeff', '', 'nothing but a byte order mark'],
        ['12\n\ufeff5\n', '4?', 'a byte order mark anywhere else is'],
        ['\ufeff\ufeff12\n', '?', 'only one byte order mark is skipped'],
        ['DE-12*ab\n\u00e9\n1 2\nx', '9??0', 'strings outside ASCII, unsupported bytes, letters'],
    ];
    for (const [text, expected, shows] of rows) {
        assertLines(text, expected, shows);
    }
    // A string's lone surrogate is not a code's character, whatever its UTF-8 would be.
    assert.equal(computeLines('12\n\ud800\n\udc005\n'), '4??');
});

test('a Uint8Array from another realm, a Buffer and a view into a larger buffer are bytes', () => {
    assert.equal(
        computeLines(vm.runInNewContext('new Uint8Array([0x31, 0x32, 0x0a, 0x35])')),
        '41',
    );
    assert.equal(computeLines(Buffer.from('12\n5\n')), '41');
    assert.equal(computeLines(encode('99\n12\n5\n77').subarray(3, 8)), '41');
});

test('computeLines takes a string or a Uint8Array and nothing else', () => {
    for (const text of [
        undefined,
        null,
        12,
        ['12'],
        new String('12'),
        new Uint16Array([0x31]),
        new ArrayBuffer(1),
    ]) {
        assert.throws(
            () => computeLines(text),
            {
                name: 'TypeError',
                message: /^pruefziffer: computeLines takes a string or a Uint8Array/,
            },
            String(text),
        );
    }
});

test('a text cut where the package cuts it, even inside a character, gives the same answers', () => {
    // Lines of 1, 3 and 1 units, the second with a surrogate pair, each with its LF: after a first
    // line of 0 to 7 characters, the pairs start at every place modulo 8, so that in one of the
    // texts each place where the package cuts a string into pieces of a power of two falls inside
    // a pair; each text is longer than a chunk of bytes too.
    for (let first = 0; first < 8; first++) {
        const lines = [
            '1'.repeat(first),
            ...Array.from({ length: 150_000 }, (_, i) => ['1', 'x\u{1f600}', '5'][i % 3]),
        ];
        assertLines(
            `${lines.join('\n')}\n`,
            computeMany(lines).join(''),
            `a first line of ${first}`,
        );
    }
});

// A random text: mostly short codes of the supported characters, with empty lines, CR LF line
// ends, now and then any other byte or character but LF, and lines far longer than a chunk.
function randomText(seed, lineCount, { longLines = false } = {}) {
    let state = seed;
    const random = (n) => {
        state = (state * 1103515245 + 12345) % 2147483648;
        return Math.floor((state / 2147483648) * n);
    };
    const alphabet = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ*-';
    const others = [
        ' ',
        '+',
        '?',
        '\u0000',
        '\t',
        '\r',
        '\u007f',
        '\u00fc',
        '\u212a',
        '\u0131',
        '\u{1f600}',
        '\ufeff',
    ];
    const lines = [];
    for (let i = 0; i < lineCount; i++) {
        const long = longLines && random(lineCount / 3) === 0;
        const length = long ? (1 << 20) + random(1 << 21) : random(40);
        let line = '';
        for (let chunk = ''; line.length < length; line += chunk) {
            const run = Math.min(length - line.length, 1 + random(long ? 100_000 : 4));
            chunk =
                random(long ? 20 : 200) === 0
                    ? others[random(others.length)]
                    : alphabet[random(alphabet.length)].repeat(run);
        }
        lines.push(line + (random(4) === 0 ? '\r\n' : '\n'));
    }
    // Now and then the last line has no LF.
    return lines.join('').slice(0, random(3) === 0 ? -1 : undefined);
}

// The lines of a text by the rules computeLines follows, for computeMany.
function splitLines(text) {
    const lines = text.split('\n');
    const last = lines.pop();
    return [...lines.map((line) => line.replace(/\r$/, '')), ...(last === '' ? [] : [last])];
}

test('computeLines agrees with computeMany on random text', () => {
    for (let seed = 1; seed <= 6; seed++) {
        const text = randomText(seed, 20_000, { longLines: seed > 4 });
        const expected = computeMany(splitLines(text)).join('');
        assert.ok(expected.includes('?') && expected.includes('0'));
        assertLines(text, expected, `seed ${seed}`);
    }
});

test('outside Node, where short strings are written by a loop, the answers are the same', () => {
    // The CommonJS entry in a context of its own, which has no `process`, as a browser has none.
    const module = { exports: {} };
    const context = vm.createContext({
        TextEncoder,
        TextDecoder,
        module,
        exports: module.exports,
        require: () => modulesHex,
    });
    vm.runInContext(readFileSync(join(packageDir, 'pruefziffer.cjs'), 'utf8'), context);
    assert.equal(vm.runInContext('typeof process', context), 'undefined');
    for (let seed = 21; seed <= 23; seed++) {
        const text = randomText(seed, 20_000, { longLines: seed === 23 });
        assert.equal(module.exports.computeLines(text), computeLines(text), `seed ${seed}`);
        const ascii = text.replace(/[^\n\r -~]/gu, '');
        assert.equal(
            module.exports.computeLines(ascii),
            computeLines(ascii),
            `ASCII, seed ${seed}`,
        );
        // Codes of every length, which computeMany writes into memory in runs, and compute the long
        // ones by themselves.
        const codes = splitLines(text);
        // (The context's arrays are of its own realm: their contents are compared as one string.)
        assert.equal(module.exports.computeMany(codes).join(''), computeMany(codes).join(''));
        const long = codes.filter((code) => code.length > 40);
        assert.equal(
            long.map((code) => module.exports.compute(code)).join(''),
            long.map((code) => compute(code)).join(''),
        );
    }
});

test('the SIMD128 and the scalar line module give the same bytes, and call nothing but the package', () => {
    const bytes = encode(randomText(7, 50_000));
    const results = [modulesHex.linesSimd128, modulesHex.linesScalar].map((hex) => {
        const module = new WebAssembly.Module(Buffer.from(hex, 'hex'));
        // No call of WASI, nor of anything else but where the output and the messages go.
        assert.deepEqual(
            WebAssembly.Module.imports(module).map(({ module, name }) => `${module}.${name}`),
            ['env.write_output', 'env.tell'],
        );
        let exports;
        const written = [];
        exports = new WebAssembly.Instance(module, {
            env: {
                write_output: (at, size) =>
                    written.push(Buffer.from(exports.memory.buffer, at, size).toString('latin1')),
                tell: () => assert.fail('no table, no message'),
            },
        }).exports;
        exports._initialize();
        // Each mode, with the check characters alone too, in pieces of the most a checker takes.
        const capacity = exports.lines_capacity();
        for (const [mode, checkCharacters] of [
            [0, 0],
            [1, 0],
            [2, 0],
            [0, 1],
        ]) {
            const lines = exports.lines_create(mode, 0, 0, checkCharacters);
            const at = exports.lines_buffer(lines);
            for (let start = 0; start < bytes.length; start += capacity) {
                const piece = bytes.subarray(start, start + capacity);
                new Uint8Array(exports.memory.buffer).set(piece, at);
                exports.lines_take(lines, piece.length);
            }
            exports.lines_end(lines);
        }
        return written.join('');
    });
    assert.ok(results[0].length > bytes.length);
    assert.equal(results[0], results[1]);
});

test(
    'computeLines gives what checkdigit-batch writes for the same bytes',
    { skip: !batch && !process.env.CI && noBatch },
    () => {
        assert.ok(batch, noBatch);
        for (const [seed, lineCount, longLines, start] of [
            [11, 100_000, false, '\ufeff'],
            [12, 300, true, ''],
        ]) {
            const bytes = encode(start + randomText(seed, lineCount, { longLines }));
            const output = execFileSync(batch, [], { input: bytes, maxBuffer: 1 << 24 });
            const expected = output.toString('latin1').replaceAll('\n', '');
            assert.equal(output.length, 2 * expected.length, 'one character and an LF a line');
            assert.equal(computeLines(bytes), expected, `seed ${seed}`);
        }
    },
);
