// Each line's answer in the chosen mode, kept in the editor's state beside its document, by line
// number: the check character of every line as one string and, in verify mode, every line's
// verdict (results.js) as another. A line's answer (results.js) is made from these and its
// code when it is drawn or asked for. On a change the lines from the first changed one to the last
// are answered again at once, unless there are so many that the page answers them all in slices
// (see AllAnswers), as it does every new list; a line's code is always read from the document.
import { StateEffect, StateField } from '@codemirror/state';
import { lineChecks } from './batch.js';
import { listField, listOf } from './list-state.js';
import { LineInPieces, MODES, checksOf, failuresIn, verdictsOfCodes } from './results.js';

// A change that touches more lines or characters than these, or a new mode on a longer list that
// needs more than the check characters at hand, leaves every line to be answered in slices, so that
// the page keeps answering.
export const EDIT_LINES = 20000;
const EDIT_CHARACTERS = 1 << 22;

// Sets the mode.
export const setMode = StateEffect.define();
// Every line's answer, found for one document: { doc, ...Answers.value }.
const answeredAll = StateEffect.define();
// The bytes of the file that the lines were read from and its lines as splitLines (batch.js) gives
// them, { bytes, lines, ... }, where the document shows them otherwise than as their text (bytes
// that are not UTF-8 as escapes, a long line by its start and its end), or null: the lines are then
// answered from these bytes, in slices (see AllAnswers), never from the document.
const fileLines = (state) => listOf(state).bytes;

const needsVerdicts = (mode) => mode === 'verify';

// How many of the lines with these check characters and verdicts fail.
const failuresOf = (mode, checks, verdicts) =>
    needsVerdicts(mode) ? failuresIn(verdicts) : checks.split('?').length - 1;

// The answers of lines, gathered a piece of lines at a time.
export class Answers {
    constructor(mode) {
        this.mode = mode;
        this.checks = [];
        this.verdicts = [];
        this.failed = 0;
    }

    // The next codes, with their check characters and verdicts (see results.js) where at hand;
    // the codes are read only where they are not.
    add(
        codes,
        checks = checksOf(codes),
        verdicts = needsVerdicts(this.mode) ? verdictsOfCodes(codes) : '',
    ) {
        this.checks.push(checks);
        this.verdicts.push(verdicts);
        this.failed += failuresOf(this.mode, checks, verdicts);
    }

    // Them all, in the mode: { mode, checks, verdicts, failed }.
    get value() {
        const { mode, failed } = this;
        return { mode, checks: this.checks.join(''), verdicts: this.verdicts.join(''), failed };
    }
}

// The lines first to last (numbers, inclusive) of doc, cut from one string, which is quickest.
const linesOf = (doc, first, last) =>
    doc.sliceString(doc.line(first).from, doc.line(last).to).split('\n');

// The field's value: the mode, the check characters and verdicts (as above), whether every line
// has them (else none has), and how many lines fail.
const unanswered = (mode) => ({ mode, checks: '', verdicts: '', complete: false, failed: 0 });

function answered(mode, doc, first, last) {
    const answers = new Answers(mode);
    answers.add(linesOf(doc, first, last));
    return { checks: answers.checks[0], verdicts: answers.verdicts[0], failed: answers.failed };
}

function fresh(mode, state) {
    const { doc } = state;
    if (fileLines(state) || doc.lines > EDIT_LINES || doc.length > EDIT_CHARACTERS)
        return unanswered(mode);
    return { mode, ...answered(mode, doc, 1, doc.lines), complete: true };
}

// The list in another mode: compute and append mode need the check characters alone, which every
// mode has.
function withMode(list, mode, state) {
    if (mode === list.mode) return list;
    if (!list.complete || (needsVerdicts(mode) && !needsVerdicts(list.mode)))
        return fresh(mode, state);
    const { checks } = list;
    return { ...list, mode, verdicts: '', failed: failuresOf(mode, checks, '') };
}

// The list after the changes of tr: the lines from the first changed one to the last in the old
// document give way to those in the new one, answered again, unless no line has its answer yet.
function changed(list, tr) {
    if (!list.complete) return list;
    let fromA = Infinity,
        toA = -1,
        fromB = Infinity,
        toB = -1;
    tr.changes.iterChangedRanges((a1, a2, b1, b2) => {
        [fromA, toA, fromB, toB] = [
            Math.min(fromA, a1),
            Math.max(toA, a2),
            Math.min(fromB, b1),
            Math.max(toB, b2),
        ];
    });
    const [before, after] = [tr.startState.doc, tr.state.doc];
    const [firstA, lastA] = [before.lineAt(fromA), before.lineAt(toA)];
    const [firstB, lastB] = [after.lineAt(fromB), after.lineAt(toB)];
    const many = (first, last) =>
        last.number - first.number >= EDIT_LINES || last.to - first.from > EDIT_CHARACTERS;
    if (many(firstA, lastA) || many(firstB, lastB)) return fresh(list.mode, tr.state);
    const { mode, checks, verdicts } = list;
    const [a, b] = [firstA.number - 1, lastA.number];
    const removed = failuresOf(mode, checks.slice(a, b), verdicts.slice(a, b));
    const added = answered(mode, after, firstB.number, lastB.number);
    return {
        ...list,
        checks: checks.slice(0, a) + added.checks + checks.slice(b),
        verdicts: needsVerdicts(mode)
            ? verdicts.slice(0, a) + added.verdicts + verdicts.slice(b)
            : '',
        failed: list.failed - removed + added.failed,
    };
}

// The list with the answers of every line, unless it has them or they are for another mode.
function answersIn(list, answers) {
    if (list.complete || answers?.mode !== list.mode) return list;
    const { mode, checks, verdicts, failed } = answers;
    return { mode, checks, verdicts, complete: true, failed };
}

export const answerField = StateField.define({
    create: (state) => fresh('compute', state),
    update(list, tr) {
        if (tr.docChanged) list = changed(list, tr);
        for (const effect of tr.effects) {
            if (effect.is(setMode)) list = withMode(list, effect.value, tr.state);
            else if (effect.is(answeredAll) && effect.value.doc === tr.state.doc)
                list = answersIn(list, effect.value);
        }
        return list;
    },
    // What the list is, which says whether its lines are answered from a file's bytes.
    provide: () => listField,
});

// The field in a new list's state (see createEditor's replace): its lines answered in mode by
// answers, an Answers value, or by the work that follows (see AllAnswers) where answers is null.
export const newAnswers = (mode, answers) =>
    answerField.init(() => answersIn(unanswered(mode), answers));

// Lines answered in one go: about as many as a slice of work takes; and a line longer than a
// piece is given to the package a piece at a time.
const CHUNK = 16384;
const LONG_PIECE = 1 << 20;

// Answers every line of a state's document in its mode, some lines at a time: step() answers the
// next ones and says whether any are left, then effect() gives them all to the document, which
// takes them unless it or its mode has changed meanwhile. The lines of a file that fileLines gives
// are answered from its bytes, then the document's empty last line after them, if any, from the
// document.
export class AllAnswers {
    constructor(state) {
        this.doc = state.doc;
        this.mode = state.field(answerField).mode;
        this.line = 0; // lines answered
        this.answers = new Answers(this.mode);
        this.file = fileLines(state);
        this.pieces =
            this.file && lineChecks(this.file.bytes, this.file.lines, needsVerdicts(this.mode));
        this.through = 0; // how far into the file's bytes its lines have been answered
        this.long = null; // a long line under way: { line, at, inPieces }, at how far it has been given
    }

    get done() {
        if (this.pieces) return this.through / Math.max(1, this.file.bytes.length);
        const at = this.long?.at ?? (this.line === 0 ? 0 : this.doc.line(this.line).to);
        return at / Math.max(1, this.doc.length);
    }

    step() {
        const piece = !this.long && this.pieces?.next();
        if (piece && !piece.done) {
            const { checks, verdicts, through } = piece.value;
            this.through = through;
            if (checks.length > 0) this.answers.add([], checks, verdicts);
            this.line += checks.length;
        } else {
            if (piece) this.pieces = null;
            this.answerLines();
        }
        return this.line < this.doc.lines;
    }

    // Some of the document's lines: up to CHUNK of them, of up to a piece in all, or the next piece
    // of a longer one.
    answerLines() {
        if (this.long) return this.answerLong();
        const { doc } = this;
        const first = this.line + 1;
        const past = doc.line(first).from + LONG_PIECE; // where the lines taken must end before
        const end = Math.min(
            first + CHUNK - 1,
            past > doc.length ? doc.lines : doc.lineAt(past).number - 1,
        );
        if (end < first) {
            const line = doc.line(first);
            this.long = { line, at: line.from, inPieces: new LineInPieces() };
            return this.answerLong();
        }
        this.answers.add(linesOf(doc, first, end));
        this.line = end;
    }

    answerLong() {
        const { line, at, inPieces } = this.long;
        if (line.to - at > LONG_PIECE) {
            inPieces.feed(this.doc.sliceString(at, at + LONG_PIECE));
            this.long.at += LONG_PIECE;
            return;
        }
        const { check, verdict } = inPieces.end(this.doc.sliceString(at, line.to));
        this.answers.add([], check, needsVerdicts(this.mode) ? verdict : '');
        this.line = line.number;
        this.long = null;
    }

    effect() {
        return answeredAll.of({ doc: this.doc, ...this.answers.value });
    }
}

// Line n's answer, or undefined where it has none yet.
export function answerOf(state, n) {
    const { mode, checks, verdicts, complete } = state.field(answerField);
    if (!complete) return undefined;
    return MODES[mode].answer(state.doc.line(n).text, checks[n - 1], verdicts[n - 1]);
}

// Whether line n fails, once every line has an answer.
export function failedAt(state, n) {
    const { mode, checks, verdicts } = state.field(answerField);
    return MODES[mode].failed(state.doc.line(n).text, checks[n - 1], verdicts[n - 1]);
}

// The answers of the first count lines, in order, once every line has one.
export function answersOf(state, count) {
    const { mode, checks, verdicts } = state.field(answerField);
    const { answer } = MODES[mode];
    const answers = new Array(count);
    if (count === 0) return answers;
    let i = 0;
    for (const code of state.doc.iterLines(1, count + 1))
        answers[i] = answer(code, checks[i], verdicts[i++]);
    return answers;
}

export const answersChanged = (update) =>
    update.startState.field(answerField) !== update.state.field(answerField);
