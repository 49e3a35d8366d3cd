// validate: the code back when it ends in its check character, else an InvalidCodeError that says
// why, as checkdigit-batch -c says why a line fails; against the shared cases, the native
// checkdigit-batch, and codes longer than the package writes into memory at once.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { test } from 'node:test';
import vm from 'node:vm';

import { batch, cases, importPackage, noBatch } from './package.mjs';

const { compute, firstUnsupported, InvalidCodeError, isValid, validate } =
    await importPackage('pruefziffer.js');

const bytes = (text) => new TextEncoder().encode(text);

// What validate throws for a code, as a plain object, or 'valid' when it returns the code itself.
function outcome(code) {
    try {
        assert.equal(validate(code), code, 'the code itself comes back');
        return 'valid';
    } catch (error) {
        assert.ok(error instanceof InvalidCodeError && error instanceof Error, String(error));
        assert.equal(error.name, 'InvalidCodeError');
        const { message, reason, position, expected } = error;
        return { message, reason, position, expected };
    }
}

const unsupported = (position, message) => ({
    message,
    reason: 'unsupported',
    position,
    expected: undefined,
});
const expected = (check) => ({
    message: `expected ${check}`,
    reason: 'expected',
    position: undefined,
    expected: check,
});
const empty = { message: 'empty code', reason: 'empty', position: undefined, expected: undefined };

test('validate says why a code fails, in the words of checkdigit-batch -c', () => {
    for (const [code, wanted] of [
        ['124', 'valid'],
        ['DE-12*ab9', 'valid'],
        ['125', expected('4')],
        ['DE-12*ab?', unsupported(8, 'unsupported character U+003F at column 9')],
        ['', empty],
        ['0', 'valid'],
        ['1', expected('0')],
        // The first unsupported character is the reason, wherever it stands and whatever the last.
        ['1 24', unsupported(1, 'unsupported character U+0020 at column 2')],
        ['1 2?', unsupported(1, 'unsupported character U+0020 at column 2')],
        ['12+', unsupported(2, 'unsupported character U+002B at column 3')],
        ['?', unsupported(0, 'unsupported character U+003F at column 1')],
        // A string names the character, and counts UTF-16 units as firstUnsupported does: every
        // character before it is ASCII.
        ['Pr\u00fcfziffer', unsupported(2, 'unsupported character U+00FC at column 3')],
        ['12\u{1F600}4', unsupported(2, 'unsupported character U+1F600 at column 3')],
        ['12\ud8004', unsupported(2, 'unsupported character U+D800 at column 3')],
        ['\u212a', unsupported(0, 'unsupported character U+212A at column 1')],
        // Bytes name the byte, as checkdigit-batch does.
        [bytes('125'), expected('4')],
        [bytes('Pr\u00fcfziffer'), unsupported(2, 'unsupported byte 0xC3 at column 3')],
        [
            Uint8Array.of(0x31, 0x32, 0x00, 0x34),
            unsupported(2, 'unsupported byte 0x00 at column 3'),
        ],
        [Uint8Array.of(0x31, 0xff), unsupported(1, 'unsupported byte 0xFF at column 2')],
        [new Uint8Array(0), empty],
        [bytes('xx125y').subarray(2, 5), expected('4')],
        [vm.runInNewContext('new Uint8Array([0x31, 0x32, 0x35])'), expected('4')],
    ]) {
        assert.deepEqual(outcome(code), wanted, JSON.stringify(code));
    }
});

test('validate agrees with isValid and firstUnsupported on every shared case', () => {
    for (const { code, text, check, note } of cases) {
        for (const last of [check === '?' ? '0' : check, '5', '?']) {
            for (const form of [Uint8Array.of(...code, last.charCodeAt(0)), text && text + last]) {
                if (!form) {
                    continue;
                }
                const got = outcome(form);
                assert.equal(got === 'valid', isValid(form), note);
                if (got !== 'valid') {
                    const first = firstUnsupported(form);
                    assert.equal(
                        got.reason,
                        first < form.length ? 'unsupported' : 'expected',
                        note,
                    );
                    assert.equal(got.position, first < form.length ? first : undefined, note);
                    assert.equal(
                        got.expected,
                        first < form.length ? undefined : compute(code),
                        note,
                    );
                }
            }
        }
    }
});

test('validate reads a code longer than the package writes into memory at once', () => {
    const chunk = 1 << 20;
    const huge = '1'.repeat(3 * chunk);
    // 3 * 2^20 1s: half of them doubled, a sum of 4.5 * 2^20, which ends in 2.
    for (const [code, wanted] of [
        [`${huge}2`, 'valid'],
        [bytes(`${huge}2`), 'valid'],
        [`${huge}3`, expected('2')],
        [bytes(`${huge}3`), expected('2')],
        [
            `${huge}?`,
            unsupported(3 * chunk, `unsupported character U+003F at column ${3 * chunk + 1}`),
        ],
        [
            `${'7'.repeat(chunk - 1)}\u{1F600}${huge}`,
            unsupported(chunk - 1, `unsupported character U+1F600 at column ${chunk}`),
        ],
        [
            bytes(`${'7'.repeat(chunk)}\u00e9${huge}`),
            unsupported(chunk, `unsupported byte 0xC3 at column ${chunk + 1}`),
        ],
    ]) {
        assert.deepEqual(outcome(code), wanted, `${code.length} long`);
    }
});

test('validate throws a TypeError for anything but a string or a Uint8Array', () => {
    for (const code of [
        undefined,
        null,
        125,
        ['1', '2', '5'],
        new String('125'),
        new Int8Array([0x31]),
    ]) {
        assert.throws(() => validate(code), TypeError, String(code));
    }
});

// The shared cases as lines (but those that hold a line end), each followed by its check
// character, by another and by '?', and alone.
test(
    'validate gives the reasons that checkdigit-batch -c gives for the same bytes',
    { skip: !batch && !process.env.CI && noBatch },
    () => {
        assert.ok(batch, noBatch);
        const lines = [];
        for (const { code, check } of cases) {
            if (!code.includes(0x0a) && !code.includes(0x0d)) {
                const ends = [check === '?' ? '0' : check, check === '4' ? '5' : '4', '?', ''];
                lines.push(...ends.map((end) => Uint8Array.of(...code, ...bytes(end))));
            }
        }
        const input = Buffer.concat(lines.flatMap((line) => [line, Buffer.from('\n')]));
        let output = '';
        try {
            execFileSync(batch, ['-c'], { input, stdio: ['pipe', 'pipe', 'ignore'] });
        } catch (error) {
            assert.equal(error.status, 1);
            output = error.stdout.toString('latin1');
        }
        // -:LINE: CODE: REASON, where the reason is the last of the fields.
        const reasons = new Map(
            output
                .split('\n')
                .slice(0, -1)
                .map((report) => [
                    Number(report.split(':')[1]),
                    report.slice(report.lastIndexOf(': ') + 2),
                ]),
        );
        assert.ok(reasons.size > 50 && reasons.size < lines.length);
        lines.forEach((line, index) => {
            const got = outcome(line);
            const reason = reasons.get(index + 1);
            const shown = `line ${index + 1}`;
            if (reason === undefined) {
                assert.equal(got, 'valid', shown);
            } else {
                assert.equal(got.message, reason === 'empty line' ? 'empty code' : reason, shown);
                const column = /at column (\d+)$/.exec(reason)?.[1];
                assert.equal(got.position, column && Number(column) - 1, shown);
            }
        });
    },
);
