// The peers benchmark in Node: every contender in one process, interleaved.
//
// usage: node bench/js/node.mjs [PACKAGE_DIR [ROUNDS [COUNT]]]
//   (build/wasm/js, 11 rounds, 10^6 codes by default; `npm ci` in bench/js installs the peers)
import { createRequire } from 'node:module';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { contenders, digitCodes, report, runRounds } from './contenders.mjs';

const [packageArg = 'build/wasm/js', rounds = 11, count = 1_000_000] = process.argv.slice(2);
const pkg = await import(pathToFileURL(resolve(packageArg, 'pruefziffer.js')).href);
const require = createRequire(import.meta.url);
const peers = Object.fromEntries(['fast-luhn', 'luhn', 'luhn-js'].map((name) => [name, require(name)]));
const codes = digitCodes(Number(count));
const list = contenders(pkg, peers, codes);
console.log(report(list, runRounds(list, Number(rounds)), codes.length, `Node ${process.version}`));
