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
// (Node's decoder reads all 32 as C1 controls, so the page does not leave this to a decoder.)
const HIGH_1252 =
    '\u20ac\u0081\u201a\u0192\u201e\u2026\u2020\u2021\u02c6\u2030\u0160\u2039\u0152\u008d\u017d\u008f' +
    '\u0090\u2018\u2019\u201c\u201d\u2022\u2013\u2014\u02dc\u2122\u0161\u203a\u0153\u009d\u017e\u0178';
const WINDOWS_1252 = Array.from({ length: 256 }, (_, byte) =>
    byte >= 0x80 && byte < 0xa0 ? HIGH_1252[byte - 0x80] : String.fromCharCode(byte),
);
const WINDOWS_1252_BYTES = new Map(WINDOWS_1252.map((character, byte) => [character, byte]));

function fromWindows1252(bytes) {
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
    const bom = startsWith(bytes, MARKS[encoding]);
    const body = bom ? bytes.subarray(MARKS[encoding].length) : bytes;
    if (encoding === 'windows-1252') return { text: fromWindows1252(body), bom };
    try {
        return {
            text: new TextDecoder(encoding, { fatal: true, ignoreBOM: true }).decode(body),
            bom,
        };
    } catch {
        return null;
    }
}

// The encoding that a file's bytes are most likely in: the one whose byte order mark they start
// with, else UTF-8 when they are valid UTF-8, else Windows-1252, which reads any bytes.
export function detectEncoding(bytes) {
    for (const encoding of ['utf-8', 'utf-16le', 'utf-16be']) {
        if (startsWith(bytes, MARKS[encoding]) && decode(bytes, encoding) !== null) return encoding;
    }
    return decode(bytes, 'utf-8') === null ? 'windows-1252' : 'utf-8';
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
