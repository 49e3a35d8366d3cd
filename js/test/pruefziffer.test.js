// The package's tests, run by `node --test` on the package that CHECKDIGIT_PACKAGE names (the
// staged build by default), so that the same tests check the tarball once installed.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { test } from 'node:test';
import vm from 'node:vm';

import { batch, cases, importPackage, noBatch, packageDir, sourceDir } from './package.mjs';

const esModule = await importPackage('pruefziffer.js');
const { compute, isValid, append, computeMany, computeLines, firstUnsupported, CheckDigitState } =
    esModule;
const {
    default: { library: moduleHex },
} = await importPackage('pruefziffer_wasm.js');
const header = readFileSync(join(sourceDir, 'include', 'check_digit.h'), 'latin1');

const bytes = (text) => new TextEncoder().encode(text);

const textCases = cases.filter(({ text }) => text !== null);

test('the check character of each code, given as a string or as its bytes', () => {
    for (const { code, text, check, note } of cases) {
        assert.equal(compute(code), check, `bytes: ${note}`);
        if (text !== null) {
            assert.equal(compute(text), check, note);
        }
    }
});

// Characters whose UTF-16 unit, cut to its low byte, would be a supported one: U+212A KELVIN SIGN
// to '*', U+0131 to '1', U+0141 to 'A', U+0161 to 'a'. Each must count as unsupported.
const nonAscii = [
    '\u212a',
    '\u0131',
    'A\u0141',
    'b\u0161',
    '\u00e9',
    'Pr\u00fcfziffer',
    '\u00ff',
    '\uff11',
    '12\u{1f600}',
    '\ud800',
    '1\udc00',
];

test('a string with a character outside ASCII gives ?', () => {
    for (const code of nonAscii) {
        assert.equal(compute(code), '?', JSON.stringify(code));
    }
});

test('a byte above 0x7F gives ?, wherever it stands', () => {
    for (let byte = 0x80; byte <= 0xff; byte++) {
        assert.equal(compute(Uint8Array.of(byte)), '?', `byte ${byte}`);
        assert.equal(compute(Uint8Array.of(0x31, 0x32, byte, 0x33)), '?', `byte ${byte} inside`);
    }
});

test('a code with its check character is valid, and one with any other is not', () => {
    for (const { text: code, check } of textCases.filter(({ check }) => check !== '?')) {
        for (const last of '0123456789?*Aa') {
            const expected = last === check;
            const name = JSON.stringify(code + last);
            assert.equal(isValid(code + last), expected, name);
            assert.equal(isValid(bytes(code + last)), expected, `bytes of ${name}`);
        }
    }
});

test('an empty code, or one with an unsupported character, is never valid', () => {
    for (const code of ['', '?', '1 2?', 'x?', '1 24', '\u00e94', '1\u0132']) {
        assert.equal(isValid(code), false, JSON.stringify(code));
        assert.equal(isValid(bytes(code)), false, `bytes of ${JSON.stringify(code)}`);
    }
    assert.equal(isValid(Uint8Array.of(0x31, 0x80)), false);
});

test('firstUnsupported points at the character that makes the check ?', () => {
    for (const { code, text, check, note } of cases) {
        const at = firstUnsupported(code);
        assert.equal(at === code.length, check !== '?', note);
        assert.notEqual(compute(code.subarray(0, at)), '?', note);
        if (text !== null) {
            assert.equal(firstUnsupported(text), at, `string: ${note}`);
        }
    }
    // A string counts UTF-16 units: the characters before the first unsupported one are ASCII.
    assert.equal(firstUnsupported('AB\u00e9C'), 2);
    assert.equal(firstUnsupported('12\u{1F600}'), 2);
    assert.equal(firstUnsupported(''), 0);
    // Long strings are written into memory in pieces, which may cut a surrogate pair.
    for (let at = (1 << 17) - 3; at < (1 << 17) + 2; at++) {
        const code = `${'7'.repeat(at)}\u{1F600}${'7'.repeat(9)}`;
        assert.equal(firstUnsupported(code), at, `a pair at ${at}`);
        assert.equal(compute(code), '?', `a pair at ${at}`);
    }
});

test('append gives the code and its check character, of the type of the code', () => {
    assert.equal(append('DE-12*ab'), 'DE-12*ab9');
    assert.equal(append(''), '0');
    assert.equal(append('1 2'), '1 2?');
    const code = bytes('DE-12*ab');
    const appended = append(code);
    assert.ok(appended instanceof Uint8Array);
    assert.deepEqual(appended, bytes('DE-12*ab9'));
    assert.deepEqual(code, bytes('DE-12*ab'), 'the code itself is left as it was');
    assert.deepEqual(append(new Uint8Array(0)), bytes('0'));
    assert.deepEqual(append(Uint8Array.of(0x31, 0xff)), Uint8Array.of(0x31, 0xff, 0x3f));
});

test('a view into a larger buffer is read from its own offset and length', () => {
    const buffer = bytes('xx13yy');
    assert.equal(compute(buffer.subarray(2, 4)), '5');
    assert.equal(isValid(buffer.subarray(2, 4)), false);
    assert.equal(isValid(bytes('xx135y').subarray(2, 5)), true);
    assert.deepEqual(append(buffer.subarray(2, 4)), bytes('135'));
});

const wrongCodes = [
    undefined,
    null,
    12,
    12n,
    true,
    Symbol('12'),
    {},
    ['1', '2'],
    new String('12'),
    new Int8Array([0x31]),
    new Uint16Array([0x31]),
    new ArrayBuffer(1),
    new DataView(new ArrayBuffer(1)),
];

test('anything but a string or a Uint8Array as a code throws a TypeError', () => {
    for (const f of [compute, isValid, append]) {
        for (const code of wrongCodes) {
            assert.throws(() => f(code), TypeError, `${f.name}(${String(code)})`);
        }
        assert.throws(() => f(), TypeError, `${f.name}()`);
    }
});

test('computeMany takes any iterable of codes, and gives their checks in order', () => {
    assert.deepEqual(
        computeMany(cases.map(({ code }) => code)),
        cases.map(({ check }) => check),
    );
    assert.deepEqual(
        computeMany(textCases.map(({ text }) => text)),
        textCases.map(({ check }) => check),
    );
    assert.deepEqual(computeMany(new Set(['12', 'DE-12*ab'])), ['4', '9']);
    assert.deepEqual(
        computeMany(
            (function* () {
                yield '12';
                yield bytes('1 2');
                yield '5';
            })(),
        ),
        ['4', '?', '1'],
    );
    assert.deepEqual(computeMany([]), []);
    assert.deepEqual(computeMany(['12', '\u212a', '\u0131', '5']), ['4', '?', '?', '1']);
    assert.deepEqual(computeMany(['', '', '12', '']), ['0', '0', '4', '0']);
});

test('computeMany throws a TypeError for a single code, a non-iterable or a wrong code', () => {
    // A single code is iterable too, by characters or bytes, but is not a list of codes.
    const singleCodes = [
        '12',
        new String('12'),
        vm.runInNewContext("new String('12')"),
        bytes('12'),
        Buffer.from('12'),
        vm.runInNewContext('new Uint8Array([0x31, 0x32])'),
    ];
    for (const codes of [...singleCodes, undefined, null, 12, {}, { length: 1, 0: '1' }]) {
        assert.throws(
            () => computeMany(codes),
            {
                name: 'TypeError',
                message: /^pruefziffer: computeMany takes an iterable of codes, not /,
            },
            String(codes),
        );
    }
    for (const code of wrongCodes) {
        assert.throws(
            () => computeMany(['12', bytes('5'), code, '7']),
            {
                name: 'TypeError',
                message: /computeMany's item 2: a code is a string or a Uint8Array/,
            },
            String(code),
        );
    }
});

test('computeMany reads each code once, though a getter gives another value each time', () => {
    // Read again, element 0 would be 'xxxxxxxxx' and shift where the codes after it are found.
    let reads = 0;
    const codes = ['', 'BBBB', '12'];
    Object.defineProperty(codes, 0, { get: () => (++reads === 1 ? 'x' : 'xxxxxxxxx') });
    assert.deepEqual(computeMany(codes), ['0', '0', '4']);
    assert.equal(reads, 1);
});

test('a Uint8Array from another realm is a code, and other typed arrays from there are not', () => {
    const realm = vm.createContext({});
    const code = vm.runInContext('new Uint8Array([0x31, 0x32])', realm);
    assert.ok(!(code instanceof Uint8Array), 'the array is not of this realm');
    assert.equal(compute(code), '4');
    assert.equal(isValid(vm.runInContext('new Uint8Array([0x31, 0x32, 0x34])', realm)), true);
    assert.deepEqual(append(code), bytes('124'));
    assert.deepEqual(computeMany([code, '5']), ['4', '1']);
    for (const other of [
        'new Int8Array([0x31])',
        'new Uint8ClampedArray([0x31])',
        "Object.defineProperty(new DataView(new ArrayBuffer(1)), Symbol.toStringTag, { value: 'Uint8Array' })",
        "({ [Symbol.toStringTag]: 'Uint8Array', length: 1, 0: 0x31 })",
    ]) {
        assert.throws(() => compute(vm.runInContext(other, realm)), TypeError, other);
    }
});

test('the CommonJS entry is the same package for require()', () => {
    const required = createRequire(import.meta.url)(join(packageDir, 'pruefziffer.cjs'));
    assert.deepEqual(Object.keys(required).sort(), Object.keys(esModule).sort());
    const codes = textCases.map(({ text }) => text);
    assert.deepEqual(
        required.computeMany(codes),
        textCases.map(({ check }) => check),
    );
    assert.deepEqual(
        codes.map((code) => required.append(bytes(code))),
        codes.map((code) => append(bytes(code))),
    );
    assert.deepEqual(codes.map(required.firstUnsupported), codes.map(firstUnsupported));
    assert.equal(required.isValid('DE-12*ab9'), true);
    assert.throws(() => required.computeMany(['12', 5]), /computeMany's item 1/);
});

test('long codes, and short ones after them, read right', () => {
    // '1' n times: n/2 doubled 1s and n/2 plain ones.
    const ones = '1'.repeat(2_000_000);
    assert.equal(compute(ones), '0');
    assert.equal(compute(ones + '1'), '2');
    assert.equal(compute(bytes(ones).subarray(1)), '9');
    assert.equal(isValid(ones + '0'), true);
    assert.equal(compute('12'), '4');
    assert.equal(compute('1'.repeat(1_000_000) + '\u00e9'), '?');
    // A string's bytes are more than its characters only when it holds others than ASCII.
    assert.equal(firstUnsupported(`12${'\u20ac'.repeat(1_000_000)}`), 2);
    // Runs of codes that cross the lengths at which computeMany starts a new run.
    const long = ['12', '1'.repeat(700_001), 'DE-12*ab', '1'.repeat(700_000), '5', ones, 'a'];
    assert.deepEqual(
        computeMany(long),
        long.map((code) => compute(code)),
    );
    assert.deepEqual(computeMany(long), ['4', '2', '9', '0', '1', '0', '5']);
    // Codes of many chunks, alone and among others.
    const huge = '1'.repeat(6_000_000);
    assert.equal(compute(huge), '0');
    assert.equal(compute(`${huge}\u00e9`), '?');
    assert.equal(compute(`${huge}12`), '4');
    assert.equal(compute('12'), '4');
    assert.deepEqual(
        computeMany(['12', huge, '12', `${huge}\u00e9`, 'DE-12*ab', bytes(huge), '5']),
        ['4', '0', '4', '?', '9', '0', '1'],
    );
    assert.equal(isValid(`${huge}0`), true);
    // Codes longer than a chunk go into memory a piece at a time, which may cut a surrogate pair.
    const chunk = 1 << 20;
    for (const [code, valid, first] of [
        [bytes(`${huge}0`), true, huge.length + 1],
        [`${huge}1`, false, huge.length + 1],
        [`${huge}?`, false, huge.length],
        [`${huge}\u00e9`, false, huge.length],
        [`1\u00e9${huge}0`, false, 1],
        [`${'7'.repeat(chunk - 1)}\u{1F600}${huge}0`, false, chunk - 1],
        [`${'7'.repeat(chunk)}\u{1F600}${huge}0`, false, chunk],
        [bytes(`${'7'.repeat(chunk - 1)}\u00e9${huge}0`), false, chunk - 1],
    ]) {
        const shows = `${code.length} long, first unsupported at ${first}`;
        assert.equal(isValid(code), valid, shows);
        assert.equal(firstUnsupported(code), first, shows);
    }
});

// A code of 2 GiB is longer than the library takes in one call, and than a view that
// TextEncoder.encodeInto writes into in Node 20; it is read a chunk at a time, and strings after
// it must still be read. It needs about 4 GiB of memory: set CHECKDIGIT_LARGE_MEMORY=1 to run it.
test(
    'strings after a code of 2 GiB are read right',
    {
        skip: !process.env.CHECKDIGIT_LARGE_MEMORY && 'set CHECKDIGIT_LARGE_MEMORY=1 to run it',
    },
    () => {
        const huge = new Uint8Array(2 ** 31).fill(0x30);
        assert.equal(compute(huge), '0');
        assert.deepEqual(computeMany(['12', huge, '5']), ['4', '0', '1']);
        assert.equal(compute('12'), '4');
        assert.equal(isValid('124'), true);
        assert.deepEqual(computeMany(['12', 'DE-12*ab']), ['4', '9']);
    },
);

test('the module exports the C functions of the header and nothing else, and is small', () => {
    const module = new WebAssembly.Module(Buffer.from(moduleHex, 'hex'));
    const declared = [...header.matchAll(/^CHECK_DIGIT_API [^(]*?\b(\w+)\(/gm)].map((m) => m[1]);
    assert.ok(declared.includes('compute_check_digit'));
    assert.deepEqual(
        WebAssembly.Module.exports(module)
            .map((e) => e.name)
            .sort(),
        declared.sort(),
    );
    assert.deepEqual(
        WebAssembly.Module.imports(module).map((i) => i.name),
        ['memory'],
    );
    // Browsers compile a module synchronously on the main thread only up to 4 KiB.
    assert.ok(moduleHex.length / 2 <= 4096, `the module has ${moduleHex.length / 2} bytes`);
});

test('the package has the version of the library', () => {
    const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
    const version = execFileSync('sh', [join(sourceDir, 'packaging', 'version.sh')], {
        encoding: 'utf8',
    });
    assert.equal(manifest.version, version.trimEnd());
});

test('no call grows the memory, whatever the length of its code', () => {
    // Growing a memory detaches its buffer, which slows every access to a typed array in the
    // process from then on: a code longer than a chunk goes into memory a chunk at a time.
    const { grow } = WebAssembly.Memory.prototype;
    let grown = 0;
    WebAssembly.Memory.prototype.grow = function countedGrow(...pages) {
        grown++;
        return grow.apply(this, pages);
    };
    try {
        const chunk = 1 << 20;
        const ones = '1'.repeat(3 * chunk);
        // n 1s, n even: n/2 doubled and n/2 plain, a sum of 3n/2.
        const long = [
            ['12', '4'],
            [ones, '2'],
            [`${ones}\u20ac`, '?'],
            ['\u20ac'.repeat(chunk), '?'],
            [`${'\u20ac'.repeat(chunk)}1`, '?'],
            [bytes(`${ones}1`), '4'],
            ['x'.repeat(60_000), '0'],
            ['1'.repeat(chunk), '4'],
            [`${'7'.repeat(chunk)}\u{1F600}`, '?'],
            ['5', '1'],
        ];
        const codes = long.map(([code]) => code);
        const checks = long.map(([, check]) => check);
        assert.deepEqual(computeMany(codes), checks);
        assert.deepEqual(
            codes.map((code) => compute(code)),
            checks,
        );
        assert.deepEqual(
            codes.map((code) => isValid(append(code))),
            checks.map((check) => check !== '?'),
        );
        assert.deepEqual(codes.map(firstUnsupported), [
            2,
            3 * chunk,
            3 * chunk,
            0,
            0,
            3 * chunk + 1,
            60_000,
            chunk,
            chunk,
            1,
        ]);
        assert.equal(computeLines(`${ones}\n${ones}1`), '24');
        assert.equal(new CheckDigitState().feed(ones).feed(bytes(ones)).finish(), '4');
    } finally {
        WebAssembly.Memory.prototype.grow = grow;
    }
    assert.equal(grown, 0);
});

// Random codes: mostly the supported characters, sometimes any other byte or character but the
// line ends, which the batch tool reads as the ends of codes.
function randomCodes(count, seed) {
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
        '/',
        ':',
        '@',
        '[',
        '`',
        '{',
        '\u0000',
        '\t',
        '\u007f',
        '\u00fc',
        '\u212a',
        '\u0131',
        '\u{1f600}',
    ];
    const codes = [];
    for (let i = 0; i < count; i++) {
        let code = '';
        for (let length = random(24); length > 0; length--) {
            code +=
                random(200) === 0
                    ? others[random(others.length)]
                    : alphabet[random(alphabet.length)];
        }
        codes.push(code);
    }
    return codes;
}

test(
    'computeMany agrees with the native checkdigit-batch on random codes',
    { skip: !batch && !process.env.CI && noBatch },
    () => {
        assert.ok(batch, noBatch);
        const codes = randomCodes(50_000, 13);
        const input = Buffer.from(codes.map((code) => code + '\n').join(''), 'utf8');
        const output = execFileSync(batch, [], { input, maxBuffer: 1 << 24 }).toString('latin1');
        const expected = output.split('\n').slice(0, -1);
        assert.equal(expected.length, codes.length);
        assert.ok(expected.includes('?') && expected.includes('0'), 'the codes reach both answers');
        assert.deepEqual(computeMany(codes), expected);
        assert.deepEqual(computeMany(codes.map(bytes)), expected);
        assert.deepEqual(
            codes.map((code) => compute(code)),
            expected,
        );
    },
);
