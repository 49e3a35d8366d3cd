// Each line's answer in the chosen mode, kept in the editor's state beside its document: a set of
// values at the starts of the lines, which CodeMirror maps through every change as it maps the
// gutter markers of its own examples. The lines that a change touches are answered again at once,
// unless there are so many that the page answers them in slices (see nextSlice); a line's code is
// always read from the document itself.
import { MapMode, RangeSet, RangeValue, StateEffect, StateField } from '@codemirror/state';
import { MODES } from './results.js';

// A change that touches more lines than this, or a new mode on a longer list, leaves the lines to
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
// The answers of consecutive lines, from the line that starts at `from` to the one that ends at
// `to`: { from, to, codes, answers }.
const answered = StateEffect.define();

// The answers of the lines first to last (numbers, inclusive) of doc in mode, as ranges to add,
// and how many of them failed.
function answerLines(doc, mode, first, last) {
    const from = doc.line(first).from;
    const codes = linesBetween(doc, from, doc.line(last).to);
    return placed(mode, from, codes, MODES[mode].answers(codes));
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

function placed(mode, from, codes, answers) {
    const ranges = new Array(codes.length);
    const { failed } = MODES[mode];
    let failures = 0;
    for (let i = 0, at = from; i < codes.length; at += codes[i].length + 1, i++) {
        ranges[i] = answerValue(answers[i]).range(at);
        if (failed(answers[i])) failures++;
    }
    return { ranges, failures };
}

// The field's value: the mode, the answers, the start of the first line without one (null when
// every line has one; every line before it has one, none after it), and how many answers failed.
function fresh(mode, doc) {
    if (doc.lines > EDIT_LINES) return { mode, answers: RangeSet.empty, pending: 0, failed: 0 };
    const { ranges, failures } = answerLines(doc, mode, 1, doc.lines);
    return { mode, answers: RangeSet.of(ranges), pending: null, failed: failures };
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
// new document, lose their answers and, if answered at all, are answered again.
function changed(list, tr) {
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
    let pending = list.pending === null ? null : tr.changes.mapPos(list.pending, -1);
    const failed = list.failed - failuresBetween(list, firstA.from, lastA.to);
    let answers = list.answers.map(tr.changes);
    let add = [], failures = 0;
    if (pending === null || lastB.to < pending) ({ ranges: add, failures } = answerLines(after, list.mode, firstB.number, lastB.number));
    else pending = Math.min(pending, firstB.from);
    answers = answers.update({ filterFrom: firstB.from, filterTo: lastB.to, filter: () => false, add });
    return { ...list, answers, pending, failed: failed + failures };
}

export const answerField = StateField.define({
    create: (state) => fresh('compute', state.doc),
    update(list, tr) {
        if (tr.docChanged) list = changed(list, tr);
        for (const effect of tr.effects) {
            if (effect.is(setMode)) list = fresh(effect.value, tr.state.doc);
            else if (effect.is(answered) && effect.value.from === list.pending) {
                const { from, to, codes, answers } = effect.value;
                const { ranges, failures } = placed(list.mode, from, codes, answers);
                list = {
                    ...list,
                    answers: list.answers.update({ add: ranges }),
                    pending: to === tr.state.doc.length ? null : to + 1,
                    failed: list.failed + failures,
                };
            }
        }
        return list;
    },
});

// The effect that answers `count` lines from the one that starts at from, the first still
// without an answer unless given: { effect, next, done }, next the start of the line after them
// (null after the last) and done the fraction of the document before them. Null when every line
// has an answer.
export function nextSlice(state, count, from = state.field(answerField).pending) {
    if (from === null) return null;
    const { doc } = state;
    const { mode } = state.field(answerField);
    const { to } = doc.line(Math.min(doc.lines, doc.lineAt(from).number + count - 1));
    const codes = linesBetween(doc, from, to);
    return {
        effect: answered.of({ from, to, codes, answers: MODES[mode].answers(codes) }),
        next: to === doc.length ? null : to + 1,
        done: from / (doc.length + 1),
    };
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
