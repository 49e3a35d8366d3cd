// The check character of a code string, computed by the checkdigit C library compiled to
// WebAssembly. Every function is synchronous: the module is small enough to compile at once, from
// bytes that come inside the package, so nothing is fetched or awaited.
import moduleHex from './checkdigit_wasm.js';

const pageSize = 65536;
// The module keeps the first page of the memory it is given, for its stack and its table; codes
// are written from the second page on.
const codesOffset = pageSize;
// The C functions take a signed 32-bit length.
const longestCode = 0x7fffffff;
// computeMany joins codes into runs of about this many characters, one copy into memory each.
const runLength = 1 << 16;

function hexToBytes(hex) {
  const bytes = new Uint8Array(hex.length / 2);
  for (let i = 0; i < bytes.length; i++) {
    bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
  }
  return bytes;
}

const memory = new WebAssembly.Memory({ initial: 2 });
const library = new WebAssembly.Instance(new WebAssembly.Module(hexToBytes(moduleHex)), {
  env: { memory },
}).exports;
const encoder = new TextEncoder();
let codeBytes = new Uint8Array(memory.buffer, codesOffset);

// Makes room in memory for `length` bytes of codes.
function reserve(length) {
  if (length > longestCode) {
    throw new RangeError(`checkdigit: a code of ${length} bytes is longer than the library takes`);
  }
  if (length > codeBytes.length) {
    memory.grow(Math.ceil((length - codeBytes.length) / pageSize));
    codeBytes = new Uint8Array(memory.buffer, codesOffset);
  }
}

// Writes a string's UTF-8 bytes into memory and returns their count. Every character outside
// ASCII becomes bytes above 0x7F, which the library does not accept, as a non-ASCII byte given to
// the tool.
function writeString(text) {
  reserve(3 * text.length); // the most UTF-8 bytes that one UTF-16 unit becomes
  return encoder.encodeInto(text, codeBytes).written;
}

// Writes a code, a string or bytes, into memory and returns the count of its bytes there.
function writeCode(code) {
  if (typeof code === 'string') {
    return writeString(code);
  }
  if (code instanceof Uint8Array) {
    reserve(code.length);
    codeBytes.set(code);
    return code.length;
  }
  throw new TypeError(`checkdigit: a code is a string or a Uint8Array, not ${describe(code)}`);
}

function describe(value) {
  return value === null ? 'null' : (value?.constructor?.name ?? typeof value);
}

/** The check character of a code: '0' to '9', or '?' if it holds an unsupported character. */
export function compute(code) {
  return String.fromCharCode(library.compute_check_digit(codesOffset, writeCode(code)));
}

/** Whether the last character of a code is the check character of the characters before it. */
export function isValid(codeWithCheck) {
  return library.check_digit_is_valid(codesOffset, writeCode(codeWithCheck)) === 1;
}

/**
 * The index of the first character of a code that no code may hold, where the check character
 * turns to '?', or the code's length when there is none.
 */
export function firstUnsupported(code) {
  // The characters before it are ASCII, one byte each, so its index in bytes is its index in a
  // string too.
  return library.check_digit_first_unsupported(codesOffset, writeCode(code));
}

/** The code followed by its check character, as a string or as bytes like the code. */
export function append(code) {
  const check = compute(code);
  if (typeof code === 'string') {
    return code + check;
  }
  const appended = new Uint8Array(code.length + 1);
  appended.set(code);
  appended[code.length] = check.charCodeAt(0);
  return appended;
}

/** The check characters of many codes, in their order. */
export function computeMany(codes) {
  if (typeof codes === 'string' || typeof codes?.[Symbol.iterator] !== 'function') {
    throw new TypeError(
      `checkdigit: computeMany takes an iterable of codes, not ${describe(codes)}`,
    );
  }
  const list = Array.isArray(codes) ? codes : Array.from(codes);
  const checks = new Array(list.length);
  let start = 0;
  while (start < list.length) {
    start = computeRun(list, start, checks);
  }
  return checks;
}

// Computes the checks of the codes from `start` on, as many as make a run, and returns where the
// run ended. Copying each code into memory by itself would cost as much as the computation in
// JavaScript: a run of ASCII strings is written in one go and the library called at the offset of
// each. Anything else in the run is written one code at a time.
function computeRun(list, start, checks) {
  let joined = '';
  let end = start;
  while (end < list.length && joined.length < runLength && typeof list[end] === 'string') {
    joined += list[end];
    end++;
  }
  if (end === start || writeString(joined) !== joined.length) {
    return computeEach(list, start, Math.max(end, start + 1), checks);
  }
  let offset = codesOffset;
  for (let i = start; i < end; i++) {
    const length = list[i].length;
    checks[i] = String.fromCharCode(library.compute_check_digit(offset, length));
    offset += length;
  }
  return end;
}

function computeEach(list, start, end, checks) {
  for (let i = start; i < end; i++) {
    checks[i] = compute(list[i]);
  }
  return end;
}
