// web/build.mjs on the package that the wasm workflow staged (or the one CHECKDIGIT_PACKAGE
// names): the page is one folder of four files, its script a classic one, and every library
// bundled into it has its licence beside it, under its installed version.
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';
import { fileURLToPath } from 'node:url';
import vm from 'node:vm';

const web = fileURLToPath(new URL('..', import.meta.url));
const build = join(web, 'build.mjs');
const packageDir = process.env.CHECKDIGIT_PACKAGE ?? join(web, '..', 'build', 'wasm', 'js');

test('the page is one folder: a classic script, the page as written and the licences', (t) => {
    const out = mkdtempSync(join(tmpdir(), 'checkdigit-page-'));
    t.after(() => rmSync(out, { recursive: true }));
    execFileSync(process.execPath, [build, packageDir, out], { stdio: 'pipe' });

    assert.deepEqual(readdirSync(out).sort(), [
        'LICENSES.txt',
        'app.js',
        'index.html',
        'style.css',
    ]);
    for (const name of ['index.html', 'style.css']) {
        assert.equal(readFileSync(join(out, name), 'utf8'), readFileSync(join(web, name), 'utf8'));
    }
    // A module's import or export statement would not compile as a classic script.
    assert.doesNotThrow(() => new vm.Script(readFileSync(join(out, 'app.js'), 'utf8')));

    const licences = readFileSync(join(out, 'LICENSES.txt'), 'utf8');
    const manifest = JSON.parse(readFileSync(join(web, 'package.json'), 'utf8'));
    const version = (dir) => JSON.parse(readFileSync(join(dir, 'package.json'), 'utf8')).version;
    for (const name of Object.keys(manifest.dependencies)) {
        assert.match(
            licences,
            new RegExp(`^${name} ${version(join(web, 'node_modules', name))}$`, 'm'),
        );
    }
    assert.match(licences, new RegExp(`^pruefziffer ${version(packageDir)}$`, 'm'));
});

test('a package that is not there stops the build', (t) => {
    const out = mkdtempSync(join(tmpdir(), 'checkdigit-page-'));
    t.after(() => rmSync(out, { recursive: true }));
    const run = spawnSync(process.execPath, [build, join(out, 'no-package'), out], {
        encoding: 'utf8',
    });
    assert.equal(run.status, 1);
    assert.match(run.stderr, /checkdigit/);
});
