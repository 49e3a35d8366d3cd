// Builds the checker page into OUT_DIR: index.html and style.css as they are; app.js, the page's
// script with the pruefziffer package and the libraries of web/package.json bundled by esbuild
// into one classic script; and LICENSES.txt, the licences of what the script bundles. A page
// opened from disk (file://) may run classic scripts but neither load module scripts nor fetch
// the WebAssembly module, so everything comes inside that one script, the module as the package
// already carries it.
//
// usage: node web/build.mjs [PACKAGE_DIR [OUT_DIR]]
//
// PACKAGE_DIR is the package as the `wasm` workflow stages it, build/wasm/js, or as npm installs
// it; OUT_DIR is build/wasm/web unless given. The libraries come from web/node_modules, which
// `npm ci` in web/ installs from web/package-lock.json; nothing is fetched while building.

import { copyFileSync, existsSync, mkdirSync, readFileSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const PAGE_FILES = ['index.html', 'style.css'];

function fail(message) {
    console.error(`web/build.mjs: ${message}`);
    process.exit(1);
}

// The package that a file of the bundle belongs to, and the folder it is installed in.
function packageOf(path, packageDir) {
    const match = /^(.*node_modules\/((?:@[^/]+\/)?[^/]+))\//.exec(path);
    if (match) return { name: match[2], dir: match[1] };
    if (resolve(path).startsWith(packageDir)) return { name: 'pruefziffer', dir: packageDir };
    return null; // the page's own
}

// Each bundled package: its version, the bytes it adds to the script and its licence.
function bundledPackages(metafile, packageDir) {
    const packages = new Map();
    for (const [path, { bytesInOutput }] of Object.entries(
        Object.values(metafile.outputs)[0].inputs,
    )) {
        const owner = packageOf(path, packageDir);
        if (owner === null || bytesInOutput === 0) continue; // the page's own, or left out whole
        const entry = packages.get(owner.name) ?? { ...owner, bytes: 0 };
        entry.bytes += bytesInOutput;
        packages.set(owner.name, entry);
    }
    for (const entry of packages.values()) {
        entry.version = JSON.parse(readFileSync(join(entry.dir, 'package.json'), 'utf8')).version;
        const licence = ['LICENSE', 'LICENSE.md', 'LICENSE.txt']
            .map((name) => join(entry.dir, name))
            .find(existsSync);
        if (!licence) fail(`${entry.name} has no licence file to ship with the page`);
        entry.licence = readFileSync(licence, 'utf8').trim();
    }
    return [...packages.values()].sort((a, b) => b.bytes - a.bytes);
}

async function main(args) {
    if (args.length > 2) fail('usage: node web/build.mjs [PACKAGE_DIR [OUT_DIR]]');
    const webDir = dirname(fileURLToPath(import.meta.url));
    const buildDir = join(webDir, '..', 'build', 'wasm');
    const [packageArg = join(buildDir, 'js'), outArg = join(buildDir, 'web')] = args;
    const [packageDir, outDir] = [resolve(packageArg), resolve(outArg)];
    const esbuild = await import('esbuild').catch(() =>
        fail('esbuild is missing: run npm ci in web/'),
    );

    mkdirSync(outDir, { recursive: true });
    const { metafile } = await esbuild
        .build({
            entryPoints: [join(webDir, 'main.js')],
            outfile: join(outDir, 'app.js'),
            bundle: true,
            format: 'iife',
            target: 'es2020',
            minify: true,
            legalComments: 'none', // LICENSES.txt holds them whole
            alias: { pruefziffer: packageDir },
            metafile: true,
            logLevel: 'warning',
        })
        .catch(() => process.exit(1));

    for (const name of PAGE_FILES) copyFileSync(join(webDir, name), join(outDir, name));
    const packages = bundledPackages(metafile, packageDir);
    writeFileSync(
        join(outDir, 'LICENSES.txt'),
        packages
            .map(({ name, version, licence }) => `${name} ${version}\n\n${licence}\n`)
            .join(`\n${'-'.repeat(72)}\n\n`),
    );

    const kB = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
    const total = Object.values(metafile.outputs)[0].bytes;
    const own = total - packages.reduce((sum, { bytes }) => sum + bytes, 0);
    console.log(
        `web/build.mjs: the page is ${join(outDir, 'index.html')}; app.js is ${kB(total)}, ` +
            `${kB(own)} of it the page's own:`,
    );
    for (const { name, version, bytes } of packages)
        console.log(`    ${name} ${version}: ${kB(bytes)}`);
}

await main(process.argv.slice(2));
