// What the page says about each code, in each mode, from the package's answers: the result beside
// a line, why a code fails, and the lines that checkdigit-batch would write for the same codes.
import { compute, computeMany, firstUnsupported, isValid } from 'checkdigit';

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
    if (/^[\p{L}\p{N}\p{P}\p{S}]$/u.test(character)) return `“${character}”`;
    return `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
}

// Why a code holding an unsupported character fails; its position counts characters from 1.
export function notAllowed(code, index, t) {
    return t.notAllowed(describe(characterAt(code, index), t), index + 1);
}

// The last character of a code and the code before it.
function splitLast(code) {
    const characters = Array.from(code);
    const last = characters.pop();
    return [characters.join(''), last];
}

// Why a line fails verification, as the page says it.
export function verifyReason(line, t) {
    if (line === '') return t.emptyLine;
    const index = unsupportedAt(line);
    if (index >= 0) return notAllowed(line, index, t);
    const [code, last] = splitLast(line);
    return t.endsIn(describe(last, t), compute(code));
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
        answers: (codes) => codes.map(isValid),
        shown: (code, valid, t) => (valid ? t.ok : t.wrong(verifyReason(code, t))),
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
    return isValid(code) ? t.endsInCheck(code, check) : t.endsInOther(code, describe(last, t), check);
}

const encoder = new TextEncoder();
// checkdigit-batch shows a failing line whole up to this many bytes, and cut short with "..."
const SHOWN_LIMIT = 65536;

// Why a line fails, as checkdigit-batch -c says it: in bytes, counted from 1.
function batchReason(line) {
    if (line === '') return 'empty line';
    const index = unsupportedAt(line);
    if (index >= 0) {
        const byte = encoder.encode(characterAt(line, index))[0];
        return `unsupported byte 0x${byte.toString(16).toUpperCase().padStart(2, '0')} at column ${index + 1}`;
    }
    return `expected ${compute(splitLast(line)[0])}`;
}

// A failing line as checkdigit-batch -c shows it: bytes when it must be cut inside a character.
function batchShown(line) {
    if (line.length * 3 <= SHOWN_LIMIT) return line;
    const bytes = encoder.encode(line);
    return bytes.length <= SHOWN_LIMIT ? line : [bytes.subarray(0, SHOWN_LIMIT), '...'];
}

// What checkdigit-batch writes for these codes in this mode, as parts of a Blob. name is the
// file's name in the failure lines of verify mode, '-' for standard input.
export function batchOutput(mode, codes, answers, name) {
    const parts = [];
    let text = '';
    const add = (part) => {
        text += part;
        if (text.length > 1 << 20) {
            parts.push(text);
            text = '';
        }
    };
    for (let i = 0; i < codes.length; i++) {
        if (mode === 'compute') add(`${answers[i]}\n`);
        else if (mode === 'append') add(`${codes[i]}${answers[i]}\n`);
        else if (!answers[i]) {
            const shown = batchShown(codes[i]);
            if (typeof shown === 'string') add(`${name}:${i + 1}: ${shown}: ${batchReason(codes[i])}\n`);
            else {
                parts.push(`${text}${name}:${i + 1}: `, ...shown);
                text = `: ${batchReason(codes[i])}\n`;
            }
        }
    }
    parts.push(text);
    return parts;
}
