// Times computeMany of the npm package on 10^6 random codes of 8 to 20 characters against a plain
// JavaScript version of the rules, which V8 compiles well, in the same process. Runs alternate
// so that a drift in the machine's speed touches both alike; each figure is the median of the runs.
//
// usage: node bench/js_benchmark.mjs [PACKAGE_DIR [RUNS]]   (default build/wasm/js, 15 runs)
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';

const packageDir = resolve(process.argv[2] ?? 'build/wasm/js');
const runs = Number(process.argv[3] ?? 15);
const { computeMany } = await import(pathToFileURL(resolve(packageDir, 'pruefziffer.js')).href);

// The yardstick: the rules written out in JavaScript, one character code at a time.
function plainCompute(code) {
  let sum = 0;
  for (let i = 0; i < code.length; i++) {
    const unit = code.charCodeAt(i);
    const lower = unit | 0x20;
    let value;
    if (unit === 0x2a || unit === 0x2d || unit === 0x30) {
      value = 0;
    } else if (unit >= 0x31 && unit <= 0x39) {
      value = unit - 0x30;
    } else if (lower >= 0x61 && lower <= 0x7a) {
      value = lower % 10;
    } else {
      return '?';
    }
    if ((i & 1) === 0) {
      value *= 2;
      if (value > 9) {
        value -= 9;
      }
    }
    sum += value;
  }
  return String.fromCharCode(0x30 + (sum % 10));
}

function plainComputeMany(codes) {
  const checks = new Array(codes.length);
  for (let i = 0; i < codes.length; i++) {
    checks[i] = plainCompute(codes[i]);
  }
  return checks;
}

function randomCodes(count) {
  const alphabet = '*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz';
  let state = 20261214;
  const random = (n) => {
    state = (state * 1103515245 + 12345) % 2147483648;
    return Math.floor((state / 2147483648) * n);
  };
  const codes = new Array(count);
  for (let i = 0; i < count; i++) {
    const units = Array.from({ length: 8 + random(13) }, () => alphabet.charCodeAt(random(64)));
    // Made whole at once, each code is a flat string, the fastest for charCodeAt to read.
    codes[i] = String.fromCharCode(...units);
  }
  return codes;
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];

function time(f, codes) {
  const start = performance.now();
  f(codes);
  return performance.now() - start;
}

const codes = randomCodes(1_000_000);
// The yardstick must agree with the package, or the comparison means nothing.
assert.deepEqual(computeMany(codes), plainComputeMany(codes));

const contenders = {
  'computeMany (WebAssembly)': computeMany,
  'plain JavaScript': plainComputeMany,
};
const times = Object.fromEntries(Object.keys(contenders).map((name) => [name, []]));
for (let run = 0; run < runs; run++) {
  for (const [name, f] of Object.entries(contenders)) {
    times[name].push(time(f, codes));
  }
}
console.log(`10^6 codes of 8 to 20 characters, median of ${runs} runs, Node ${process.version}`);
for (const [name, values] of Object.entries(times)) {
  const ms = median(values);
  const perCode = (ms * 1e6) / codes.length;
  console.log(
    `${name.padEnd(26)} ${ms.toFixed(1).padStart(7)} ms  ${perCode.toFixed(1).padStart(6)} ns/code`,
  );
}
const ratio = median(times['plain JavaScript']) / median(times['computeMany (WebAssembly)']);
console.log(`computeMany is ${ratio.toFixed(2)} times as fast as plain JavaScript`);
