// A plain list as checkdigit-batch reads it, byte for byte, and what it writes for it: the page
// computes on a file's bytes, so that its answers equal the tool's whatever the bytes are, and
// shows a line's bytes that are not UTF-8 as escapes that it marks, and a line too long to show
// whole by its start and its end.
import {
    CheckDigitState,
    computeLines,
    computeMany,
    firstUnsupported,
    isValid,
    compute,
} from 'pruefziffer';

export const LF = 0x0a;
const CR = 0x0d;
const BOM = Uint8Array.of(0xef, 0xbb, 0xbf);
const encoder = new TextEncoder();
const decoder = new TextDecoder('utf-8', { ignoreBOM: true });

// Whether bytes start with a UTF-8 byte order mark.
export function startsWithBom(bytes) {
    return bytes.length >= 3 && bytes[0] === BOM[0] && bytes[1] === BOM[1] && bytes[2] === BOM[2];
}

// A file's lines: each ends at an LF, and a CR right before it goes with it; a last line without
// an LF counts, and an LF at the end starts no line. A UTF-8 byte order mark at the very start is
// not part of the first line: bom says whether there was one.
export function splitLines(bytes) {
    const lines = new FileLines(bytes, startsWithBom(bytes));
    lines.take(bytes.length);
    return lines.finish();
}

// A file's lines as splitLines finds them, found as its bytes come in: take(end) finds those that
// end before bytes[end], which must be there, so that no search for a line's end ever crosses more
// than the bytes that came since the last; finish() takes the last line, once all have come.
export class FileLines {
    constructor(bytes, bom) {
        this.bytes = bytes;
        this.bom = bom;
        this.lines = [];
        this.start = bom ? 3 : 0; // where the line under way starts
        this.searched = this.start; // where its end is yet to be looked for
    }

    take(end) {
        const { bytes, lines } = this;
        const within = bytes.subarray(0, end);
        for (
            let lf;
            (lf = within.indexOf(LF, this.searched)) >= 0;
            this.start = this.searched = lf + 1
        ) {
            lines.push(
                bytes.subarray(this.start, lf > this.start && bytes[lf - 1] === CR ? lf - 1 : lf),
            );
        }
        this.searched = Math.max(this.searched, end);
    }

    finish() {
        if (this.start < this.bytes.length) this.lines.push(this.bytes.subarray(this.start));
        return { bom: this.bom, lines: this.lines };
    }
}

// A file is given to the package's computeLines this many bytes at a time, or a line at a time
// where a line is longer: about as many lines as the page answers in one slice of its work.
const PIECE = 1 << 18;

// A line longer than this many bytes is never made a string, for the editor or anything else: the
// engine makes a string that is read one flat run, which for a line of hundreds of megabytes takes
// far longer than a slice of work. It is shown by its start and its end, and answered from its
// bytes a mebibyte a step.
export const SHOWN_WHOLE = 1 << 24;
const LONG_STEP = 1 << 20;

// The check characters of a file's lines, by the package over its bytes, some lines a step: lines
// are those that splitLines gives of bytes. Each step gives those of the next lines as pieceChecks
// does, of up to a piece of bytes cut at line ends, and how far into the bytes it went (through); a
// line longer than SHOWN_WHOLE takes a step for each mebibyte, and gives its check characters at
// its last.
export function* lineChecks(bytes, lines, rests) {
    const offset = (line) => line.byteOffset - bytes.byteOffset;
    for (let first = 0; first < lines.length;) {
        const start = offset(lines[first]);
        if (lines[first].length > SHOWN_WHOLE) {
            for (const step of longLineChecks(lines[first++], rests))
                yield { ...step, through: start + step.through };
            continue;
        }
        let next = first + 1; // the first line after the piece
        while (
            next < lines.length &&
            lines[next].length <= SHOWN_WHOLE &&
            offset(lines[next]) + lines[next].length - start <= PIECE
        )
            next++;
        // The piece runs to the LF that ends its last line, or to the end of the file.
        const end = next < lines.length ? offset(lines[next]) : bytes.length;
        yield { ...pieceChecks(afterLineFeed(bytes, start, end), rests), through: end };
        first = next;
    }
}

// bytes[start, end) after an LF: the one before start, but at the start of the file, where the
// bytes are copied after one, so that the package takes no byte order mark off the first line.
function afterLineFeed(bytes, start, end) {
    if (start > 0 && bytes[start - 1] === LF) return bytes.subarray(start - 1, end);
    const piece = new Uint8Array(end - start + 1);
    piece[0] = LF;
    piece.set(bytes.subarray(start, end), 1);
    return piece;
}

// The steps of lineChecks for a line longer than SHOWN_WHOLE: its check characters, that of the
// line without its last byte when rests, and where it first holds a byte that no code may hold,
// which unsupportedIn gives from then on.
function* longLineChecks(line, rests) {
    const state = new CheckDigitState();
    for (let at = 0; at < line.length - 1; at += LONG_STEP) {
        const through = Math.min(line.length - 1, at + LONG_STEP);
        state.feed(line.subarray(at, through));
        yield { checks: '', restChecks: '', through };
    }
    const restCheck = state.finish();
    const check = state.feed(line.subarray(line.length - 1)).finish();
    longUnsupported.set(line, state.firstUnsupported);
    yield { checks: check, restChecks: rests ? restCheck : '', through: line.length };
}
const longUnsupported = new WeakMap();

// The index of the first byte of a line of a file that no code may hold, or its length: for a
// line longer than SHOWN_WHOLE, as lineChecks found it.
export const unsupportedIn = (line) => longUnsupported.get(line) ?? firstUnsupported(line);

// The check characters of the lines of a piece of a list, the bytes of its lines after an LF: a
// string of them and, when rests, one of the check characters of each line without its last byte.
export function pieceChecks(piece, rests) {
    const checks = computeLines(piece).slice(1);
    return { checks, restChecks: rests ? restChecksOf(piece, checks.length) : '' };
}

// The lines of text from start to end, which start a line and end one, at an LF or at the end of
// the text, as a piece for pieceChecks: as UTF-8, after an LF, and ended by the LF that follows
// them, or at the end of the text by a CR LF, so that a CR that ends the text stays in its last
// line and an empty last line counts. The text is encoded a slice at a time, never cut between
// the two halves of a character: Chromium's encoder is several times slower on long strings. The
// bytes stand in memory that the next piece uses again, which spares the collector a piece of
// garbage three times the text's length each time.
export function textPiece(text, start, end) {
    if (room.length < 3 * (end - start) + 3) room = new Uint8Array(3 * (end - start) + 3);
    const bytes = room;
    bytes[0] = LF;
    let at = 1;
    for (let from = start; from < end;) {
        let to = Math.min(end, from + ENCODER_SLICE);
        if (to < end && /[\ud800-\udbff]/.test(text[to - 1])) to--;
        at += encoder.encodeInto(text.slice(from, to), bytes.subarray(at)).written;
        from = to;
    }
    if (end === text.length) bytes[at++] = CR;
    bytes[at++] = LF;
    return bytes.subarray(0, at);
}
const ENCODER_SLICE = 1 << 15;
let room = new Uint8Array(0);

// The check characters of the count lines of a piece (after the empty line before its first LF),
// each without its last byte: in a copy, each line's last byte becomes an LF, which ends the line
// without it and starts one more, empty, that is passed over.
function restChecksOf(piece, count) {
    const bytes = piece.slice();
    const at = new Int32Array(count); // where each line's check character stands in the package's answer
    for (let line = 0, start = 1, next = 1, i = 1; line < count; i++) {
        if (i < bytes.length && bytes[i] !== LF) continue;
        const end = i < bytes.length && i > start && bytes[i - 1] === CR ? i - 1 : i;
        at[line++] = next;
        if (end > start) bytes[end - 1] = LF;
        next += end > start ? 2 : 1;
        start = i + 1;
    }
    const checks = computeLines(bytes);
    const restChecks = new Uint8Array(count);
    for (let line = 0; line < count; line++) restChecks[line] = checks.charCodeAt(at[line]);
    return decoder.decode(restChecks);
}

export const hex = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');

// Bytes as checkdigit-batch shows them in a failure line, printable ASCII: a backslash, a tab, a
// CR, an LF and every byte outside 0x20 to 0x7E escaped as in C.
export function escaped(bytes) {
    let text = '';
    for (const byte of bytes) {
        if (byte === 0x5c) text += '\\\\';
        else if (byte === 0x09) text += '\\t';
        else if (byte === 0x0d) text += '\\r';
        else if (byte === 0x0a) text += '\\n';
        else if (byte < 0x20 || byte > 0x7e) text += `\\x${hex(byte)}`;
        else text += String.fromCharCode(byte);
    }
    return text;
}

// Why a line fails verification, as checkdigit-batch -c words it: empty, or its first byte that
// no code may hold and that byte's index, counted from 0, or the check character it should end in.
export const BATCH_REASONS = {
    empty: 'empty line',
    unsupported: (byte, index) => `unsupported byte 0x${hex(byte)} at column ${index + 1}`,
    expected: (check) => `expected ${check}`,
};

// Why a line of bytes fails verification, as checkdigit-batch -c words it.
export function batchReason(bytes) {
    if (bytes.length === 0) return BATCH_REASONS.empty;
    const index = firstUnsupported(bytes);
    if (index < bytes.length) return BATCH_REASONS.unsupported(bytes[index], index);
    return BATCH_REASONS.expected(compute(bytes.subarray(0, bytes.length - 1)));
}

// checkdigit-batch shows a failing line whole up to this many bytes, and cut short with "..."
export const SHOWN_LIMIT = 65536;

// The line that checkdigit-batch -c writes for a line of bytes that fails for reason: shownName is
// the file's name as escaped, number the line's, counted from 1. Of a long line only the bytes up
// to the limit are shown, maybe cut within a character, and only one more is needed.
export function failureLine(shownName, number, line, reason = batchReason(line)) {
    const cut = line.length > SHOWN_LIMIT;
    return (
        `${shownName}:${number}: ${escaped(cut ? line.subarray(0, SHOWN_LIMIT) : line)}${cut ? '...' : ''}: ` +
        `${reason}\n`
    );
}

// Joins pieces of text and bytes into one array of bytes.
function joined(pieces) {
    const parts = pieces.map((piece) =>
        typeof piece === 'string' ? encoder.encode(piece) : piece,
    );
    const bytes = new Uint8Array(parts.reduce((sum, part) => sum + part.length, 0));
    let at = 0;
    for (const part of parts) {
        bytes.set(part, at);
        at += part.length;
    }
    return bytes;
}

// What checkdigit-batch writes, in a mode, for lines of a file: first is the index of the first of
// them in the file (they may be a slice of it), bom whether the file starts with a byte order
// mark, which append writes through where it stood, and name the file's name for verify's failure
// lines ('-' for standard input).
export function batchOutput(mode, lines, { first = 0, bom = false, name = '-' } = {}) {
    if (mode === 'compute')
        return encoder.encode(
            computeMany(lines)
                .map((check) => `${check}\n`)
                .join(''),
        );
    if (mode === 'append') {
        const checks = computeMany(lines);
        const pieces = bom && first === 0 ? [BOM] : [];
        lines.forEach((line, i) => pieces.push(line, `${checks[i]}\n`));
        return joined(pieces);
    }
    const shownName = escaped(encoder.encode(name));
    const failures = [];
    lines.forEach(
        (line, i) => isValid(line) || failures.push(failureLine(shownName, first + i + 1, line)),
    );
    return encoder.encode(failures.join(''));
}

// What checkdigit-batch writes for a line longer than SHOWN_WHOLE, from its check characters as
// lineChecks gives them (restCheck only in verify mode), without reading it again: the parts of a
// Blob, in which the line stands as whole, the line itself or the piece of its file that holds it.
// first, bom and name are as batchOutput takes them.
export function longLineOutput(
    mode,
    line,
    whole,
    { check, restCheck },
    { first = 0, bom = false, name = '-' } = {},
) {
    if (mode === 'compute') return [`${check}\n`];
    if (mode === 'append') return [...(bom && first === 0 ? [BOM] : []), whole, `${check}\n`];
    // Every byte of a line with a check character is ASCII, its last one a character too.
    if (check !== '?' && line[line.length - 1] === restCheck.charCodeAt(0)) return [];
    const index = unsupportedIn(line);
    const reason =
        check === '?'
            ? BATCH_REASONS.unsupported(line[index], index)
            : BATCH_REASONS.expected(restCheck);
    return [
        failureLine(
            escaped(encoder.encode(name)),
            first + 1,
            line.subarray(0, SHOWN_LIMIT + 1),
            reason,
        ),
    ];
}

// The length of the UTF-8 sequence that starts at bytes[i] when it is a whole and valid one (no
// overlong form, no surrogate, nothing above U+10FFFF), else 0.
function sequenceLength(bytes, i) {
    const lead = bytes[i];
    if (lead < 0x80) return 1;
    const within = (k, low, high) =>
        i + k < bytes.length && bytes[i + k] >= low && bytes[i + k] <= high;
    const tail = (k) => within(k, 0x80, 0xbf);
    if (lead >= 0xc2 && lead <= 0xdf) return tail(1) ? 2 : 0;
    if (lead >= 0xe0 && lead <= 0xef) {
        const [low, high] =
            lead === 0xe0 ? [0xa0, 0xbf] : lead === 0xed ? [0x80, 0x9f] : [0x80, 0xbf];
        return within(1, low, high) && tail(2) ? 3 : 0;
    }
    if (lead >= 0xf0 && lead <= 0xf4) {
        const [low, high] =
            lead === 0xf0 ? [0x90, 0xbf] : lead === 0xf4 ? [0x80, 0x8f] : [0x80, 0xbf];
        return within(1, low, high) && tail(2) && tail(3) ? 4 : 0;
    }
    return 0;
}

// A line's bytes as the editor shows them: as UTF-8 where they are, and each byte that is not
// part of a valid UTF-8 character as \xHH, in marks: the [from, to) of each escape in the text. A
// line longer than SHOWN_WHOLE is shown by its first and last bytes, never cut within a character,
// with an ellipsis between them where cut says.
export function shownLine(bytes) {
    if (bytes.length <= SHOWN_WHOLE) return shownBytes(bytes);
    const head = shownBytes(bytes.subarray(0, characterStart(bytes, SHOWN_ENDS)));
    const tail = shownBytes(bytes.subarray(characterStart(bytes, bytes.length - SHOWN_ENDS)));
    const cut = head.text.length;
    const moved = tail.marks.map(([from, to]) => [cut + 1 + from, cut + 1 + to]);
    return { text: `${head.text}…${tail.text}`, marks: [...head.marks, ...moved], cut };
}
const SHOWN_ENDS = 256;

const replacing = new TextDecoder('utf-8', { ignoreBOM: true });
const SHOWN_LINES = 1 << 14;

// A file's lines as shownLine shows them, SHOWN_LINES at a time (about a slice of work): step() does the next ones and says
// whether any are left. texts holds each line's text; marks and cuts, by line number, those of the
// lines that have them. The lines are decoded a run at a time, which is much quicker than a line
// at a time: a byte that is not UTF-8 decodes to U+FFFD and never takes the LF after it along, so
// the text of each line is the run's between two LFs, less the CR before the LF that the line
// leaves out. A line with U+FFFD in its text, or too long to show whole, is shown on its own.
export class ShownLines {
    constructor(bytes, lines) {
        this.bytes = bytes;
        this.lines = lines;
        this.texts = [];
        this.marks = new Map();
        this.cuts = new Map();
    }

    get done() {
        return this.texts.length / Math.max(1, this.lines.length);
    }

    step() {
        const { lines, texts } = this;
        const first = texts.length;
        let end = first;
        while (end < lines.length && end - first < SHOWN_LINES && lines[end].length <= SHOWN_WHOLE)
            end++;
        if (end === first) {
            if (first < lines.length) this.showAlone(first);
            return texts.length < lines.length;
        }
        const offset = (line) => line.byteOffset - this.bytes.byteOffset;
        const last = lines[end - 1];
        const run = this.bytes.subarray(offset(lines[first]), offset(last) + last.length);
        const pieces = replacing.decode(run).split('\n');
        for (let i = first; i < end; i++) {
            const line = lines[i];
            const text = pieces[i - first];
            const crLeft = i < end - 1 && this.bytes[offset(line) + line.length] === CR;
            if (text.includes('\ufffd')) this.showAlone(i);
            else texts.push(crLeft ? text.slice(0, -1) : text);
        }
        return texts.length < lines.length;
    }

    showAlone(i) {
        const { text, marks, cut } = shownLine(this.lines[i]);
        this.texts.push(text);
        if (marks.length > 0) this.marks.set(i + 1, marks);
        if (cut !== undefined) this.cuts.set(i + 1, cut);
    }
}

// Where the character that bytes[i] is part of starts: back over the continuation bytes of UTF-8.
function characterStart(bytes, i) {
    let start = i;
    while (start > i - 3 && (bytes[start] & 0xc0) === 0x80) start--;
    return start;
}

function shownBytes(bytes) {
    let text = '';
    const marks = [];
    let valid = 0; // where the run of valid bytes not yet decoded starts
    for (let i = 0; i < bytes.length;) {
        const length = sequenceLength(bytes, i);
        if (length > 0) {
            i += length;
            continue;
        }
        text += decoder.decode(bytes.subarray(valid, i));
        marks.push([text.length, text.length + 4]);
        text += `\\x${hex(bytes[i])}`;
        valid = ++i;
    }
    return { text: text + decoder.decode(bytes.subarray(valid)), marks };
}

// The character that starts at bytes[index], or null where no valid UTF-8 character does.
export function characterIn(bytes, index) {
    const length = sequenceLength(bytes, index);
    return length === 0 ? null : decoder.decode(bytes.subarray(index, index + length));
}
