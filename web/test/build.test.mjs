// web/build.mjs on small packages of its own: the import and export forms that it rewrites give a
// classic script that works, and every other form stops the build, naming its file and line.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const build = fileURLToPath(new URL('../build.mjs', import.meta.url));

// A package of the given files, with package.json naming main.js as a typed package does.
function makePackage(files) {
    const dir = mkdtempSync(join(tmpdir(), 'checkdigit-web-build-'));
    const manifest = { name: 'sample', version: '0.1.0', type: 'module',
        exports: { '.': { types: './main.d.ts', default: './main.js' } } };
    writeFileSync(join(dir, 'package.json'), JSON.stringify(manifest));
    for (const [name, text] of Object.entries(files)) writeFileSync(join(dir, name), text);
    return dir;
}

test('the forms it rewrites make one classic script with the entry\'s exports', (t) => {
    const dir = makePackage({
        'main.js': [
            "import bytes from './data.js';",
            "import { twice as double, calls } from './util.js';",
            "import * as util from './util.js';",
            'export function f() { return double(bytes); }',
            'const g = () => util.twice(1);',
            'export { g as renamed, calls }',  // no semicolon: the next line is a statement
            "export const h = 'h';",
            '',
        ].join('\n'),
        'util.js': 'export const calls = [];\ncalls.push(1);\nexport const twice = (x) => 2 * x;\n',
        'data.js': '// made by a build\nexport default 21;\n',
    });
    t.after(() => rmSync(dir, { recursive: true }));
    execFileSync(process.execPath, [build, dir, join(dir, 'page')]);

    const script = readFileSync(join(dir, 'page', 'checkdigit.js'), 'utf8');
    const sample = vm.runInNewContext(`${script};checkdigit`, {});
    assert.deepEqual(Object.keys(sample).sort(), ['calls', 'f', 'h', 'renamed']);
    assert.equal(sample.f(), 42);
    assert.equal(sample.renamed(), 2);
    assert.equal(sample.h, 'h');
    assert.equal(sample.calls.length, 1, 'a module imported twice runs once');
    assert.ok(Object.isFrozen(sample));
    for (const name of ['index.html', 'style.css', 'app.js']) {
        assert.equal(readFileSync(join(dir, 'page', name), 'utf8'),
            readFileSync(fileURLToPath(new URL(`../${name}`, import.meta.url)), 'utf8'));
    }
});

const REFUSED = [
    ['a re-export of everything', "export * from './util.js';", /main\.js:4: cannot rewrite/],
    ['a re-export by name', "export { twice } from './util.js';", /main\.js:4: cannot rewrite/],
    ['a default and named import', "import x, { twice } from './util.js';", /main\.js:4: cannot rewrite/],
    ['a bare import', "import pad from 'left-pad';", /main\.js:4: imports 'left-pad'/],
    ['import.meta', 'export const here = import.meta.url;', /main\.js:4: cannot rewrite/],
    ['a dynamic import', "export const later = () => import('./util.js');", /main\.js:4: cannot rewrite/],
];

for (const [form, line, message] of REFUSED) {
    test(`${form} stops the build`, (t) => {
        const dir = makePackage({
            'main.js': `import {\n    twice,\n} from './util.js';\n${line}\n`,
            'util.js': 'export const twice = (x) => 2 * x;\n',
        });
        t.after(() => rmSync(dir, { recursive: true }));
        const run = spawnSync(process.execPath, [build, dir, join(dir, 'page')], { encoding: 'utf8' });
        assert.equal(run.status, 1);
        assert.match(run.stderr, message);
    });
}
