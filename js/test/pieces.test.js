// CheckDigitState: a code fed in pieces has the check character and the first unsupported
// character of the pieces joined, wherever they are cut.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { cases, importPackage } from './package.mjs';

const { CheckDigitState, compute, firstUnsupported } = await importPackage('pruefziffer.js');

const name = (code) => (typeof code === 'string' ? JSON.stringify(code) : `bytes [${code}]`);
const cut = (code, start, end) =>
    typeof code === 'string' ? code.substring(start, end) : code.subarray(start, end);

// Feeds `code` cut at each of `cuts` (ascending) and holds the state to compute and
// firstUnsupported of the whole code.
function assertFedInPieces(code, cuts, message = name(code)) {
    const state = new CheckDigitState();
    let start = 0;
    for (const end of [...cuts, code.length]) {
        assert.equal(state.feed(cut(code, start, end)), state);
        start = end;
    }
    const shows = `${message} cut at ${cuts}`;
    assert.equal(state.finish(), compute(code), shows);
    assert.equal(state.firstUnsupported, firstUnsupported(code), shows);
    assert.equal(state.length, code.length, shows);
}

test('each shared case, as a string and as bytes, cut at every point', () => {
    for (const { code, text, check, note } of cases) {
        for (const whole of text === null ? [code] : [code, text]) {
            assert.equal(compute(whole), check, note);
            for (let at = 0; at <= whole.length; at++) {
                assertFedInPieces(whole, [at], note);
            }
            assertFedInPieces(
                whole,
                Array.from({ length: whole.length }, (_, i) => i),
                `${note}, by 1`,
            );
        }
    }
});

test('nothing fed is the empty code, and finish leaves the state to be fed further', () => {
    const state = new CheckDigitState();
    assert.deepEqual([state.finish(), state.length, state.firstUnsupported], ['0', 0, 0]);
    assert.equal(state.feed('').feed(new Uint8Array(0)).finish(), '0');
    assert.equal(state.feed('DE-12').finish(), compute('DE-12'));
    assert.equal(state.feed(new TextEncoder().encode('*ab')).finish(), '9');
    assert.equal(state.finish(), '9');
    assert.equal(state.length, 8);
});

test('after an unsupported piece, later pieces are counted but not read', () => {
    const state = new CheckDigitState().feed('12').feed('3 4').feed('5\u00e9').feed('67');
    assert.deepEqual([state.finish(), state.firstUnsupported, state.length], ['?', 3, 9]);
});

test('a surrogate pair cut between two pieces is unsupported, as whole', () => {
    for (const code of ['12\u{1F600}34', '\u{1F600}', 'ab\u{1F600}\u{1F600}']) {
        for (let at = 0; at <= code.length; at++) {
            assertFedInPieces(code, [at]);
        }
    }
    assertFedInPieces('12\ud83d', [3]);
    assertFedInPieces('\ude0012', [1]);
});

test('states fed in turns, with other calls between, keep to their own codes', () => {
    const first = new CheckDigitState();
    const second = new CheckDigitState();
    first.feed('DE-');
    second.feed('1 ');
    assert.equal(compute('12'), '4');
    first.feed('12*');
    second.feed('2');
    assert.equal(compute('1'.repeat(3_000_000)), compute('1'.repeat(3_000_000)));
    first.feed('ab');
    assert.deepEqual([first.finish(), second.finish()], ['9', '?']);
    assert.deepEqual([first.firstUnsupported, second.firstUnsupported], [8, 1]);
});

// A random code of `length`: mostly supported characters, sometimes another ASCII one, a
// character outside ASCII or a half of a surrogate pair; or its UTF-8 bytes.
function randomCode(random, length) {
    const alphabet = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ*-';
    const others = [
        ' ',
        '?',
        '\u0000',
        '\u007f',
        '\u00fc',
        '\u212a',
        '\u0131',
        '\u{1f600}',
        '\ud800',
        '\udc00',
    ];
    const rare = Math.max(1, Math.floor(length / 2));
    let code = '';
    while (code.length < length) {
        code +=
            random(rare) === 0 ? others[random(others.length)] : alphabet[random(alphabet.length)];
    }
    return random(2) === 0 ? code : new TextEncoder().encode(code);
}

test('random strings and bytes cut at random points', () => {
    let seed = 29;
    const random = (n) => {
        seed = (seed * 1103515245 + 12345) % 2147483648;
        return Math.floor((seed / 2147483648) * n);
    };
    for (let round = 0; round < 3000; round++) {
        const code = randomCode(random, random(60));
        const cuts = Array.from({ length: random(5) }, () => random(code.length + 1)).sort(
            (a, b) => a - b,
        );
        assertFedInPieces(code, cuts);
    }
});

test('pieces longer than a chunk, cut anywhere, read as whole', () => {
    const chunk = 1 << 20;
    const ones = '1'.repeat(3 * chunk);
    for (const code of [
        ones,
        `${ones}7`,
        `${ones}\u00e9`,
        `${'7'.repeat(chunk - 1)}\u{1F600}${ones}`,
        `${'7'.repeat(2 * chunk + 5)}?${ones}`,
        `${ones.substring(1)}\ud800`,
    ]) {
        for (const cuts of [[], [chunk + 3], [1, 2 * chunk], [chunk, chunk + 1, 3 * chunk]]) {
            assertFedInPieces(code, cuts, `${code.length} characters`);
            const bytes = new TextEncoder().encode(code);
            assertFedInPieces(bytes, cuts, `${bytes.length} bytes`);
        }
    }
});

test('feeding anything but a string or a Uint8Array throws a TypeError and feeds nothing', () => {
    const state = new CheckDigitState().feed('12');
    for (const piece of [undefined, null, 12, {}, ['1'], new String('1'), new Uint16Array(1)]) {
        assert.throws(
            () => state.feed(piece),
            {
                name: 'TypeError',
                message: /^pruefziffer: a code is a string or a Uint8Array, not /,
            },
            String(piece),
        );
    }
    assert.deepEqual([state.finish(), state.length], ['4', 2]);
});
