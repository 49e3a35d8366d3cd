// Many codes, in the editor: the mode, each line's result, the summary of the list, and the result
// of the line with the cursor in words. The answers and what the list is live in the editor's
// state (answers.js, list-state.js); this module only starts the slices that answer long lists,
// and shows a new list that new-list.js has read, with its answers where it has them.
import {
    AllAnswers,
    answerField,
    answerOf,
    answersChanged,
    failedAt,
    newAnswers,
    setMode,
} from './answers.js';
import { characterIn, hex, unsupportedIn } from './batch.js';
import { createEditor } from './editor.js';
import { lineCount, listField, listOf, rowNumber } from './list-state.js';
import { MODES, characterAt, describe } from './results.js';
import { t } from './texts.js';
import { startWork } from './work.js';

const byId = (id) => document.getElementById(id);
const summary = byId('summary');
const lineResult = byId('line-result');
const progress = byId('progress');
// The buttons that give the results, which wait while work is under way.
const resultButtons = [byId('copy-results'), byId('download-results')];

let working = false; // work in slices under way: reading a list, answering it, or making a file
let reader = null; // the work reading a new list, whose document replaces whatever is typed meanwhile
let answerer = null; // the work answering lines in slices

export const modeOf = (state) => state.field(answerField).mode;

// The escapes in line n of a list of bytes: each [from, to, hex], the byte's value, or none.
const escapesIn = (state, n) => listOf(state).bytes?.escapes.get(n) ?? [];

// The stretches of line n that stand for bytes which are not its text: escapes, and the ellipsis
// in the middle of a long line.
function marksOf(state, n) {
    const { bytes } = listOf(state);
    const marks = escapesIn(state, n).map(([from, to, hex]) => [
        from,
        to,
        'not-utf8',
        t.notUtf8Title(hex),
    ]);
    const cut = bytes?.cuts.get(n);
    if (cut !== undefined)
        marks.push([cut, cut + 1, 'not-shown', t.notShown(bytes.lines[n - 1].length)]);
    return marks;
}

// How a message names the first character of line n that no code may hold when the text does not
// show it at `at`, and where it is, or null: a byte that is not UTF-8, shown as an escape, or one
// in the part of a long line that the ellipsis at `at` stands for, found from the line's bytes.
// Every byte before it is an ASCII character, so its index is the character's.
function hiddenAt(state, n, at) {
    const escape = escapesIn(state, n).find(([from]) => from === at);
    if (escape) return { name: t.notUtf8Byte(escape[2]), index: at, length: 4 };
    const { bytes } = listOf(state);
    if (bytes?.cuts.get(n) !== at) return null;
    const line = bytes.lines[n - 1];
    const index = unsupportedIn(line);
    const character = characterIn(line, index);
    return {
        name: character === null ? t.notUtf8Byte(hex(line[index])) : describe(character, t),
        index,
        length: 1,
    };
}

// Line n's result as the editor shows it, or null where there is none (yet): { text, problem,
// whole, at, length } (see createEditor), whole the result in words.
function resultOf(state, n) {
    if (n > lineCount(state)) return null;
    const answer = answerOf(state, n);
    if (answer === undefined) return null;
    const mode = MODES[modeOf(state)];
    const code = state.doc.line(n).text;
    const at = mode.at(answer);
    let problem = mode.problem(code, answer, t);
    let text = mode.shown(code, answer, t);
    const verify = modeOf(state) === 'verify';
    const hidden = at >= 0 && hiddenAt(state, n, at);
    if (hidden) {
        problem = t.notAllowed(hidden.name, hidden.index + 1);
        if (verify) text = t.wrong(t.notAllowedShort(hidden.name, hidden.index + 1));
    }
    // The whole reason: the one beside the line is short in verify mode.
    let whole = text;
    if (problem) whole = verify ? t.wrong(problem) : `${text} (${problem})`;
    return {
        text,
        problem,
        whole,
        at,
        length: hidden ? hidden.length : at >= 0 ? characterAt(code, at).length : 0,
    };
}

export const editor = createEditor({
    parent: byId('codes-editor'),
    attributes: {
        id: 'codes',
        'aria-labelledby': 'codes-label',
        'aria-describedby': 'codes-hint line-result',
    },
    resultOf,
    marksOf,
    numberOf: rowNumber,
    onUpdate(update) {
        if (update.docChanged || answersChanged(update)) answersMoved(update.state);
        if (
            update.docChanged ||
            update.selectionSet ||
            update.focusChanged ||
            answersChanged(update)
        ) {
            showLineResult(update.state);
        }
    },
});

// After the lines or their answers changed: lines left without an answer are answered in
// slices, unless that is under way or a new list is being read.
function answersMoved(state) {
    if (state.field(answerField).complete) {
        if (!working) showSummary(state);
    } else if (answerer === null && reader === null) {
        // Work started from here would dispatch within this update: it starts right after.
        const pause = startListWork();
        answerer = pause;
        queueMicrotask(() => answerAll(pause, 0));
    }
}

// Starts work on the list, which stops any other; the results wait until endWork.
export function startListWork() {
    working = true;
    for (const button of resultButtons) button.disabled = true;
    return startWork(showProgress);
}

// Starts reading a new list, which what is typed meanwhile does not stop (see readSheet); it
// ends when the list is shown (showList) or newer work stops it (stopReading).
export function startReading() {
    const pause = startListWork();
    reader = pause;
    return pause;
}

// Null, after newer work stopped the reading of a new list.
export function stopReading(pause) {
    if (reader === pause) reader = null;
    return null;
}

// Shows a new list, list what it is: gives its document doc to the editor with the answers of its
// lines in the mode shown (see newAnswers), or null to answer them after; pause is the reading's,
// done the fraction of its work already done. True once the list is shown.
export async function showList(doc, answers, pause, done, list) {
    const { view } = editor;
    editor.replace(doc, [listField.init(() => list), newAnswers(modeOf(view.state), answers)]);
    showLineResult(view.state);
    reader = null;
    if (view.state.field(answerField).complete) endWork();
    else await answerAll(pause, done);
    return true;
}

export function endWork() {
    working = false;
    progress.hidden = true;
    showSummary(editor.view.state);
}

function showProgress(fraction) {
    const percent = Math.min(99, Math.round(100 * fraction));
    progress.hidden = false;
    progress.value = percent;
    summary.textContent = t.working(percent);
}

// Answers every line of the list in slices, then gives the editor all the answers at once; starts
// again when the lines or the mode change meanwhile. pause is the work's, done the fraction of it
// already done.
async function answerAll(pause, done) {
    answerer = pause;
    const { view } = editor;
    let all = new AllAnswers(view.state);
    for (let more = true; more;) {
        more = all.step();
        if (!(await pause(done + (1 - done) * all.done))) {
            if (answerer === pause) answerer = null;
            return;
        }
        const { state } = view;
        if (state.field(answerField).complete) break; // a new mode on a short list answers it at once
        if (state.doc !== all.doc || modeOf(state) !== all.mode)
            [all, more] = [new AllAnswers(state), true];
    }
    if (!view.state.field(answerField).complete) view.dispatch({ effects: all.effect() });
    answerer = null;
    endWork();
}

export function chooseMode(mode) {
    editor.view.dispatch({ effects: setMode.of(mode) });
}

export function showSummary(state) {
    const count = lineCount(state);
    const table = listOf(state).sheet !== null;
    const mode = modeOf(state);
    const { doc } = state;
    let wrong = state.field(answerField).failed;
    // The empty last line that is no line of the list has an answer too.
    if (count < doc.lines && failedAt(state, doc.lines)) wrong--;
    if (count === 0) summary.textContent = '';
    else if (mode === 'verify') {
        summary.textContent =
            wrong === 0 ? t.allRight(count, table) : t.someWrong(wrong, count, table);
    } else {
        summary.textContent =
            wrong === 0 ? t.lines(count, table) : t.unsupported(t.lines(count, table), wrong);
    }
    for (const button of resultButtons) button.disabled = count === 0;
}

// The result of the line that holds the cursor, in words, for a screen reader and for the eye.
function showLineResult(state) {
    const n = state.doc.lineAt(state.selection.main.head).number;
    const result = resultOf(state, n);
    if (result === null) {
        lineResult.textContent = '';
        return;
    }
    lineResult.textContent = listOf(state).sheet
        ? t.rowResult(rowNumber(state, n), result.whole)
        : t.lineResult(n, result.whole);
}

// The list's results again, in the language now shown.
export function showTexts() {
    editor.redraw();
    if (!working) showSummary(editor.view.state);
    showLineResult(editor.view.state);
}
