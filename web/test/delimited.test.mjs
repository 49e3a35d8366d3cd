// CSV and TSV text: the separator judged on the whole file, rows read with quoting in CSV and
// without in TSV, and the file written again with a column more and nothing else changed.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageModule } from './page-modules.mjs';

const { SEPARATORS, detectSeparator, parseRows, withColumn } = await pageModule('delimited.js');

const cellsOf = (text, separator) => parseRows(text, separator).rows.map((row) => row.cells);

test('the separator is the one that splits the first row as it splits the others', () => {
    const semicolons = (rows) =>
        [
            'Artikelnummer;Bezeichnung',
            ...Array.from({ length: rows }, (_, i) => `12${i};Schraube M${i}, verzinkt`),
        ].join('\r\n');
    const cases = [
        ['code;name\n124;Anna\n125;Bert\n', ';'],
        ...[0, 1, 8, 9, 200].map((rows) => [semicolons(rows), ';']),
        ['name,code\n"Müller; Hans",124\nAnna,125\n', ','],
        ['code\tname\n124\tA, B; C\n', '\t'],
        ['Preis;Artikel\n1,50;124\n2,75;125\n', ';'],
        ['a,b;c;d\n1,2;3;4\n', ';'], // more rows agree with ; than with ,
        ['a,b,c;d\n1,2,3;4\n', ','], // as many agree: the one with more cells
        ['code\n124\n125\n', ','],
        ['', ','],
    ];
    for (const [text, separator] of cases) assert.equal(detectSeparator(text), separator, text);
    assert.equal(detectSeparator('code\n124\n', 'codes.TSV'), '\t');
    assert.equal(detectSeparator('code;name\n124;x\n', 'codes.tsv'), ';');
});

test('CSV cells may be quoted; TSV cells are taken as they stand', () => {
    assert.deepEqual(cellsOf('name\tcode\n"Big" Tony\t124\nAnna\t125\n', '\t'), [
        ['name', 'code'],
        ['"Big" Tony', '124'],
        ['Anna', '125'],
    ]);
    assert.deepEqual(cellsOf('"a ""b""";"c\r\nd";"";e"f\n;\n', ';'), [
        ['a "b"', 'c\r\nd', '', 'e"f'],
        ['', ''],
    ]);
    for (const separator of SEPARATORS) {
        assert.deepEqual(parseRows('', separator), { rows: [], errors: [], width: 0 });
        assert.deepEqual(cellsOf('\n\n', separator), [[''], ['']]);
    }
});

test('a quote not closed where its cell ends is an error of its row; the cell reads as it stands', () => {
    const { rows, errors, width } = parseRows(
        'name,code\nAnna,124\n"Bert,125\nCarl,126\nDora,"127',
        ',',
    );
    assert.deepEqual(errors, [
        { row: 3, cell: 1 },
        { row: 5, cell: 2 },
    ]);
    assert.deepEqual(
        rows.map((row) => row.cells),
        [
            ['name', 'code'],
            ['Anna', '124'],
            ['"Bert', '125'],
            ['Carl', '126'],
            ['Dora', '"127'],
        ],
    );
    assert.equal(width, 2);
    assert.deepEqual(parseRows('"x"y,"z"\n"a""', ',').errors, [
        { row: 1, cell: 1 },
        { row: 2, cell: 1 },
    ]);
    assert.deepEqual(cellsOf('"x"y,"z"\n"a""', ','), [['"x"y', 'z'], ['"a""']]);
});

test('rows keep their place in the text and their own line ends', () => {
    const text = 'a;b\r\n"x\ny";z\n\rq;"r"';
    assert.deepEqual(parseRows(text, ';').rows, [
        { cells: ['a', 'b'], start: 0, end: 3, lineEnd: '\r\n' },
        { cells: ['x\ny', 'z'], start: 5, end: 12, lineEnd: '\n' },
        { cells: [''], start: 13, end: 13, lineEnd: '\r' },
        { cells: ['q', 'r'], start: 14, end: 19, lineEnd: '' },
    ]);
});

test('the column added is the only change, quoted where CSV needs it', () => {
    const add = (text, separator, header, cells) =>
        withColumn(text, parseRows(text, separator), separator, header, 'added', cells);
    assert.equal(
        add('code;name\r\n124;"Anna"\r\n125\r\n', ';', true, ['ok', 'x;y']),
        'code;name;added\r\n124;"Anna";ok\r\n125;;"x;y"\r\n',
    );
    assert.equal(
        add('"a",b\n\rc', ',', false, ['1', 'say "hi"', '3']),
        '"a",b,1\n,,"say ""hi"""\rc,,3',
    );
    assert.equal(
        add('"Big" Tony\t124', '\t', false, ['"Big" Tony1244']),
        '"Big" Tony\t124\t"Big" Tony1244',
    );
    assert.equal(add('"unclosed;1\n2;3\n', ';', false, ['a', 'b']), '"unclosed;1;a\n2;3;b\n');
    assert.equal(add('', ',', true, []), '');
});
