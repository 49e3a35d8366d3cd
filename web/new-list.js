// New lists, read in slices: a large paste, and a file's lines, as their text or as the editor
// shows bytes that are not (batch.js), or a table's column of codes (files.js). Each is split into
// lines and put into a new document, and its lines answered as they are split where they are
// text; list.js shows the list and its results.
import { Text } from '@codemirror/state';
import { Answers } from './answers.js';
import {
    FileLines,
    LF,
    SHOWN_WHOLE,
    ShownLines,
    pieceChecks,
    textLines,
    textPiece,
} from './batch.js';
import { editor, modeOf, showList, startReading, stopReading } from './list.js';
import { BOM, typedList } from './list-state.js';
import { LineInPieces } from './results.js';

// Text is split into lines this many characters at a time; a paste longer than this that
// replaces the whole list is read in slices too.
const SPLIT_CHARACTERS = 1 << 18;

// A paste over the whole of a list that can be edited, and long, is read as a new list.
editor.handle({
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
});

// Makes text the whole list, as a large paste: see readText. A byte order mark at its start is
// not part of the list, as it is not of a file's.
export function loadText(text) {
    const bom = text.startsWith(BOM);
    return readText(bom ? text.slice(BOM.length) : text, startReading(), 0, { ...typedList, bom });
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
    const pause = startReading();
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
    const pause = startReading();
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
    return showList(made.finish(), made.answers?.value ?? null, pause, 0.7, list);
}

// Lines put into a document at a time.
const DOCUMENT_PIECE = 32768;

// Makes lines the whole list, a table's cells or a file's lines that the editor cannot show as
// their text, list what the list is (see listField): puts them into the editor's document, then
// answers them all, those of a file or a table in slices once shown, from its bytes or its cells:
// a table's cells answered before the read-only editor first showed them made that first showing
// take seconds and gigabytes from 2·10⁵ cells on.
export async function showLines(lines, list) {
    const pause = startReading();
    const made = new NewList(list.bytes || list.sheet ? null : modeOf(editor.view.state));
    for (let first = 0; first < lines.length; first += DOCUMENT_PIECE) {
        made.add(lines.slice(first, first + DOCUMENT_PIECE));
        if (!(await pause((0.3 * first) / lines.length))) return stopReading(pause);
    }
    await showList(made.finish(), made.answers?.value ?? null, pause, 0.3, list);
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
