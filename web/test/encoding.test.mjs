// Decoding a table file's bytes and encoding its text again: the encoding is told by the byte
// order mark, else by whether the bytes are UTF-8, and no byte is lost or replaced either way.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageModule } from './page-modules.mjs';

const { ENCODINGS, decode, encode } = await pageModule('encoding.js');
const { readSheet } = await pageModule('sheet.js');

const bytes = (...parts) =>
    Uint8Array.from(
        parts.flatMap((part) =>
            typeof part === 'string' ? Array.from(part, (c) => c.charCodeAt(0)) : part,
        ),
    );

test('the encoding and the byte order mark are told from the bytes', async () => {
    const cases = [
        [
            bytes('code;name\n124;M', [0xc3, 0xbc], 'ller\n'),
            'utf-8',
            false,
            'code;name\n124;Müller\n',
        ],
        [bytes([0xef, 0xbb, 0xbf], 'code\n124\n'), 'utf-8', true, 'code\n124\n'],
        [bytes([0xff, 0xfe], 'c\0\t\0\xfc\0\n\0'), 'utf-16le', true, 'c\tü\n'],
        [bytes([0xfe, 0xff], '\0c\0\t\0\xfc\0\n'), 'utf-16be', true, 'c\tü\n'],
        // Without a mark, told by the NULs of its characters below U+0100; a NUL or two in other
        // text is not enough.
        [bytes('c\0\t\0\xfc\0\n\0'), 'utf-16le', false, 'c\tü\n'],
        [bytes('\0c\0\t\0\xfc\0\n'), 'utf-16be', false, 'c\tü\n'],
        [bytes('12\x0045\n6'), 'utf-8', false, '12\x0045\n6'],
        [bytes('ab;c\0\0;d\ne;f;g\n'), 'utf-8', false, 'ab;c\0\0;d\ne;f;g\n'],
        // Not UTF-8: a German Excel export, an overlong slash, an encoded surrogate.
        [
            bytes('Name;Stra\xdfe\nM\xfcller;Hauptstra\xdfe 5\n'),
            'windows-1252',
            false,
            'Name;Straße\nMüller;Hauptstraße 5\n',
        ],
        [bytes('a\xc0\xafb'), 'windows-1252', false, 'aÀ¯b'],
        [bytes('\xed\xa0\x80'), 'windows-1252', false, 'í\u00a0€'],
        // A UTF-16 mark that the bytes after it belie: an odd count, a lone surrogate.
        [bytes([0xff, 0xfe], '1'), 'windows-1252', false, 'ÿþ1'],
        [bytes([0xff, 0xfe], [0x00, 0xd8], 'a\0'), 'windows-1252', false, 'ÿþ\0Øa\0'],
        [bytes(''), 'utf-8', false, ''],
    ];
    for (const [input, encoding, bom, text] of cases) {
        assert.equal((await readSheet(input, 'table.csv')).encoding, encoding, text);
        assert.deepEqual(decode(input, encoding), { text, bom });
    }
});

test('bytes that are not of the encoding give no text, rather than a replaced character', () => {
    assert.equal(decode(bytes('M\xfcller'), 'utf-8'), null);
    assert.equal(decode(bytes('\xc0\xaf'), 'utf-8'), null);
    assert.equal(decode(bytes([0xff, 0xfe], 'a'), 'utf-16le'), null);
    assert.equal(decode(bytes([0x00, 0xdc]), 'utf-16le'), null);
    // A replacement character that the file holds is its own.
    assert.deepEqual(decode(bytes([0xef, 0xbf, 0xbd]), 'utf-8'), { text: '\ufffd', bom: false });
});

test('encoding the text again gives back the very bytes, byte order mark and all', () => {
    const all = Uint8Array.from({ length: 256 }, (_, i) => i);
    const samples = [
        ['windows-1252', all],
        ['windows-1252', bytes([0xef, 0xbb, 0xbf], 'a')], // read as three characters, not a mark
        [
            'utf-8',
            bytes([0xef, 0xbb, 0xbf], 'Stra', [0xc3, 0x9f], 'e;', [0xf0, 0x9f, 0x98, 0x80], '\r\n'),
        ],
        ['utf-8', bytes('a', [0xef, 0xbb, 0xbf])], // a mark later in the file is text
        ['utf-16le', bytes([0xff, 0xfe], 'a\0', [0x3d, 0xd8, 0x00, 0xde], [0xfe, 0xff])],
        ['utf-16be', bytes([0xfe, 0xff], '\0a', [0xd8, 0x3d, 0xde, 0x00])],
        ['utf-16le', bytes('a\0')],
    ];
    for (const [encoding, input] of samples) {
        const { text, bom } = decode(input, encoding);
        assert.deepEqual(encode(text, encoding, bom), input, `${encoding}: ${text}`);
    }
    for (const encoding of ENCODINGS)
        assert.deepEqual(encode('', encoding, false), new Uint8Array());
});

test('Windows-1252 holds only its own characters', () => {
    assert.deepEqual(encode('€ü\u0081', 'windows-1252', false), bytes([0x80, 0xfc, 0x81]));
    assert.throws(() => encode('ő', 'windows-1252', false), RangeError);
    assert.throws(() => encode('😀', 'windows-1252', false), RangeError);
});
