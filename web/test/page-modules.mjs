// The page's own modules for unit tests in Node: they import the package by its name, which the
// page's bundle resolves to the wasm workflow's build/wasm/js (or the one CHECKDIGIT_PACKAGE
// names), and so does this hook, registered before the first of them loads.
import { register } from 'node:module';
import { join } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';

const web = fileURLToPath(new URL('..', import.meta.url));
const packageDir = process.env.CHECKDIGIT_PACKAGE ?? join(web, '..', 'build', 'wasm', 'js');
const entry = pathToFileURL(join(packageDir, 'pruefziffer.js')).href;

register(
    `data:text/javascript,${encodeURIComponent(`
export async function resolve(specifier, context, next) {
    return specifier === 'pruefziffer' ? { url: ${JSON.stringify(entry)}, shortCircuit: true } : next(specifier, context);
}`)}`,
);

// The module web/NAME.
export const pageModule = (name) => import(pathToFileURL(join(web, name)).href);

// What a generator of the page's gives as [part, fraction done], the parts joined: strings as a
// string, bytes as bytes.
export function joined(pieces) {
    const parts = Array.from(pieces, ([part]) => part);
    return typeof parts[0] === 'string' ? parts.join('') : new Uint8Array(Buffer.concat(parts));
}
