// Many codes, in the editor: the mode, each line's result, the summary of the list, the result
// of the line with the cursor in words, and large texts read in slices. The answers and what the
// list is live in the editor's state (answers.js, list-state.js); this module only starts the
// slices that read and answer long lists, and gives a new list to the editor with both.
import { Text } from '@codemirror/state';
import {
    AllAnswers,
    Answers,
    answerField,
    answerOf,
    answersChanged,
    failedAt,
    newAnswers,
    setMode,
} from './answers.js';
import {
    FileLines,
    LF,
    SHOWN_WHOLE,
    ShownLines,
    characterIn,
    hex,
    pieceChecks,
    textLines,
    textPiece,
    unsupportedIn,
} from './batch.js';
import { createEditor } from './editor.js';
import { BOM, lineCount, listField, listOf, rowNumber, typedList } from './list-state.js';
import { LineInPieces, MODES, characterAt, describe } from './results.js';
import { t } from './texts.js';
import { startWork } from './work.js';

const byId = (id) => document.getElementById(id);
const summary = byId('summary');
const lineResult = byId('line-result');
const progress = byId('progress');
// The buttons that give the results, which wait while work is under way.
const resultButtons = [byId('copy-results'), byId('download-results')];

// Text is split into lines this many characters at a time; a paste longer than this that
// replaces the whole list is read in slices too.
const SPLIT_CHARACTERS = 1 << 18;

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
    handlers: {
        paste(event, view) {
            const { main } = view.state.selection;
            const text = event.clipboardData.getData('text/plain');
            // A list that cannot be edited, a table's or a file's shown as bytes, is left to the editor.
            if (
                view.state.readOnly ||
                text.length < SPLIT_CHARACTERS ||
                main.from > 0 ||
                main.to < view.state.doc.length
            ) {
                return false;
            }
            event.preventDefault();
            loadText(text);
            return true;
        },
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

// Starts reading a new list, which what is typed meanwhile does not stop (see readSheet).
export function startReading() {
    const pause = startListWork();
    reader = pause;
    return pause;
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

// Makes text the whole list, as a large paste: see readText. A byte order mark at its start is
// not part of the list, as it is not of a file's.
export function loadText(text) {
    const bom = text.startsWith(BOM);
    return readText(bom ? text.slice(BOM.length) : text, startListWork(), 0, { ...typedList, bom });
}

// A file is read and decoded this many bytes at a time: a list of a million codes at once, which
// is quickest, and a larger file in pieces that each take about a slice.
const READ_BYTES = 1 << 24;

// Makes a file the whole list when its bytes are UTF-8 and no line is longer than SHOWN_WHOLE,
// read and decoded a piece at a time, so that the page never holds a large one whole, list what
// the list is (see listField): a byte order mark at the start (list.bom) is not part of the text.
// True once they are shown, false if they are not UTF-8 or a line is that long, null if newer work
// stopped it.
export async function loadUtf8(file, list) {
    const pause = startListWork();
    reader = pause;
    const decoder = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
    let text = '';
    let lineBytes = 0; // of the line that the bytes read so far end in
    for (let start = list.bom ? 3 : 0; start < file.size; start += READ_BYTES) {
        const bytes = new Uint8Array(await file.slice(start, start + READ_BYTES).arrayBuffer());
        // Only a line that runs on from the bytes before can be longer than SHOWN_WHOLE, which no
        // piece is.
        const [firstBreak, lastBreak] = [bytes.indexOf(LF), bytes.lastIndexOf(LF)];
        const longest = lineBytes + (firstBreak < 0 ? bytes.length : firstBreak);
        lineBytes = lastBreak < 0 ? longest : bytes.length - lastBreak - 1;
        if (longest > SHOWN_WHOLE) {
            stopReading(pause);
            return false;
        }
        try {
            text += decoder.decode(bytes, { stream: start + READ_BYTES < file.size });
        } catch {
            stopReading(pause);
            return false;
        }
        if (!(await pause((0.2 * start) / file.size))) return stopReading(pause);
    }
    return readText(text, pause, 0.2, list);
}

// A file that is not all UTF-8 is split into lines this many bytes at a time, and its lines made
// into text this many at a time, each about a slice's work.
const LINES_BYTES = 1 << 21;

// A file's bytes and its lines, read a piece at a time, in slices, as splitLines (batch.js) gives
// them, and its lines as the editor shows them (see ShownLines), bom whether the file starts with
// a byte order mark: { bytes, lines, shown }, or null if newer work stopped it.
export async function readLines(file, bom) {
    const pause = startListWork();
    reader = pause;
    const bytes = new Uint8Array(file.size);
    const lines = new FileLines(bytes, bom);
    for (let start = 0; start < file.size; start += LINES_BYTES) {
        bytes.set(
            new Uint8Array(await file.slice(start, start + LINES_BYTES).arrayBuffer()),
            start,
        );
        lines.take(Math.min(file.size, start + LINES_BYTES));
        if (!(await pause((0.2 * start) / file.size))) return stopReading(pause);
    }
    const found = lines.finish();
    const shown = new ShownLines(bytes, found.lines);
    while (shown.step()) if (!(await pause(0.2 + 0.1 * shown.done))) return stopReading(pause);
    stopReading(pause);
    return { bytes, ...found, shown };
}

// Makes text the whole list: splits it into lines in slices, then shows them. A line ends at an
// LF, and a CR right before the LF goes with it, as checkdigit-batch reads a file. The text is
// looked at a piece of bounded length at a time, and each piece's lines are answered as they are
// split; a line that runs on past a piece is given to the package a piece at a time. pause is the
// work's, done the fraction of it already done, list what the list is (see listField). True once
// the list is shown, null if newer work stopped it.
async function readText(text, pause, done, list) {
    reader = pause;
    const made = new NewList(modeOf(editor.view.state));
    const verify = made.answers.mode === 'verify';
    // The lines of text from start to end, where a line starts and one ends.
    const take = (start, end) => {
        const lines = textLines(text.slice(start, end), end === text.length);
        const { checks, verdicts } = pieceChecks(textPiece(text, start, end), verify);
        made.add(lines, checks, verdicts);
    };
    // A line that runs on past a piece: where it starts, how much of it the package has been given,
    // and the package's state.
    let long = null;
    // The long line, which ends at end, an LF or the end of the text; where the next line starts.
    const takeLong = (end) => {
        const lineEnd = end < text.length && text[end - 1] === '\r' ? end - 1 : end;
        const { check, verdict } = long.line.end(text.slice(long.fed, lineEnd));
        made.add([text.slice(long.start, lineEnd)], check, verify ? verdict : '');
        long = null;
        return end + 1;
    };
    let start = 0; // where the lines not yet taken start
    for (let at = 0; at < text.length; at += SPLIT_CHARACTERS) {
        // Searched within the piece alone: a search back from its end would cross the whole of a
        // long line again for each of its pieces.
        const piece = text.slice(at, at + SPLIT_CHARACTERS);
        const lastBreak = piece.lastIndexOf('\n');
        if (lastBreak >= 0) {
            if (long) start = takeLong(at + piece.indexOf('\n'));
            if (start <= at + lastBreak) take(start, at + lastBreak);
            start = at + lastBreak + 1;
        } else {
            // All but the piece's last two units, which may be the line's last character and a CR
            // before its LF.
            long ??= { start, fed: start, line: new LineInPieces() };
            const fed = Math.max(long.fed, at + piece.length - 2);
            long.line.feed(text.slice(long.fed, fed));
            long.fed = fed;
        }
        if (!(await pause(done + ((0.7 - done) * at) / text.length))) return stopReading(pause);
    }
    if (long) takeLong(text.length);
    else take(start, text.length);
    return showList(made, pause, 0.7, list);
}

// Null, after newer work stopped this.
function stopReading(pause) {
    if (reader === pause) reader = null;
    return null;
}

// Lines put into a document at a time.
const DOCUMENT_PIECE = 32768;

// Makes lines the whole list, a table's cells or a file's lines that the editor cannot show as
// their text, list what the list is (see listField): puts them into the editor's document, then
// answers them all, those of a file or a table in slices once shown, from its bytes or its cells:
// a table's cells answered before the read-only editor first showed them made that first showing
// take seconds and gigabytes from 2·10⁵ cells on.
export async function showLines(lines, list) {
    const pause = startListWork();
    reader = pause;
    const made = new NewList(list.bytes || list.sheet ? null : modeOf(editor.view.state));
    for (let first = 0; first < lines.length; first += DOCUMENT_PIECE) {
        made.add(lines.slice(first, first + DOCUMENT_PIECE));
        if (!(await pause((0.3 * first) / lines.length))) return stopReading(pause);
    }
    await showList(made, pause, 0.3, list);
}

// A new list made a piece of lines at a time: its document, each piece but the last with an empty
// line after it, which the first line of the next one continues when it is appended (each append
// takes apart only the ends it joins); and, unless mode is null, the answers of its lines in mode.
class NewList {
    constructor(mode) {
        this.doc = null;
        this.lines = null; // the last piece's, put into the document once the next one comes
        this.answers = mode && new Answers(mode);
    }

    // The next lines, and their check characters and verdicts where at hand.
    add(lines, checks, verdicts) {
        this.answers?.add(lines, checks, verdicts);
        if (this.lines) {
            this.lines.push('');
            this.append(this.lines);
        }
        this.lines = lines;
    }

    append(lines) {
        this.doc = this.doc ? this.doc.append(Text.of(lines)) : Text.of(lines);
    }

    // The whole document.
    finish() {
        if (this.lines) this.append(this.lines);
        return this.doc ?? Text.empty;
    }
}

// Shows a new list, list what it is: gives its document to the editor with its answers, or answers
// it after; pause is the work's, done the fraction of it already done.
async function showList(made, pause, done, list) {
    const { view } = editor;
    editor.replace(made.finish(), [
        listField.init(() => list),
        newAnswers(modeOf(view.state), made.answers?.value ?? null),
    ]);
    showLineResult(view.state);
    reader = null;
    if (view.state.field(answerField).complete) endWork();
    else await answerAll(pause, done);
    return true;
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
