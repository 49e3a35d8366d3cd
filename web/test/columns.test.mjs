// The header row and the column of codes: by the column's name where one says so, else by what
// its cells hold; a column that numbers the rows is not one of codes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { pageModule } from './page-modules.mjs';

const { chooseColumn, hasHeader } = await pageModule('columns.js');

const table = (text) => text.split('\n').map((row) => row.split(','));

test('the column of codes and why it was taken', () => {
    const cases = [
        ['name,code\nAnna,124\nBert,125', { column: 1, by: 'name', name: 'code' }],
        ['id,code\n1,124\n2,125', { column: 1, by: 'name', name: 'code' }],
        ['name,code\nAnna,12 4\nBert1,125', { column: 1, by: 'name', name: 'code' }],
        [
            'Nr.,Bezeichnung,Artikelnummer,Lager\n1,Dübel 6,DE-124,A-12\n2,Mutter M6,DE-125,B-3',
            { column: 2, by: 'name', name: 'Artikelnummer' },
        ],
        // Two names say codes: the one whose cells look more like them.
        [
            'Telefonnummer,Art.-Nr.\n+49 30 123,4711\n+49 40 456,4712',
            { column: 1, by: 'name', name: 'Art.-Nr.' },
        ],
        ['Item number,Product Code\nA1,B2\nA2,B3', { column: 0, by: 'name', name: 'Item number' }],
        // No name says it: the cells do, and a column of row numbers is passed over.
        [
            'id,name,value\n1,Anna,DE-124\n2,Bert,DE-125',
            { column: 2, by: 'content', count: 2, of: 2 },
        ],
        ['lfd. Nr.,x', { column: 1, by: 'content', count: 0, of: 0 }],
        ['Anna,12 4\nBert,DE-125\nCarl,126', { column: 1, by: 'content', count: 2, of: 3 }],
        ['a,b\nx,y', { column: 0, by: 'content', count: 0, of: 2 }],
        // As many with digits: the one with fewer characters that no code may hold.
        ['12,DE-12*ab\n1;2,ab', { column: 1, by: 'content', count: 1, of: 2 }],
    ];
    for (const [text, expected] of cases) {
        const rows = table(text);
        const header = hasHeader(rows);
        assert.deepEqual(
            chooseColumn(rows, header, Math.max(...rows.map((row) => row.length))),
            expected,
            text,
        );
    }
});

test('the first row names the columns when a name says so, or it holds no digit and the next does', () => {
    const cases = [
        ['Code\n124', true],
        ['Nr.,x\n1,2', true],
        ['name,ort\nAnna,Köln', false],
        ['name,ort\nAnna,50667', true],
        ['Artikelnummer,Lager 2\nDE-124,A', true], // its name, though a cell holds a digit
        ['x2,y\n124,125', false],
        ['name', false],
        ['', false],
    ];
    for (const [text, header] of cases) assert.equal(hasHeader(table(text)), header, text);
});
