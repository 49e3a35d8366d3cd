// A new list's answers, found by the package's computeLines over the bytes of the file that its
// lines were read from, a piece of the file at a time, equal the answers of its lines taken on
// their own, in every mode, whatever the bytes; and in compute mode they are checkdigit-batch's
// output for the same bytes (the dev build's, or the one CHECKDIGIT_BATCH names).
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { EditorState, Text } from '@codemirror/state';
import { pageModule } from './page-modules.mjs';

const { AllAnswers, answerField, answersOf, newList, setMode } = await pageModule('answers.js');
const { shownLine, splitLines } = await pageModule('batch.js');
const { decode } = await pageModule('encoding.js');
const { MODES, lineAnswers } = await pageModule('results.js');

const repository = fileURLToPath(new URL('../..', import.meta.url));
const tool = process.env.CHECKDIGIT_BATCH ?? join(repository, 'build', 'dev', 'checkdigit-batch');

// The editor's lines as the page makes them of a file: the lines of its text, a CR before an LF
// going with it, or, when the bytes are not UTF-8, each line's bytes shown with escapes.
function documentLines(bytes) {
    const utf8 = decode(bytes, 'utf-8');
    if (utf8 === null) return splitLines(bytes).lines.map((line) => shownLine(line).text);
    const lines = utf8.text.split('\n');
    return lines.map((line, i) => (i < lines.length - 1 && line.endsWith('\r') ? line.slice(0, -1) : line));
}

// The answers of every line, and how many failed, as the page finds them for a new list.
function answersFromBytes(mode, lines, bytes) {
    let state = EditorState.create({ doc: Text.of(lines), extensions: answerField });
    state = state.update({ effects: [setMode.of(mode), newList.of(null)] }).state;
    const all = new AllAnswers(state, { bytes });
    while (all.step());
    state = state.update({ effects: all.effect() }).state;
    const { complete, failed } = state.field(answerField);
    assert.ok(complete);
    return { answers: answersOf(state, lines.length), failed };
}

// Pieces of lines: code characters, line ends (an LF alone makes empty lines), and what is not
// a code character, in UTF-8 and out of it.
const PIECES = [
    ...'0123456789aZ*-', 'DE-12*ab', '12345678901234', ' ', '\t', '\\', '\n', '\n', '\r', '\r\n', '\0',
    'ü', '😀', '\ufeff', '\xfc', '\xc0\xaf', '\xed\xa0\x80', '\xc3', '\x7f',
].map((piece) => Buffer.from(piece, /^[\x00-\xff]*$/.test(piece) && piece !== 'ü' ? 'latin1' : 'utf8'));

function randomList(seed, size, utf8) {
    let state = seed;
    const random = () => (state = (state * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    const pieces = utf8 ? PIECES.filter((piece) => Buffer.from(piece.toString('utf8')).equals(piece)) : PIECES;
    return Buffer.concat(Array.from({ length: size }, () => pieces[Math.floor(random() * pieces.length)]));
}

// Whether an answer is a failure: a line without a check character, or in verify mode one that
// does not hold.
const fails = (mode, answer) => (mode === 'verify' ? answer !== true : typeof answer === 'number');

const bytesOf = (text) => Buffer.from(text, 'latin1');
const LISTS = [
    bytesOf(''), bytesOf('\n'), bytesOf('12'), bytesOf('\xef\xbb\xbf'), bytesOf('\xef\xbb\xbf\n124\r\n\n'),
    bytesOf('\xef\xbb\xbf\xef\xbb\xbf124\n\xef\xbb\xbf12\r\n12\r'), bytesOf('\n\n5\n\r\n\r\r\n12\r\r\n1\r2'),
    ...[1, 2, 3].map((seed) => randomList(seed, 3000, true)),
    ...[4, 5].map((seed) => randomList(seed, 3000, false)),
    // More than a piece of the file: lines cut across pieces, and a line longer than a piece.
    Buffer.concat([randomList(6, 200000, true), Buffer.from('DE-12*ab'.repeat(200000)), randomList(7, 200000, true)]),
    Buffer.concat([randomList(8, 300000, false), bytesOf('\n'), Buffer.alloc(1 << 20, '7')]),
    // Pieces that end in empty lines.
    bytesOf(`12\n${'34\n\n\n'.repeat(1 << 19)}56`),
];

test('answers from a file\'s bytes are those of its lines on their own, and checkdigit-batch\'s', () => {
    for (const bytes of LISTS) {
        const lines = documentLines(new Uint8Array(bytes));
        const checks = spawnSync(tool, [], { input: bytes, maxBuffer: 1 << 26 }).stdout.toString('latin1').split('\n');
        for (const mode of Object.keys(MODES)) {
            const { answers, failed } = answersFromBytes(mode, lines, new Uint8Array(bytes));
            const alone = lineAnswers(mode, lines);
            const shown = JSON.stringify(bytes.length < 100 ? bytes.toString('latin1') : `${bytes.length} bytes`);
            assert.deepEqual(answers, alone, `${mode}: ${shown}`);
            assert.equal(failed, alone.filter((answer) => fails(mode, answer)).length, `${mode}: ${shown}`);
            if (mode === 'compute') assert.deepEqual(answers.slice(0, checks.length - 1).map(MODES.compute.plain), checks.slice(0, -1), shown);
        }
    }
});
