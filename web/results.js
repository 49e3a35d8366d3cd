// What the page says about each code, in each mode, from the package's answers: the result beside
// a line, why a code fails, and the lines that checkdigit-batch would write for the same codes.
import { compute, computeMany, firstUnsupported, isValid } from 'pruefziffer';
import { escaped, failureLine } from './batch.js';

// Where a code first holds a character that no code may hold, as an index into the string, or
// -1. The package counts UTF-8 bytes, but every character before the first unsupported one is
// ASCII, one byte and one UTF-16 unit alike, so the byte's index is the character's too.
export function unsupportedAt(code) {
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
    return (short ? t.notAllowedShort : t.notAllowed)(describe(characterAt(code, index), t), index + 1);
}

// The last character of a code and the code before it.
function splitLast(code) {
    const characters = Array.from(code);
    const last = characters.pop();
    return [characters.join(''), last];
}

// Why a line fails verification, as the page says it, in full or short.
export function verifyReason(line, t, short = false) {
    if (line === '') return t.emptyLine;
    const index = unsupportedAt(line);
    if (index >= 0) return notAllowed(line, index, t, short);
    const [code, last] = splitLast(line);
    return (short ? t.endsInShort : t.endsIn)(describe(last, t), compute(code));
}

const encoder = new TextEncoder();

// The codes as bytes, encoded together, and each code's bytes within them. A code given to the
// package as a string is encoded by itself, which costs a browser more than the check does.
function encodeMany(codes) {
    if (codes.some((code) => code.includes('\n'))) return codes.map((code) => encoder.encode(code));
    const bytes = encoder.encode(codes.join('\n'));
    const each = new Array(codes.length);
    let start = 0;
    for (let i = 0; i < codes.length; i++) {
        const end = i + 1 < codes.length ? bytes.indexOf(10, start) : bytes.length;
        each[i] = bytes.subarray(start, end);
        start = end + 1;
    }
    return each;
}

function verifyMany(codes) {
    return encodeMany(codes).map(isValid);
}

// The modes: each line's answer (a check character, or whether the line holds), the result shown
// beside the line, and why that result is marked, or '' when it is not.
export const MODES = {
    compute: {
        answers: computeMany,
        shown: (code, check) => check,
        problem: (code, check, t) => (check === '?' ? notAllowed(code, unsupportedAt(code), t) : ''),
        failed: (check) => check === '?',
    },
    append: {
        answers: computeMany,
        shown: (code, check) => code + check,
        problem: (code, check, t) => (check === '?' ? notAllowed(code, unsupportedAt(code), t) : ''),
        failed: (check) => check === '?',
    },
    verify: {
        answers: verifyMany,
        shown: (code, valid, t) => (valid ? t.ok : t.wrong(verifyReason(code, t, true))),
        problem: (code, valid, t) => (valid ? '' : verifyReason(code, t)),
        failed: (valid) => !valid,
    },
};

// What one-code verification says of a code as typed: whether it already ends in its check
// character. Nothing when the code is empty or the part before its last character cannot have one.
export function codeStatus(code, t) {
    if (code === '') return '';
    const [rest, last] = splitLast(code);
    const check = compute(rest);
    if (check === '?') return '';
    return isValid(code) ? t.endsInCheck(code, check, rest) : t.endsInOther(code, describe(last, t), rest, check);
}

// What checkdigit-batch writes for these codes in this mode, as the parts of a Blob, made in
// slices of lines: pause(fraction done) lets the page answer between them and says whether to go
// on. name is the file's name in verify mode's failure lines, '-' for standard input.
export async function batchOutput(mode, codes, answers, name, pause) {
    const parts = [];
    for (let first = 0; first < codes.length; first += 65536) {
        const slice = codes.slice(first, first + 65536);
        let text = '';
        if (mode === 'compute') text = answers.slice(first, first + slice.length).join('\n') + '\n';
        else if (mode === 'append') text = slice.map((code, i) => code + answers[first + i]).join('\n') + '\n';
        else {
            const bytes = encodeMany(slice);
            const shownName = escaped(encoder.encode(name));
            for (let i = 0; i < slice.length; i++) {
                if (!answers[first + i]) text += failureLine(shownName, first + i + 1, bytes[i]);
            }
        }
        parts.push(text);
        if (!(await pause(first / codes.length))) return null;
    }
    return parts;
}
