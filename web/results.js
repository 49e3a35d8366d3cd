// What the page says about each code, in each mode, from the package's answers: the result beside
// a line, and why a code fails.
import {
    CheckDigitState,
    LineVerifier,
    compute,
    computeLines,
    firstUnsupported,
    isValid,
    verifyLines,
} from 'pruefziffer';

// Where a code first holds a character that no code may hold, as an index into the string, or
// -1. The package counts UTF-8 bytes, but every character before the first unsupported one is
// ASCII, one byte and one UTF-16 unit alike, so the byte's index is the character's too. A long
// line's is asked for again each time its line is drawn, and kept for the two last asked for, so
// that drawing it again does not read it again; no more are kept, since each keeps its line.
export function unsupportedAt(code) {
    if (code.length <= LONG_CODE) return indexIn(code);
    let index = longCodes.get(code);
    if (index === undefined) {
        index = indexIn(code);
        longCodes.set(code, index);
        if (longCodes.size > LONG_CODES) longCodes.delete(longCodes.keys().next().value);
    }
    return index;
}
const LONG_CODE = 1 << 16;
const LONG_CODES = 2;
const longCodes = new Map();

function indexIn(code) {
    const index = firstUnsupported(code);
    return index < code.length ? index : -1;
}

// The whole character (one or two UTF-16 units) that starts at index.
export function characterAt(code, index) {
    return String.fromCodePoint(code.codePointAt(index));
}

// How a message names a character: by its name if it is invisible or looks like another,
// quoted if it can be seen, else by its code point.
export function describe(character, t) {
    const name = { ' ': t.space, '\t': t.tab, '\u00a0': t.noBreakSpace }[character];
    if (name !== undefined) return name;
    if (/^[\p{L}\p{N}\p{P}\p{S}]$/u.test(character)) return t.quoted(character);
    return `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
}

// Why a code holding an unsupported character fails, in full or short; its position counts
// characters from 1.
export function notAllowed(code, index, t, short = false) {
    return (short ? t.notAllowedShort : t.notAllowed)(
        describe(characterAt(code, index), t),
        index + 1,
    );
}

// The code in what the one-code box holds: the spaces around it (space, no-break space and narrow
// no-break space, which a paste brings along unseen) are not part of it. A tab is kept, as every
// other character is: it is no space, and the message names it where it stands. Lists keep every
// character. Gives { code, before, after }, the number of spaces left out at each end.
const SPACES = ' \u00a0\u202f';

export function codeIn(typed) {
    let [start, end] = [0, typed.length];
    while (start < end && SPACES.includes(typed[start])) start++;
    while (end > start && SPACES.includes(typed[end - 1])) end--;
    return { code: typed.slice(start, end), before: start, after: typed.length - end };
}

// Where the last character of a code starts, without taking the whole code apart.
function lastStart(code) {
    const [high, low] = [code.charCodeAt(code.length - 2), code.charCodeAt(code.length - 1)];
    const pair = high >= 0xd800 && high <= 0xdbff && low >= 0xdc00 && low <= 0xdfff;
    return Math.max(0, code.length - (pair ? 2 : 1));
}

// The last character of a code and the code before it.
function splitLast(code) {
    const cut = lastStart(code);
    return [code.slice(0, cut), code.slice(cut)];
}

// A long line shown by its start and its end, so that what stands beside it stays short.
const SHOWN_START = 32;
const SHOWN_END = 24;

export function shortened(line) {
    if (line.length <= SHOWN_START + SHOWN_END + 1) return line;
    // A cut between the two halves of a character moves before it.
    const inPair = (i) => /^[\ud800-\udbff][\udc00-\udfff]$/.test(line.slice(i - 1, i + 1));
    const start = inPair(SHOWN_START) ? SHOWN_START - 1 : SHOWN_START;
    const end = line.length - SHOWN_END - (inPair(line.length - SHOWN_END) ? 1 : 0);
    return `${line.slice(0, start)}…${line.slice(end)}`;
}

// Each line's answer holds what its result says, so that showing it again never reads the whole
// line: in compute and append mode the check character, or for a line that has none the index of
// its first character that no code may hold; in verify mode true for a line that ends in the
// check character of the rest, else why not: '' for an empty line, the index of its first
// character that no code may hold, or the check character that the rest has. A mode's answer
// comes from the line's check character and, in verify mode, its verdict, which the package gives
// for many lines in one call.

// The check characters of codes, one each, from one call of the package over all of them as lines
// of one text. They are joined by CR LF, whose CR the package takes as part of the line's end, so
// that a code that ends in a CR keeps it; the text starts with a line end, so that a code that
// starts with a byte order mark keeps it, and ends with one, so that an empty last code counts.
const linesText = (codes) => `\n${codes.join('\r\n')}\r\n`;

export function checksOf(codes) {
    return codes.length === 0 ? '' : computeLines(linesText(codes)).slice(1);
}

// A line's verdict in verify mode, one character, as the package's verifyLines gives it: that it
// holds, that it is empty, that it holds a character that no code may hold, or else the check
// character that the rest has.
const HOLDS = '+';
const VERDICTS = { empty: '-', unsupported: '?' };

// The verdicts of codes, as checksOf joins them: the empty line before the first is passed over.
export const verdictsOfCodes = (codes) =>
    codes.length === 0 ? '' : verifyLines(linesText(codes)).verdicts.slice(1);

// How many of these verdicts are failures.
export const failuresIn = (verdicts) => verdicts.length - (verdicts.split(HOLDS).length - 1);

const computeAnswer = (code, check) => (check === '?' ? unsupportedAt(code) : check);

function verifyAnswer(code, check, verdict) {
    if (verdict === HOLDS) return true;
    if (verdict === VERDICTS.empty) return '';
    return verdict === VERDICTS.unsupported ? unsupportedAt(code) : verdict;
}

// The answers of a line too long to give the package in one piece, as a line's answer needs
// them: feed(piece) takes the line's next piece, and end(last) the rest of the line, which gives
// { check, verdict }. The line is verified as the line after an empty one, so that a byte order
// mark at its start stays part of it.
export class LineInPieces {
    state = new CheckDigitState();
    verifier = new LineVerifier();
    verdicts = this.verifier.push('\n').verdicts;

    feed(piece) {
        this.state.feed(piece);
        this.verdicts += this.verifier.push(piece).verdicts;
    }

    // A character of two units, cut in two, is one that no code may hold either way.
    end(last) {
        this.feed(last);
        const verdict = (this.verdicts + this.verifier.end().verdicts).slice(1);
        return { check: this.state.finish(), verdict };
    }
}

// The answers of codes in a mode.
export function lineAnswers(mode, codes) {
    const checks = checksOf(codes);
    const verdicts = mode === 'verify' ? verdictsOfCodes(codes) : '';
    return codes.map((code, i) => MODES[mode].answer(code, checks[i], verdicts[i]));
}

const checkOf = (answer) => (typeof answer === 'number' ? '?' : answer);
const unsupportedIndex = (answer) => (typeof answer === 'number' ? answer : -1);

// Why a line fails verification, from its answer, as the page says it, in full or short.
function verifyReason(line, answer, t, short = false) {
    if (answer === '') return t.emptyLine;
    if (typeof answer === 'number') return notAllowed(line, answer, t, short);
    return (short ? t.endsInShort : t.endsIn)(describe(splitLast(line)[1], t), answer);
}

const computeProblem = (code, answer, t) =>
    typeof answer === 'number' ? notAllowed(code, answer, t) : '';

// The modes: a line's answer from its check character and verdict (see lineAnswers), the result
// shown beside the line (short, whatever its length), why that result is marked ('' when it is
// not), the index of the character to mark (-1 for none), whether a line with these fails, and
// the answer as the package gives it (a check character, or whether the line holds). In compute
// and append mode a line fails when it has no check character, which its code need not be read
// for.
export const MODES = {
    compute: {
        answer: computeAnswer,
        shown: (code, answer) => checkOf(answer),
        problem: computeProblem,
        at: unsupportedIndex,
        failed: (code, check) => check === '?',
        plain: checkOf,
    },
    append: {
        answer: computeAnswer,
        shown: (code, answer) => shortened(code) + checkOf(answer),
        problem: computeProblem,
        at: unsupportedIndex,
        failed: (code, check) => check === '?',
        plain: checkOf,
    },
    verify: {
        answer: verifyAnswer,
        shown: (code, answer, t) =>
            answer === true ? t.ok : t.wrong(verifyReason(code, answer, t, true)),
        problem: (code, answer, t) => (answer === true ? '' : verifyReason(code, answer, t)),
        at: unsupportedIndex,
        failed: (code, check, verdict) => verdict !== HOLDS,
        plain: (answer) => answer === true,
    },
};

// What one-code verification says of a code as typed: whether it already ends in its check
// character. Nothing when the code is empty or the part before its last character cannot have one.
export function codeStatus(code, t) {
    if (code === '') return '';
    const [rest, last] = splitLast(code);
    const check = compute(rest);
    if (check === '?') return '';
    return isValid(code)
        ? t.endsInCheck(code, check, rest)
        : t.endsInOther(code, describe(last, t), rest, check);
}
