// What the package's tests share: the package under test, the table of cases that the tests of
// every form read, and the native checkdigit-batch to compare with.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

export const sourceDir = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const packageDir = resolve(
    process.env.CHECKDIGIT_PACKAGE ?? join(sourceDir, 'build', 'wasm', 'js'),
);
if (!existsSync(join(packageDir, 'pruefziffer_wasm.js'))) {
    throw new Error(
        `no built package in ${packageDir}: run cmake --workflow --preset wasm, or set ` +
            'CHECKDIGIT_PACKAGE to the directory of one',
    );
}

// A file of the package under test, imported.
export const importPackage = (file) => import(pathToFileURL(join(packageDir, file)).href);

// The shared table of cases: each code's bytes, its check character and a note; and the code as
// a string, where its bytes are UTF-8.
const utf8 = new TextDecoder('utf-8', { fatal: true, ignoreBOM: true });
export const cases = readFileSync(join(sourceDir, 'tests', 'check_digit_cases.tsv'), 'latin1')
    .split('\n')
    .filter((line) => line && !line.startsWith('#'))
    .slice(1)
    .map((line) => {
        const [escaped, check, note] = line.split('\t');
        const code = Buffer.from(
            escaped.replace(/\\x([0-9A-Fa-f]{2})/g, (_, hex) =>
                String.fromCharCode(parseInt(hex, 16)),
            ),
            'latin1',
        );
        let text = null;
        try {
            text = utf8.decode(code);
        } catch {
            // no string has these bytes
        }
        return { code: new Uint8Array(code), text, check, note };
    });

export const batch = process.env.CHECKDIGIT_BATCH;
export const noBatch =
    'set CHECKDIGIT_BATCH to a native checkdigit-batch (build/dev/checkdigit-batch after the dev ' +
    'workflow) to compare with it';
