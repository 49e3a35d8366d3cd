// Short strings are computed in JavaScript from tables that the package fills at load by asking
// the module; bytes always go through the module. These tests hold the two to the same answers.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { importPackage } from './package.mjs';

const { compute, isValid, append, firstUnsupported } = await importPackage('pruefziffer.js');

// Each function on a string of the characters U+0000 to U+00FF against the same on the bytes of
// those values: where a byte is above 0x7F the string's character is outside ASCII, and both
// must say '?'. Before the first unsupported character all are ASCII, so the indexes agree.
function assertStringAsBytes(units) {
    const text = String.fromCharCode(...units);
    const bytes = Uint8Array.from(units);
    const name = JSON.stringify(text);
    assert.equal(compute(text), compute(bytes), name);
    assert.equal(isValid(text), isValid(bytes), name);
    assert.equal(firstUnsupported(text), firstUnsupported(bytes), name);
}

test('every byte value adds to a short string what it adds to bytes, at both weights', () => {
    for (let first = 0; first < 256; first++) {
        // Alone and after two characters it is at weight 2; after one, at weight 1.
        assertStringAsBytes([first]);
        assertStringAsBytes([0x37, 0x61, first]);
        for (let second = 0; second < 256; second++) {
            assertStringAsBytes([first, second]);
        }
    }
});

// Random codes of the supported characters with now and then another, of every length from 0 to
// a few hundred, so that both ways through a string are taken, and the sums grow past 10 many
// times over.
test('strings of any length agree with their bytes', () => {
    let state = 27;
    const random = (n) => {
        state = (state * 1103515245 + 12345) % 2147483648;
        return Math.floor((state / 2147483648) * n);
    };
    const alphabet = '0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ*-';
    for (let length = 0; length < 300; length++) {
        for (let round = 0; round < 20; round++) {
            const units = Array.from({ length }, () =>
                random(length * 4) === 0
                    ? random(256)
                    : alphabet.charCodeAt(random(alphabet.length)),
            );
            assertStringAsBytes(units);
            const text = String.fromCharCode(...units);
            assert.equal(append(text), text + compute(text));
            assert.equal(isValid(append(text)), compute(text) !== '?', JSON.stringify(text));
        }
    }
});
