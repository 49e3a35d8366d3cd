// A table file's bytes as text and back again, in the encodings that spreadsheets write: UTF-8
// with or without a byte order mark, UTF-16 with one (Excel's "Unicode Text"), and Windows-1252
// (Excel's "CSV" on Windows). Decoding never replaces a byte: bytes that the encoding cannot read
// make it fail, and encoding the text again gives the same bytes, the mark included.

export const ENCODINGS = ['utf-8', 'utf-16le', 'utf-16be', 'windows-1252'];

const MARKS = {
    'utf-8': [0xef, 0xbb, 0xbf],
    'utf-16le': [0xff, 0xfe],
    'utf-16be': [0xfe, 0xff],
};

function startsWith(bytes, prefix) {
    return (
        prefix !== undefined &&
        bytes.length >= prefix.length &&
        prefix.every((byte, i) => bytes[i] === byte)
    );
}

// Windows-1252 is Latin-1 but for 0x80 to 0x9F, which hold these characters; the five that the
// code page leaves unassigned read as the C1 controls of their value, as browsers read them, so
// that each of the 256 bytes is a character of its own and the text encodes back to the bytes.
const HIGH_1252 =
    '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
    '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
const WINDOWS_1252 = Array.from({ length: 256 }, (_, byte) =>
    byte >= 0x80 && byte < 0xa0 ? HIGH_1252[byte - 0x80] : String.fromCharCode(byte),
);
const WINDOWS_1252_BYTES = new Map(WINDOWS_1252.map((character, byte) => [character, byte]));

// The platform's decoder where it reads each of the 256 bytes so, which is much quicker than the
// table (browsers do; Node's decoder reads all 32 of 0x80 to 0x9F as C1 controls).
const ALL_BYTES = Uint8Array.from({ length: 256 }, (_, byte) => byte);
const nativeWindows1252 = (() => {
    try {
        const decoder = new TextDecoder('windows-1252');
        return decoder.decode(ALL_BYTES) === WINDOWS_1252.join('') ? decoder : null;
    } catch {
        return null;
    }
})();

function fromWindows1252(bytes) {
    if (nativeWindows1252) return nativeWindows1252.decode(bytes);
    let text = '';
    for (let start = 0; start < bytes.length; start += 8192) {
        text += Array.from(bytes.subarray(start, start + 8192), (byte) => WINDOWS_1252[byte]).join(
            '',
        );
    }
    return text;
}

// The text of bytes in an encoding, and whether they start with its byte order mark, which is not
// part of the text; null when the bytes are not that encoding's.
export function decode(bytes, encoding) {
    if (encoding === 'windows-1252') return { text: fromWindows1252(bytes), bom: false };
    try {
        const [{ text, bom }] = decodePieces(bytes, encoding, Infinity);
        return { text, bom };
    } catch {
        return null;
    }
}

// Text in UTF-16 without a byte order mark shows in its NUL bytes: a character below U+0100,
// as most of a list's are, has one as its high byte, which is the second of a pair in UTF-16LE
// and the first in UTF-16BE. Judged on the first KiB: at least a third of its pairs, and two,
// hold a NUL in one place, and four times as many as in the other.
export const SNIFFED_BYTES = 1024;

function unmarkedUtf16(bytes) {
    const pairs = Math.min(bytes.length, SNIFFED_BYTES) >> 1;
    const nuls = [0, 0];
    for (let i = 0; i < 2 * pairs; i++) if (bytes[i] === 0) nuls[i & 1]++;
    const [first, second] = nuls;
    const many = (count, other) => count >= 2 && count >= pairs / 3 && count > 4 * other;
    if (many(second, first)) return 'utf-16le';
    if (many(first, second)) return 'utf-16be';
    return null;
}

// The UTF-16 that bytes look like they are in, by their byte order mark or their NULs, or null.
// Only the first SNIFFED_BYTES are looked at.
export function utf16In(bytes) {
    for (const encoding of ['utf-16le', 'utf-16be'])
        if (startsWith(bytes, MARKS[encoding])) return encoding;
    return startsWith(bytes, MARKS['utf-8']) ? null : unmarkedUtf16(bytes);
}

// The encodings that a file's bytes may be in, the likeliest first: the one whose byte order mark
// they start with, UTF-16 when they look like it (see unmarkedUtf16), UTF-8, and Windows-1252,
// which reads any bytes. They are in the first of these that can read them.
export function likelyEncodings(bytes) {
    const marked = ['utf-8', 'utf-16le', 'utf-16be'].filter((encoding) =>
        startsWith(bytes, MARKS[encoding]),
    );
    return [...new Set([...marked, unmarkedUtf16(bytes), 'utf-8', 'windows-1252'])].filter(Boolean);
}

// The text of bytes in UTF-8 or UTF-16, as decode reads it, a piece of pieceBytes bytes at a time,
// so that a large file is read between the page's tasks: a generator of { text, bom, done }, each
// piece's text, whether the bytes start with the byte order mark, and the fraction of them read.
// Throws a TypeError where the bytes are not that encoding's.
export function* decodePieces(bytes, encoding, pieceBytes) {
    const bom = startsWith(bytes, MARKS[encoding]);
    const body = bom ? bytes.subarray(MARKS[encoding].length) : bytes;
    const decoder = new TextDecoder(encoding, { fatal: true, ignoreBOM: true });
    let start = 0;
    do {
        const end = start + pieceBytes;
        const text = decoder.decode(body.subarray(start, end), { stream: end < body.length });
        yield { text, bom, done: Math.min(1, end / body.length) };
        start = end;
    } while (start < body.length);
}

const utf8 = new TextEncoder();

function utf16(text, littleEndian) {
    const bytes = new Uint8Array(2 * text.length);
    const view = new DataView(bytes.buffer);
    for (let i = 0; i < text.length; i++) view.setUint16(2 * i, text.charCodeAt(i), littleEndian);
    return bytes;
}

function windows1252(text) {
    const bytes = new Uint8Array(text.length);
    for (let i = 0; i < text.length; i++) {
        const byte = WINDOWS_1252_BYTES.get(text[i]);
        if (byte === undefined)
            throw new RangeError(`${JSON.stringify(text[i])} has no byte in Windows-1252`);
        bytes[i] = byte;
    }
    return bytes;
}

// Text as bytes in an encoding, after its byte order mark if bom. Windows-1252 holds only its own
// 256 characters: any other throws a RangeError.
export function encode(text, encoding, bom) {
    const body =
        encoding === 'utf-8'
            ? utf8.encode(text)
            : encoding === 'windows-1252'
              ? windows1252(text)
              : utf16(text, encoding === 'utf-16le');
    if (!bom) return body;
    const bytes = new Uint8Array(MARKS[encoding].length + body.length);
    bytes.set(MARKS[encoding]);
    bytes.set(body, MARKS[encoding].length);
    return bytes;
}
