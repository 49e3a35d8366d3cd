// LineChecker fed a file's bytes in chunks of 1 MiB, as a stream hands them over, against
// computeLines on the whole buffer, in each mode, in Node: one process, interleaved rounds, the
// median time of each and its ratio to computeLines'. A second package, such as an older build,
// adds its computeLines without a mode.
//
// usage: node bench/js/line_checker.mjs [PACKAGE_DIR [ROUNDS [COUNT [OTHER_PACKAGE_DIR]]]]
//   (build/wasm/js, 21 rounds, 10^6 codes of 8 to 20 digits by default)
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { digitCodes, runRounds } from './contenders.mjs';

const [packageArg = 'build/wasm/js', rounds = 21, count = 1_000_000, otherArg] = process.argv.slice(2);
const load = (dir) => import(pathToFileURL(resolve(dir, 'pruefziffer.js')).href);
const pkg = await load(packageArg);
const codes = digitCodes(Number(count));
const bytes = new TextEncoder().encode(`${codes.join('\n')}\n`);
// The codes with their check characters, for verify mode to find them all right.
const checked = new TextEncoder().encode(`${codes.map((code) => code + pkg.compute(code)).join('\n')}\n`);
const chunk = 1 << 20;

function inChunks(mode, text) {
  const checker = new pkg.LineChecker(mode);
  let written = 0;
  for (let at = 0; at < text.length; at += chunk) {
    written += checker.push(text.subarray(at, at + chunk)).length;
  }
  return written + checker.end().length;
}

const list = [];
for (const mode of ['compute', 'append', 'verify']) {
  const text = mode === 'verify' ? checked : bytes;
  list.push(
    { name: `computeLines, ${mode}`, mode, run: () => pkg.computeLines(text, mode) },
    { name: `LineChecker, 1 MiB chunks, ${mode}`, mode, run: () => inChunks(mode, text) },
  );
}
if (otherArg !== undefined) {
  const other = await load(otherArg);
  list.push({ name: `${otherArg}: computeLines`, mode: 'compute', run: () => other.computeLines(bytes) });
}
const times = runRounds(list, Number(rounds));
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const medians = times.map(median);
console.log(`${count} codes (${(bytes.length / 2 ** 20).toFixed(1)} MiB), ${rounds} rounds, Node ${process.version}`);
console.log(`${'contender'.padEnd(40)} ${'median ms'.padStart(10)} ${'x computeLines'.padStart(15)}`);
list.forEach((c, i) => {
  const yardstick = medians[list.findIndex((d) => d.mode === c.mode)];
  console.log(`${c.name.padEnd(40)} ${medians[i].toFixed(1).padStart(10)} ${(medians[i] / yardstick).toFixed(2).padStart(15)}`);
});
