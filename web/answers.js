// Each line's answer in the chosen mode, kept in the editor's state beside its document: a set of
// values at the starts of the lines, which CodeMirror maps through every change as it maps the
// gutter markers of its own examples. The lines that a change touches are answered again at once,
// unless there are so many that the page answers them all in slices (see AllAnswers), as it does
// every new list; a line's code is always read from the document itself.
import { MapMode, RangeSet, RangeSetBuilder, RangeValue, StateEffect, StateField } from '@codemirror/state';
import { lineChecks } from './batch.js';
import { MODES, lineAnswers } from './results.js';

// A change that touches more lines than this, or a new mode on a longer list, leaves every line to
// be answered in slices, so that the page keeps answering.
export const EDIT_LINES = 20000;

// One line's answer (see results.js). Equal answers are one shared value, so that a million
// lines hold only their positions.
class Answer extends RangeValue {
    constructor(answer) {
        super();
        this.answer = answer;
    }

    eq(other) {
        return this.answer === other.answer;
    }
}
Answer.prototype.startSide = Answer.prototype.endSide = -1;
Answer.prototype.point = true;
Answer.prototype.mapMode = MapMode.TrackBefore;

const shared = new Map();
function answerValue(answer) {
    let value = shared.get(answer);
    if (value === undefined) shared.set(answer, (value = new Answer(answer)));
    return value;
}

// Sets the mode, which answers every line afresh.
export const setMode = StateEffect.define();
// Comes with a new list's lines: they are answered all at once by the work that follows (see
// AllAnswers), whatever their number.
export const newList = StateEffect.define();
// Every line's answer, found for one document in one mode: { doc, mode, answers, failed }.
const answeredAll = StateEffect.define();

// The answers of the lines first to last (numbers, inclusive) of doc in mode, as ranges to add,
// and how many of them failed.
function answerLines(doc, mode, first, last) {
    const from = doc.line(first).from;
    const codes = linesBetween(doc, from, doc.line(last).to);
    const answers = lineAnswers(mode, codes);
    const ranges = new Array(codes.length);
    let failures = 0;
    for (let i = 0, at = from; i < codes.length; at += codes[i].length + 1, i++) {
        ranges[i] = answerValue(answers[i]).range(at);
        if (MODES[mode].failed(answers[i])) failures++;
    }
    return { ranges, failures };
}

// The lines from the one that starts at from to the one that ends at to: many short lines are
// quickest cut from one string, and long ones are taken as the document holds them, uncopied.
function linesBetween(doc, from, to) {
    if (to - from < LONG_SLICE) return doc.sliceString(from, to).split('\n');
    const lines = [];
    for (const line of doc.iterLines(doc.lineAt(from).number, doc.lineAt(to).number + 1)) lines.push(line);
    return lines;
}
const LONG_SLICE = 1 << 22;

// The field's value: the mode, the answers, whether every line has one (else none has), and how
// many answers failed.
const unanswered = (mode) => ({ mode, answers: RangeSet.empty, complete: false, failed: 0 });

function fresh(mode, doc) {
    if (doc.lines > EDIT_LINES) return unanswered(mode);
    const { ranges, failures } = answerLines(doc, mode, 1, doc.lines);
    return { mode, answers: RangeSet.of(ranges), complete: true, failed: failures };
}

function failuresBetween(list, from, to) {
    const { failed } = MODES[list.mode];
    let failures = 0;
    list.answers.between(from, to, (start, end, { answer }) => {
        if (failed(answer)) failures++;
    });
    return failures;
}

// The list after the changes of tr: the lines from the first changed one to the last, in the
// new document, are answered again, unless no line has its answer yet.
function changed(list, tr) {
    if (!list.complete) return list;
    let fromA = Infinity, toA = -1, fromB = Infinity, toB = -1;
    tr.changes.iterChangedRanges((a1, a2, b1, b2) => {
        [fromA, toA, fromB, toB] = [Math.min(fromA, a1), Math.max(toA, a2), Math.min(fromB, b1), Math.max(toB, b2)];
    });
    const [before, after] = [tr.startState.doc, tr.state.doc];
    const [firstA, lastA] = [before.lineAt(fromA), before.lineAt(toA)];
    const [firstB, lastB] = [after.lineAt(fromB), after.lineAt(toB)];
    if (lastA.number - firstA.number >= EDIT_LINES || lastB.number - firstB.number >= EDIT_LINES) {
        return fresh(list.mode, after);
    }
    const failed = list.failed - failuresBetween(list, firstA.from, lastA.to);
    const { ranges, failures } = answerLines(after, list.mode, firstB.number, lastB.number);
    const answers = list.answers.map(tr.changes)
        .update({ filterFrom: firstB.from, filterTo: lastB.to, filter: () => false, add: ranges });
    return { ...list, answers, failed: failed + failures };
}

export const answerField = StateField.define({
    create: (state) => fresh('compute', state.doc),
    update(list, tr) {
        if (tr.docChanged) list = changed(list, tr);
        for (const effect of tr.effects) {
            if (effect.is(setMode)) list = fresh(effect.value, tr.state.doc);
            else if (effect.is(newList)) list = unanswered(list.mode);
            else if (effect.is(answeredAll)) {
                const { doc, mode, answers, failed } = effect.value;
                if (!list.complete && doc === tr.state.doc && mode === list.mode) list = { mode, answers, complete: true, failed };
            }
        }
        return list;
    },
});

// Lines answered in one go: about as many as a slice of work takes.
const CHUNK = 16384;

// Answers every line of a state's document in its mode, some lines at a time: step() answers the
// next ones and says whether any are left, then effect() gives them all to the document, which
// takes them unless it or its mode has changed meanwhile. lines are the document's lines, if at
// hand; with the bytes of the file that they were read from, the package reads the lines from
// those bytes rather than from the document's text, which gives the same answers quicker.
export class AllAnswers {
    constructor(state, { lines = null, bytes = null } = {}) {
        this.doc = state.doc;
        this.mode = state.field(answerField).mode;
        this.lines = lines;
        this.line = 0; // lines answered
        this.at = 0; // where the next line starts
        this.failed = 0;
        this.builder = new RangeSetBuilder();
        this.pieces = bytes && lineChecks(bytes, this.mode === 'verify');
        // The file's first line is left to the package's answers for codes; the pieces leave it out.
        if (this.pieces) this.answerCodes(1);
    }

    get done() {
        return this.at / (this.doc.length + 1);
    }

    // Up to count more of the document's lines.
    codes(count) {
        const last = Math.min(this.doc.lines, this.line + count);
        if (this.lines) return this.lines.slice(this.line, last);
        return last === this.line ? [] : linesBetween(this.doc, this.at, this.doc.line(last).to);
    }

    add(codes, answers) {
        const { failed } = MODES[this.mode];
        for (let i = 0; i < codes.length; i++) {
            this.builder.add(this.at, this.at, answerValue(answers[i]));
            if (failed(answers[i])) this.failed++;
            this.at += codes[i].length + 1;
        }
        this.line += codes.length;
    }

    answerCodes(count) {
        const codes = this.codes(count);
        this.add(codes, lineAnswers(this.mode, codes));
    }

    step() {
        const piece = this.pieces?.next();
        if (piece && !piece.done) {
            const { checks, restChecks } = piece.value;
            const codes = this.codes(checks.length);
            const { answer } = MODES[this.mode];
            this.add(codes, codes.map((code, i) => answer(code, checks[i], restChecks[i])));
        } else {
            // After the file's lines, the document's empty last line if the file ended in an LF.
            this.pieces = null;
            this.answerCodes(CHUNK);
        }
        return this.line < this.doc.lines;
    }

    effect() {
        const { doc, mode, failed } = this;
        return answeredAll.of({ doc, mode, answers: this.builder.finish(), failed });
    }
}

// Line n's answer, or undefined where it has none yet.
export function answerOf(state, n) {
    const { from } = state.doc.line(n);
    let found;
    state.field(answerField).answers.between(from, from, (start, end, { answer }) => {
        if (start === from) found = answer;
    });
    return found;
}

// The answers of the first count lines, in order, once every line has one.
export function answersOf(state, count) {
    const answers = new Array(count);
    let i = 0;
    for (const cursor = state.field(answerField).answers.iter(); cursor.value !== null && i < count; cursor.next()) {
        answers[i++] = cursor.value.answer;
    }
    return answers;
}

export const answersChanged = (update) => update.startState.field(answerField) !== update.state.field(answerField);
