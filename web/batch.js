// A plain list as checkdigit-batch reads it, byte for byte, and what it writes for it: the page
// computes on a file's bytes, so that its answers equal the tool's whatever the bytes are, and
// shows a line's bytes that are not UTF-8 as escapes that it marks, and a line too long to show
// whole by its start and its end.
import {
    CheckDigitState,
    LineChecker,
    LineVerifier,
    computeLines,
    firstUnsupported,
    verifyLines,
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

// A file's lines, for the editor to show: each ends at an LF, and a CR right before it goes with
// it; a last line without an LF counts, and an LF at the end starts no line. A UTF-8 byte order
// mark at the very start is not part of the first line: bom says whether there was one. The
// package reads the same lines (a test holds the two together); the editor needs each line's bytes,
// which the package does not give.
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
// line longer than SHOWN_WHOLE takes a step for each mebibyte, and gives its answers at its last.
export function* lineChecks(bytes, lines, verify) {
    const offset = (line) => line.byteOffset - bytes.byteOffset;
    for (let first = 0; first < lines.length;) {
        const start = offset(lines[first]);
        if (lines[first].length > SHOWN_WHOLE) {
            for (const step of longLineChecks(lines[first++], verify))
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
        yield { ...pieceChecks(afterLineFeed(bytes, start, end), verify), through: end };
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

// The steps of lineChecks for a line longer than SHOWN_WHOLE: its check character, its verdict
// (results.js) when verify, and where it first holds a byte that no code may hold, which
// unsupportedIn gives from then on. The line is verified as the line after an empty one, so that
// the package takes no byte order mark off it.
function* longLineChecks(line, verify) {
    const state = new CheckDigitState();
    const verifier = verify && new LineVerifier();
    let verdicts = verify ? verifier.push(Uint8Array.of(LF)).verdicts : '';
    for (let at = 0; at < line.length; at += LONG_STEP) {
        const through = Math.min(line.length, at + LONG_STEP);
        const piece = line.subarray(at, through);
        state.feed(piece);
        if (verify) verdicts += verifier.push(piece).verdicts;
        if (through < line.length) yield { checks: '', verdicts: '', through };
    }
    longUnsupported.set(line, state.firstUnsupported);
    if (verify) verdicts = (verdicts + verifier.end().verdicts).slice(1);
    yield { checks: state.finish(), verdicts, through: line.length };
}
const longUnsupported = new WeakMap();

// The index of the first byte of a line of a file that no code may hold, or its length: for a
// line longer than SHOWN_WHOLE, as lineChecks found it.
export const unsupportedIn = (line) => longUnsupported.get(line) ?? firstUnsupported(line);

// The answers of the lines of a piece of a list, the bytes of its lines after an LF: a string of
// their check characters and, when verify, one of their verdicts (results.js).
export function pieceChecks(piece, verify) {
    const checks = computeLines(piece).slice(1);
    const verdicts = verify ? verifyLines(piece).verdicts.slice(1) : '';
    return { checks, verdicts };
}

// The lines of a piece of text that starts a line and ends one, at an LF or, when last, at the
// end of the text, for the editor to show: each less a CR right before the LF that ends it, as
// the package reads them (a test holds the two together); a CR that ends the text stays.
export function textLines(piece, last) {
    const lines = piece.split('\n');
    if (piece.includes('\r')) {
        for (let i = 0; i < lines.length; i++) {
            if ((!last || i < lines.length - 1) && lines[i].endsWith('\r'))
                lines[i] = lines[i].slice(0, -1);
        }
    }
    return lines;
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

export const hex = (byte) => byte.toString(16).toUpperCase().padStart(2, '0');

// A list's bytes are given to the package's LineChecker this many at a time, each about a slice's
// work.
const OUTPUT_PIECE = 1 << 20;

// The pieces of a list's bytes: those of a file, or the UTF-8 bytes of lines of text, a CR LF
// after each, so that a line that ends in a CR keeps it, and after a byte order mark when bom, as
// a file would hold them; each piece with the fraction of the list that it ends.
export function* filePieces(bytes) {
    for (let at = 0; at < bytes.length; at += OUTPUT_PIECE)
        yield [bytes.subarray(at, at + OUTPUT_PIECE), (at + OUTPUT_PIECE) / bytes.length];
}

export function* textPieces(lines, bom) {
    if (bom) yield ['\ufeff', 0];
    for (let first = 0; first < lines.length; first += OUTPUT_LINES) {
        const piece = lines.slice(first, first + OUTPUT_LINES);
        yield [`${piece.join('\r\n')}\r\n`, (first + piece.length) / lines.length];
    }
}
const OUTPUT_LINES = 65536;

// What checkdigit-batch writes in a mode for a list, whose bytes come as pieces (filePieces,
// textPieces), made a piece at a time: each as [its bytes, the fraction of the list done]. name is
// the file's name in verify mode's failure lines, '-' for standard input.
export function* listOutput(mode, pieces, name) {
    const checker = new LineChecker(mode, { name });
    for (const [piece, done] of pieces) yield [checker.push(piece), done];
    yield [checker.end(), 1];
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
