// The page's formula for a cell equals the one that the build's spreadsheet_formula prints (the dev
// build's, or the one CHECKDIGIT_FORMULA names), in English and in German, wherever the cell
// stands; and a name that is no cell gets none.
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { pageModule } from './page-modules.mjs';

const { cellFormulas } = await pageModule('formula.js');

const repository = fileURLToPath(new URL('../..', import.meta.url));
const program =
    process.env.CHECKDIGIT_FORMULA ??
    join(repository, 'build', 'dev', 'spreadsheet', 'spreadsheet_formula');

function printed(options, cell) {
    const run = spawnSync(program, [...options, cell], { encoding: 'utf8' });
    assert.equal(run.status, 0, `cannot run ${program}: ${run.stderr}`);
    return run.stdout.replace(/\n$/, '');
}

test('the formula for a cell is the one the build prints', () => {
    for (const cell of ['A2', 'B17', '$C$5', 'AB$1', '$XFD1048576']) {
        assert.deepEqual(
            cellFormulas(cell),
            { english: printed([], cell), german: printed(['--german'], cell) },
            cell,
        );
    }
});

test('a cell may be named in lower case and with spaces around it', () => {
    assert.deepEqual(cellFormulas(' c5 '), cellFormulas('C5'));
});

test('a name that is no cell gets no formula', () => {
    for (const name of ['', 'A', '2', 'A0', 'A2B', 'ABCD1', 'A12345678', 'A2:A9', 'Sheet1!A2']) {
        assert.equal(cellFormulas(name), null, name);
    }
});
