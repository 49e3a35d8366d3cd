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

const { AllAnswers, EDIT_LINES, answerField, answersOf, newAnswers, setMode } =
    await pageModule('answers.js');
const { listField, typedList } = await pageModule('list-state.js');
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
    return lines.map((line, i) =>
        i < lines.length - 1 && line.endsWith('\r') ? line.slice(0, -1) : line,
    );
}

// The answers of every line, and how many failed, as the page finds them for a new list.
function answersFromBytes(mode, lines, bytes) {
    const file = { ...typedList, bytes: { bytes, lines: splitLines(bytes).lines } };
    let state = EditorState.create({
        doc: Text.of(lines),
        extensions: [newAnswers(mode, null), listField.init(() => file)],
    });
    const all = new AllAnswers(state);
    while (all.step());
    state = state.update({ effects: all.effect() }).state;
    const { complete, failed } = state.field(answerField);
    assert.ok(complete);
    return { answers: answersOf(state, lines.length), failed };
}

// Pieces of lines: code characters, line ends (an LF alone makes empty lines), and what is not
// a code character, in UTF-8 and out of it.
const PIECES = [
    ...'0123456789aZ*-',
    'DE-12*ab',
    '12345678901234',
    ' ',
    '\t',
    '\\',
    '\n',
    '\n',
    '\r',
    '\r\n',
    '\0',
    'ü',
    '😀',
    '\ufeff',
    '\xfc',
    '\xc0\xaf',
    '\xed\xa0\x80',
    '\xc3',
    '\x7f',
].map((piece) =>
    Buffer.from(piece, /^[\x00-\xff]*$/.test(piece) && piece !== 'ü' ? 'latin1' : 'utf8'),
);

function randomList(seed, size, utf8) {
    let state = seed;
    const random = () => (state = (state * 1103515245 + 12345) % 2 ** 31) / 2 ** 31;
    const pieces = utf8
        ? PIECES.filter((piece) => Buffer.from(piece.toString('utf8')).equals(piece))
        : PIECES;
    return Buffer.concat(
        Array.from({ length: size }, () => pieces[Math.floor(random() * pieces.length)]),
    );
}

// Whether an answer is a failure: a line without a check character, or in verify mode one that
// does not hold.
const fails = (mode, answer) => (mode === 'verify' ? answer !== true : typeof answer === 'number');

const bytesOf = (text) => Buffer.from(text, 'latin1');
const LISTS = [
    bytesOf(''),
    bytesOf('\n'),
    bytesOf('12'),
    bytesOf('\xef\xbb\xbf'),
    bytesOf('\xef\xbb\xbf\n124\r\n\n'),
    bytesOf('\xef\xbb\xbf\xef\xbb\xbf124\n\xef\xbb\xbf12\r\n12\r'),
    bytesOf('\n\n5\n\r\n\r\r\n12\r\r\n1\r2'),
    ...[1, 2, 3].map((seed) => randomList(seed, 3000, true)),
    ...[4, 5].map((seed) => randomList(seed, 3000, false)),
    // More than a piece of the file: lines cut across pieces, and a line longer than a piece.
    Buffer.concat([
        randomList(6, 200000, true),
        Buffer.from('DE-12*ab'.repeat(200000)),
        randomList(7, 200000, true),
    ]),
    Buffer.concat([randomList(8, 300000, false), bytesOf('\n'), Buffer.alloc(1 << 20, '7')]),
    // Pieces that end in empty lines.
    bytesOf(`12\n${'34\n\n\n'.repeat(1 << 19)}56`),
    // A first line longer than a piece.
    Buffer.concat([
        bytesOf('\xef\xbb\xbf'),
        Buffer.from('DE-12*ab'.repeat(300000)),
        randomList(12, 1000, false),
    ]),
];

test("answers from a file's bytes are those of its lines on their own, and checkdigit-batch's", () => {
    for (const bytes of LISTS) {
        const lines = documentLines(new Uint8Array(bytes));
        const checks = spawnSync(tool, [], { input: bytes, maxBuffer: 1 << 26 })
            .stdout.toString('latin1')
            .split('\n');
        for (const mode of Object.keys(MODES)) {
            const { answers, failed } = answersFromBytes(mode, lines, new Uint8Array(bytes));
            const alone = lineAnswers(mode, lines);
            const shown = JSON.stringify(
                bytes.length < 100 ? bytes.toString('latin1') : `${bytes.length} bytes`,
            );
            assert.deepEqual(answers, alone, `${mode}: ${shown}`);
            assert.equal(
                failed,
                alone.filter((answer) => fails(mode, answer)).length,
                `${mode}: ${shown}`,
            );
            if (mode === 'compute')
                assert.deepEqual(
                    answers.slice(0, checks.length - 1).map(MODES.compute.plain),
                    checks.slice(0, -1),
                    shown,
                );
        }
    }
});

const { pieceChecks, textPiece } = await pageModule('batch.js');

// The lines of a text as the page splits it: at each LF, a CR before it going with it.
const textLines = (text) =>
    text.split('\n').map((line, i, all) => (i < all.length - 1 ? line.replace(/\r$/, '') : line));

test("a text answered a piece at a time, each piece cut at an LF, gives its lines' own answers", () => {
    const texts = [
        '',
        '\n',
        '\r',
        '12\r',
        '\r\n',
        '12\r\r\n\r',
        '\ufeff124\n\ufeff12',
        'ab😀\n😀\n1😀2\r\n',
        ...LISTS.slice(-3)
            .map((bytes) => decode(new Uint8Array(bytes), 'utf-8')?.text)
            .filter((text) => text),
        randomList(9, 20000, true).toString('utf8'),
    ];
    for (const text of texts) {
        const lines = textLines(text);
        // Cut at every LF of a short text, at about every thousandth of a long one.
        const cuts = [...text.matchAll(/\n/g)]
            .map(({ index }) => index)
            .filter((at, i) => text.length < 100 || i % 997 === 0);
        for (const mode of Object.keys(MODES)) {
            let [checks, verdicts, start] = ['', '', 0];
            for (const end of [...cuts, text.length]) {
                const piece = pieceChecks(textPiece(text, start, end), mode === 'verify');
                [checks, verdicts, start] = [
                    checks + piece.checks,
                    verdicts + piece.verdicts,
                    end + 1,
                ];
            }
            const answers = lines.map((line, i) =>
                MODES[mode].answer(line, checks[i], verdicts[i]),
            );
            assert.deepEqual(
                answers,
                lineAnswers(mode, lines),
                `${mode}: ${JSON.stringify(text.slice(0, 40))}`,
            );
        }
    }
});

// Edits of every kind, each a change to the document at from..to with insert, given as the number
// of the line it starts in, the offset within the document from there, how much it takes away and
// what it puts in.
const EDITS = [
    [1, 0, 0, '7'],
    [5, 2, 0, '\n'],
    [5, 0, 1, ''],
    [9, 0, 30, ''],
    [2, 3, 0, 'a\nb c\n\n😀\r9'],
    [12, 0, 0, '\ufeff'],
    [3, 1, 50, 'DE-12*ab\n124'],
    [1, 0, 0, '\n'],
    [-1, 0, 0, '\n5'],
    [-1, 0, 0, 'x'],
];

test('answers follow every edit and every change of mode, and the count of failures with them', () => {
    const lines = textLines(randomList(10, 4000, true).toString('utf8'));
    let state = EditorState.create({ doc: Text.of(lines), extensions: answerField });
    const check = (what) => {
        const { mode, complete, failed } = state.field(answerField);
        const codes = state.doc.toJSON();
        const alone = lineAnswers(mode, codes);
        assert.ok(complete, what);
        assert.deepEqual(answersOf(state, codes.length), alone, what);
        assert.equal(failed, alone.filter((answer) => fails(mode, answer)).length, what);
    };
    for (const mode of ['verify', 'compute', 'append', 'verify', 'append']) {
        state = state.update({ effects: setMode.of(mode) }).state;
        check(`${mode}`);
        for (const [line, offset, length, insert] of EDITS) {
            const { doc } = state;
            const from = Math.min(
                doc.length,
                (line < 0 ? doc.line(doc.lines) : doc.line(line)).from + offset,
            );
            state = state.update({
                changes: { from, to: Math.min(doc.length, from + length), insert },
            }).state;
            check(`${mode}: ${JSON.stringify([line, offset, length, insert])}`);
        }
    }
});

test('on a list too long to answer at once, a new mode that needs more than the check characters is answered in slices', () => {
    const lines = textLines(randomList(11, 200000, true).toString('utf8'));
    assert.ok(lines.length > EDIT_LINES);
    let state = EditorState.create({ doc: Text.of(lines), extensions: answerField });
    for (const mode of ['compute', 'verify', 'append', 'compute', 'verify']) {
        state = state.update({ effects: setMode.of(mode) }).state;
        if (!state.field(answerField).complete) {
            const all = new AllAnswers(state);
            while (all.step());
            state = state.update({ effects: all.effect() }).state;
        }
        const alone = lineAnswers(mode, lines);
        assert.deepEqual(answersOf(state, lines.length), alone, mode);
        assert.equal(
            state.field(answerField).failed,
            alone.filter((answer) => fails(mode, answer)).length,
            mode,
        );
    }
});

test('lines longer than a piece are answered a piece at a time, and edited beside them or within them', () => {
    const long = 'DE-12*ab'.repeat(600000);
    const lines = [
        '12',
        `${long}9`,
        '',
        `${long}7`,
        `${long}ü`,
        `${long}\r`,
        long.slice(0, -1),
        '124',
    ];
    let state = EditorState.create({ doc: Text.of(lines), extensions: answerField });
    const answerAll = () => {
        if (state.field(answerField).complete) return;
        const all = new AllAnswers(state);
        while (all.step());
        state = state.update({ effects: all.effect() }).state;
    };
    for (const mode of Object.keys(MODES)) {
        state = state.update({ effects: setMode.of(mode) }).state;
        for (const [from, insert] of [
            [0, ''],
            [1, '5'],
            [7, '8'],
            [1 << 21, '-'],
        ]) {
            state = state.update({ changes: { from, insert } }).state;
            answerAll();
            const codes = state.doc.toJSON();
            const alone = lineAnswers(mode, codes);
            assert.deepEqual(answersOf(state, codes.length), alone, `${mode}: ${insert}`);
            assert.equal(
                state.field(answerField).failed,
                alone.filter((answer) => fails(mode, answer)).length,
                mode,
            );
        }
    }
});
