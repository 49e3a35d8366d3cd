// Spreadsheet files read as they are and written back with one column more: in their encoding,
// separator, byte order mark and line ends, the new column the same in every language.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { joined, pageModule } from './page-modules.mjs';

const { readSheet, sheetPieces } = await pageModule('sheet.js');
// A download, and the text that a copy gives, made whole when the pieces are of any size.
const sheetWithColumn = (sheet, mode, size = Infinity) =>
    joined(sheetPieces(sheet, mode, false, size));
const sheetText = (sheet, mode, size = Infinity) => joined(sheetPieces(sheet, mode, true, size));
const { decode, encode } = await pageModule('encoding.js');
const { readTable } = await import('pruefziffer');

const MODES = ['compute', 'append', 'verify'];

const latin1 = (text) => new Uint8Array(Buffer.from(text, 'latin1'));
const latin1String = (bytes) => Buffer.from(bytes).toString('latin1');
const utf16le = (text) => encode(text, 'utf-16le', true);

// Each file, what is read from it, and its download in each mode.
const FILES = [
    {
        name: 'semicolons.csv',
        bytes: latin1('Artikelnummer;Bezeichnung\r\n124;Schraube, verzinkt\r\n12 4;Mutter\r\n'),
        read: {
            encoding: 'utf-8',
            bom: false,
            separator: ';',
            header: true,
            column: 0,
            by: 'name',
        },
        codes: ['124', '12 4'],
        compute:
            'Artikelnummer;Bezeichnung;check character\r\n124;Schraube, verzinkt;2\r\n12 4;Mutter;?\r\n',
        verify:
            'Artikelnummer;Bezeichnung;verified\r\n124;Schraube, verzinkt;ok\r\n' +
            '12 4;Mutter;unsupported byte 0x20 at column 3\r\n',
    },
    {
        name: 'marked.csv',
        bytes: latin1('\xef\xbb\xbfcode,name\n125,M\xc3\xbcller\n'),
        read: { encoding: 'utf-8', bom: true, separator: ',', header: true, column: 0, by: 'name' },
        codes: ['125'],
        append: '\xef\xbb\xbfcode,name,with check character\n125,M\xc3\xbcller,1255\n',
    },
    {
        name: 'excel.csv',
        bytes: latin1(
            'Name;Stra\xdfe;code\r\nM\xfcller;Hauptstra\xdfe 5;124\r\nJ\xfcrgen;Bahnhofstra\xdfe 1;D\xfcbel9\r\n',
        ),
        read: {
            encoding: 'windows-1252',
            bom: false,
            separator: ';',
            header: true,
            column: 2,
            by: 'name',
        },
        codes: ['124', 'Dübel9'],
        append:
            'Name;Stra\xdfe;code;with check character\r\nM\xfcller;Hauptstra\xdfe 5;124;1242\r\n' +
            'J\xfcrgen;Bahnhofstra\xdfe 1;D\xfcbel9;D\xfcbel9?\r\n',
        verify:
            'Name;Stra\xdfe;code;verified\r\nM\xfcller;Hauptstra\xdfe 5;124;ok\r\n' +
            'J\xfcrgen;Bahnhofstra\xdfe 1;D\xfcbel9;unsupported byte 0xFC at column 2\r\n',
    },
    {
        name: 'unicode.txt.tsv',
        bytes: utf16le('Name\tNummer\r\nJörg\t12\r\n'),
        read: {
            encoding: 'utf-16le',
            bom: true,
            separator: '\t',
            header: true,
            column: 1,
            by: 'name',
        },
        codes: ['12'],
        compute: utf16le('Name\tNummer\tcheck character\r\nJörg\t12\t4\r\n'),
    },
    {
        name: 'quotes.tsv',
        bytes: latin1('name\tcode\n"Big" Tony\t124\nAnna\t125\n'),
        read: { separator: '\t', header: true, column: 1 },
        codes: ['124', '125'],
        append: 'name\tcode\twith check character\n"Big" Tony\t124\t1242\nAnna\t125\t1255\n',
    },
    {
        name: 'unclosed.csv',
        bytes: latin1('name,code\n"Anna,124\nBert,125'),
        read: { separator: ',', header: true, column: 1 },
        codes: ['124', '125'],
        errors: [{ row: 2, cell: 1 }],
        verify: 'name,code,verified\n"Anna,124,ok\nBert,125,expected 4',
    },
    {
        name: 'stock.csv',
        bytes: latin1('Pos,Lager,Bezeichnung,Art.-Nr.,EAN\n1,A-12,Schraube,DE-124,4006381333931\n'),
        read: { separator: ',', header: true, column: 3, by: 'name' },
        codes: ['DE-124'],
        compute:
            'Pos,Lager,Bezeichnung,Art.-Nr.,EAN,check character\n1,A-12,Schraube,DE-124,4006381333931,0\n',
    },
];

test('each file is read in its encoding and separator, with its column of codes', async () => {
    for (const file of FILES) {
        const sheet = await readSheet(file.bytes, file.name);
        const facts = { ...sheet, ...sheet.chosen };
        for (const [key, value] of Object.entries(file.read))
            assert.equal(facts[key], value, `${file.name}: ${key}`);
        assert.deepEqual(sheet.codes, file.codes, file.name);
        assert.deepEqual(sheet.errors, file.errors ?? [], file.name);
    }
});

test('each download is the file with one column more, and the file itself without it', async () => {
    for (const file of FILES) {
        const sheet = await readSheet(file.bytes, file.name);
        for (const mode of MODES) {
            const bytes = sheetWithColumn(sheet, mode);
            if (file[mode] !== undefined) {
                const expected = typeof file[mode] === 'string' ? latin1(file[mode]) : file[mode];
                assert.deepEqual(bytes, expected, `${file.name}, ${mode}`);
            }
            // Read again, the download is the file again, one column wider; copied, its text.
            const again = await readSheet(bytes, file.name, { separator: sheet.separator });
            assert.equal(again.encoding, sheet.encoding);
            assert.equal(again.width, sheet.width + 1);
            assert.equal(sheetText(sheet, mode), decode(bytes, sheet.encoding).text);
        }
    }
});

test('the encoding and separator may be chosen; bytes not in the encoding chosen give no table', async () => {
    const bytes = latin1('a,b;c;d\r\n1,2;3;4\r\n');
    assert.equal((await readSheet(bytes, 'x.csv', { separator: ',' })).width, 2);
    assert.equal((await readSheet(bytes, 'x.csv')).width, 3);
    const excel = FILES.find((file) => file.name === 'excel.csv').bytes;
    assert.deepEqual(await readSheet(excel, 'excel.csv', { encoding: 'utf-8' }), {
        encoding: 'utf-8',
        bytes: null,
    });
    assert.equal((await readSheet(excel, 'excel.csv', { encoding: 'windows-1252' })).column, 2);
});

test('the column and the header row may be chosen, and the download adds to that column', async () => {
    const { bytes } = FILES.find((file) => file.name === 'stock.csv');
    const ean = await readSheet(bytes, 'stock.csv', { column: 4 });
    assert.deepEqual([ean.column, ean.chosen.by, ean.codes], [4, 'given', ['4006381333931']]);
    assert.equal(
        latin1String(sheetWithColumn(ean, 'verify')),
        'Pos,Lager,Bezeichnung,Art.-Nr.,EAN,verified\n1,A-12,Schraube,DE-124,4006381333931,expected 4\n',
    );
    const noHeader = await readSheet(bytes, 'stock.csv', { column: 0, header: false });
    assert.deepEqual(
        [noHeader.header, noHeader.names, noHeader.codes],
        [false, null, ['Pos', '1']],
    );
    assert.equal(
        latin1String(sheetWithColumn(noHeader, 'compute')),
        'Pos,Lager,Bezeichnung,Art.-Nr.,EAN,6\n1,A-12,Schraube,DE-124,4006381333931,2\n',
    );
});

test('a table larger than the pieces that it is read in gives each cell once, as read whole', async () => {
    // Cells outside ASCII, quoted line breaks and separators, and rows of every length, so that
    // the pieces end anywhere in a row.
    let text = 'Nr;Code;Bezeichnung\r\n';
    for (let row = 0; text.length < 3 << 20; row++)
        text += `${row};DE-${row}*${'x'.repeat(row % 7)};"Gr\u00f6\u00dfe ${row % 13};\r\n${'\u00e9'.repeat(row % 5)}"\r\n`;
    const bytes = latin1(text);
    const whole = readTable(bytes);
    const fractions = [];
    const sheet = await readSheet(bytes, 'large.csv', {}, async (fraction) => {
        fractions.push(fraction);
        return true;
    });
    assert.deepEqual(
        [sheet.separator, sheet.header, sheet.column, sheet.names],
        [';', true, 1, ['Nr', 'Code', 'Bezeichnung']],
    );
    assert.deepEqual(
        sheet.codes,
        whole.cells.map((cell) => latin1String(cell)),
    );
    const column = await readSheet(bytes, 'large.csv', { column: 2 });
    assert.equal(column.codes[70], `Gr\u00f6\u00dfe 5;\r\n`);
    assert.ok(fractions.length > 2);
    // Newer work stops the reading at its next pause.
    assert.equal(await readSheet(bytes, 'large.csv', {}, async () => false), null);
});

test('a download made in pieces is the one made whole, though a piece ends within a character', async () => {
    // UTF-16 whose text starts with a second byte order mark, which the download keeps.
    const marked = utf16le('\ufeffName\tCode\r\n\u00c4\u20ac\ud83d\ude00\t124\r\nb\t12 4\r\n');
    const files = [...FILES, { name: 'marked.tsv', bytes: marked }];
    for (const file of files) {
        const sheet = await readSheet(file.bytes, file.name);
        for (const mode of MODES) {
            const whole = sheetWithColumn(sheet, mode);
            const text = sheetText(sheet, mode);
            for (const size of [1, 2, 3, 5, 64]) {
                const shows = `${file.name}, ${mode}, pieces of ${size}`;
                assert.deepEqual(sheetWithColumn(sheet, mode, size), whole, shows);
                assert.equal(sheetText(sheet, mode, size), text, shows);
            }
        }
    }
    const sheet = await readSheet(marked, 'marked.tsv');
    assert.deepEqual(
        sheetWithColumn(sheet, 'append'),
        utf16le(
            '\ufeffName\tCode\twith check character\r\n\u00c4\u20ac\ud83d\ude00\t124\t1242\r\nb\t12 4\t12 4?\r\n',
        ),
    );
    assert.equal(
        sheetText(sheet, 'verify'),
        'Name\tCode\tverified\r\n\u00c4\u20ac\ud83d\ude00\t124\tok\r\nb\t12 4\tunsupported byte 0x20 at column 3\r\n',
    );
});
