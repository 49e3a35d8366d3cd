// Writes the CommonJS form of one of the package's ES modules, for require() where it cannot
// load an ES module (Node before 20.19). The code is written once, as ES modules; the build makes
// the CommonJS files from them. Only the forms that the package's modules use are rewritten: a
// default import of a module beside it, `export function`, `export class` and `export default`.
// Anything else left stops the build, so that a change cannot slip through half rewritten.
//
// usage: node commonjs.mjs INPUT.js OUTPUT.cjs
import { readFileSync, writeFileSync } from 'node:fs';
import { basename } from 'node:path';

const [input, output] = process.argv.slice(2);
const exported = [];
const body = readFileSync(input, 'utf8')
    .replace(/^import (\w+) from '(\.\/[\w.]+)\.js';$/gm, "const $1 = require('$2.cjs');")
    .replace(/^export default /gm, 'module.exports = ')
    .replace(/^export (function|class) (\w+)/gm, (_, kind, name) => {
        exported.push(name);
        return `${kind} ${name}`;
    });
const leftover = /^.*\b(import|export)\b.*$/m.exec(body.replace(/^\s*(\/\/|\*|\/\*).*$/gm, ''));
if (leftover) {
    console.error(`commonjs.mjs: ${input}: cannot rewrite '${leftover[0]}'`);
    process.exit(1);
}
const exports = exported.map((name) => `exports.${name} = ${name};\n`).join('');
writeFileSync(
    output,
    `// Made by the build from ${basename(input)}, for require().\n'use strict';\n` +
        `${body}${exports}`,
);
