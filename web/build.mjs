// Builds the checker page into OUT_DIR: index.html, style.css and app.js as they are, and
// checkdigit.js, the npm package's ES modules rewritten as one classic script that defines the
// global `checkdigit`. A page opened from disk (file://) may run classic scripts but neither
// load module scripts nor fetch the WebAssembly module, so the module comes inside that script,
// as the package already carries it.
//
// usage: node web/build.mjs [PACKAGE_DIR [OUT_DIR]]
//
// PACKAGE_DIR is the package as the `wasm` workflow stages it, build/wasm/js, or as npm installs
// it; OUT_DIR is build/wasm/web unless given. The package's modules are joined by rewriting their
// import and export statements. Only the forms that a small package uses are understood (default
// and named imports, `import * as`, exported declarations, `export default` and `export { ... }`);
// anything else stops the build with its file and line, so that a change in the package cannot
// slip through half rewritten.

import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, relative, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE_FILES = ['index.html', 'style.css', 'app.js'];
const GLOBAL_NAME = 'checkdigit';

function fail(message) {
    console.error(`web/build.mjs: ${message}`);
    process.exit(1);
}

// The module a browser's `import 'checkdigit'` would load.
function entryOf(manifest) {
    let entry = manifest.exports ?? manifest.module ?? manifest.main ?? 'index.js';
    if (typeof entry === 'object' && entry !== null && '.' in entry) entry = entry['.'];
    while (typeof entry === 'object' && entry !== null) {
        entry = entry.browser ?? entry.import ?? entry.default;
    }
    if (typeof entry !== 'string') fail('package.json names no entry module for a browser');
    return entry;
}

const IDENTIFIER = /^[A-Za-z_$][\w$]*$/;
const IMPORT = /^import\s+(?:([\s\S]*?)\s+from\s+)?(['"])([^'"]+)\2[ \t]*;?/gm;
const EXPORTED_DECLARATION =
    /^export\s+((?:async\s+)?function\s*\*?\s*|class\s+|const\s+|let\s+|var\s+)([A-Za-z_$][\w$]*)/gm;
const EXPORT_DEFAULT = /^export\s+default\s+/m;
const EXPORT_LIST = /^export\s*\{([^}]*)\}[ \t]*(from\b)?[^;\n]*;?/gm;

function lineOf(text, index) {
    return text.slice(0, index).split('\n').length;
}

// `a, b as c` of an import or export list, as [name, alias] pairs, the alias being the name
// itself where none is given.
function namePairs(list) {
    return list
        .split(',')
        .map((item) => item.trim())
        .filter((item) => item !== '')
        .map((item) => {
            const [name, alias = name] = item.split(/\s+as\s+/);
            return [name, alias];
        });
}

// Reads a module and the modules it imports, each before the modules that import it.
function collect(file, root, modules, visiting) {
    if (modules.has(file)) return;
    if (visiting.has(file)) fail(`${relative(root, file)} imports itself through others`);
    visiting.add(file);
    const source = readFileSync(file, 'utf8');
    const imports = [];
    for (const match of source.matchAll(IMPORT)) {
        const [statement, clause, , specifier] = match;
        const where = `${relative(root, file)}:${lineOf(source, match.index)}`;
        if (!specifier.startsWith('.')) fail(`${where}: imports '${specifier}', not a file of the package`);
        const target = resolve(dirname(file), specifier);
        collect(target, root, modules, visiting);
        imports.push({ statement, clause, target, where });
    }
    visiting.delete(file);
    modules.set(file, { source, imports });
}

function rewrite(file, root, { source, imports }, variableOf) {
    let text = source;
    for (const { statement, clause, target, where } of imports) {
        const imported = variableOf.get(target);
        let binding;
        if (clause === undefined) binding = '';
        else if (IDENTIFIER.test(clause)) binding = `const ${clause} = ${imported}.default;`;
        else if (/^\*\s+as\s+[A-Za-z_$][\w$]*$/.test(clause)) binding = `const ${clause.split(/\s+/)[2]} = ${imported};`;
        else if (/^\{[^}]*\}$/.test(clause)) {
            const pairs = namePairs(clause.slice(1, -1)).map(([outside, local]) =>
                outside === local ? local : `${outside}: ${local}`);
            binding = `const { ${pairs.join(', ')} } = ${imported};`;
        } else fail(`${where}: cannot rewrite '${statement.trim()}'`);
        // The lines stay where they were, so that a later message names the line as written.
        text = text.replace(statement, () => binding + '\n'.repeat(statement.split('\n').length - 1));
    }

    const exported = [];
    text = text.replace(EXPORT_DEFAULT, () => {
        exported.push(['defaultExport', 'default']);
        return 'const defaultExport = ';
    });
    text = text.replace(EXPORTED_DECLARATION, (declaration, kind, name) => {
        exported.push([name, name]);
        return kind + name;
    });
    text = text.replace(EXPORT_LIST, (statement, list, from, offset) => {
        if (from) fail(`${relative(root, file)}:${lineOf(text, offset)}: cannot rewrite '${statement.trim()}'`);
        exported.push(...namePairs(list));
        return '';
    });

    const leftover = /^[ \t]*(?:import|export)\b|\bimport\s*[.(]/m.exec(text);
    if (leftover) fail(`${relative(root, file)}:${lineOf(text, leftover.index)}: cannot rewrite this line`);

    const members = exported.map(([local, outside]) => `${outside}: ${local}`).join(', ');
    return `(function () {\n${text.trimEnd()}\nreturn { ${members} };\n})()`;
}

function classicScript(packageDir) {
    const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
    const entry = resolve(packageDir, entryOf(manifest));
    const modules = new Map();
    collect(entry, packageDir, modules, new Set());

    const variableOf = new Map([...modules.keys()].map((file, index) => [file, `module${index}`]));
    const parts = [...modules].map(([file, module]) =>
        `// ${relative(packageDir, file)}\nconst ${variableOf.get(file)} = ${rewrite(file, packageDir, module, variableOf)};`);
    return `// ${manifest.name} ${manifest.version}: the package's modules as one classic script,\n` +
        `// which defines the global \`${GLOBAL_NAME}\`. Made by web/build.mjs; do not edit.\n` +
        `var ${GLOBAL_NAME} = (function () {\n'use strict';\n${parts.join('\n')}\n` +
        `return Object.freeze(${variableOf.get(entry)});\n})();\n`;
}

function main(args) {
    if (args.length > 2) fail('usage: node web/build.mjs [PACKAGE_DIR [OUT_DIR]]');
    const webDir = dirname(fileURLToPath(import.meta.url));
    const buildDir = join(webDir, '..', 'build', 'wasm');
    const [packageDir = join(buildDir, 'js'), outDir = join(buildDir, 'web')] = args;
    const script = classicScript(resolve(packageDir));
    mkdirSync(outDir, { recursive: true });
    for (const name of PAGE_FILES) copyFileSync(join(webDir, name), join(outDir, name));
    writeFileSync(join(outDir, 'checkdigit.js'), script);
    console.log(`web/build.mjs: the page is ${join(resolve(outDir), 'index.html')}`);
}

main(process.argv.slice(2));
