// The check character of a code string, computed by the checkdigit C library compiled to
// WebAssembly. Every function is synchronous: the modules' bytes come inside the package, so
// nothing is fetched or awaited. The library's module is small enough for any browser to compile
// at once on its main thread; the larger line module is compiled at the first call that reads
// lines or tables.
import modulesHex from './pruefziffer_wasm.js';

const pageSize = 65536;
// The module keeps the first page of the memory it is given, for its stack and its table; codes
// are written from the second page on.
const codesOffset = pageSize;
// A code of more than this many characters or bytes goes into memory a chunk at a time, as
// computeLines takes a text, so that the memory needed is the same whatever its length.
const chunkBytes = 1 << 20;
// The room for a check_digit_state at the start of the memory for codes, before a chunk's bytes.
const stateRoom = 16;
// computeMany joins codes into runs of about this many characters, one copy into memory each.
const runLength = 1 << 16;

function hexToBytes(hex) {
    const bytes = new Uint8Array(hex.length / 2);
    for (let i = 0; i < bytes.length; i++) {
        bytes[i] = parseInt(hex.slice(2 * i, 2 * i + 2), 16);
    }
    return bytes;
}

// A memory made whole at once, with room for `bytes` after the module's own page. No memory of
// the package ever grows: growing one detaches its old buffer, and once any buffer has been
// detached, the engines' compiled code checks each access to a typed array for it, which made
// the JavaScript path 5 to 11% slower in Node 20.
function memoryWithRoomFor(bytes) {
    return new WebAssembly.Memory({ initial: 1 + Math.ceil(bytes / pageSize) });
}

const encoder = new TextEncoder();
// The memory for codes holds a state and the UTF-8 bytes of a chunk, up to 3 a UTF-16 unit: the
// most that any call writes at once.
const memory = memoryWithRoomFor(stateRoom + 3 * chunkBytes);
const library = new WebAssembly.Instance(new WebAssembly.Module(hexToBytes(modulesHex.library)), {
    env: { memory },
}).exports;
const codesView = new Uint8Array(memory.buffer, codesOffset);
// Where CheckDigitState writes a chunk, after the state.
const chunkView = codesView.subarray(stateRoom);

// Writes a string of at most a chunk into memory as UTF-8 and returns the count of its bytes.
// Every character outside ASCII becomes bytes above 0x7F, which the library does not accept, as a
// non-ASCII byte given to the tool.
function writeString(text) {
    const length = text.length;
    if (!encoderIsFast && length <= longestLooped && writeAscii(text, 0, length, codesView)) {
        return length;
    }
    return writeUtf8(text, 0, length, codesView).written;
}

// Node's TextEncoder writes a short string into memory faster than a loop over its characters;
// Chromium's takes some 300 ns a call before it starts. Outside Node the loop writes a string of
// up to this many characters, and the encoder a longer one, or one with a character outside
// ASCII, which the loop cannot write.
const encoderIsFast = typeof process === 'object' && typeof process.versions?.node === 'string';
const longestLooped = 256;

// Writes text[start, end) into `view` as bytes, one a character; whether they were all ASCII, and
// so the string's UTF-8.
function writeAscii(text, start, end, view) {
    let seen = 0;
    for (let i = start; i < end; i++) {
        const unit = text.charCodeAt(i);
        view[i - start] = unit;
        seen |= unit;
    }
    return seen < 0x80;
}

// A short string of ASCII characters is computed here, in JavaScript: writing it into memory
// would cost more than the computation. Past this length the module is the faster (in Node 20).
const longestInJavaScript = 48;
// What each UTF-16 unit adds to the sum at weight 2 and at weight 1, or `moduleAnswers` for one
// that is unsupported or outside ASCII. The entries of ASCII are the module's own answers, asked
// once at load, so the rule stays in the library; a table for every unit spares a test of each.
const moduleAnswers = 0x80;
const addedAtWeightTwo = new Uint8Array(0x10000).fill(moduleAnswers);
const addedAtWeightOne = new Uint8Array(0x10000).fill(moduleAnswers);
const zero = 0x30;
const question = 0x3f;
(function askModule() {
    const check = (length) => library.compute_check_digit(codesOffset, length);
    // Each character alone is at weight 2, and the check character of one is what it adds.
    for (let unit = 0; unit < 128; unit++) {
        codesView[0] = unit;
        const answer = check(1);
        addedAtWeightTwo[unit] = answer === question ? moduleAnswers : answer - zero;
    }
    // After a supported character, one is at weight 1: what it adds is the difference it makes.
    const first = addedAtWeightTwo.findIndex((added) => added !== moduleAnswers);
    codesView[0] = first;
    for (let unit = 0; unit < 128; unit++) {
        codesView[1] = unit;
        const answer = check(2);
        addedAtWeightOne[unit] =
            answer === question
                ? moduleAnswers
                : (answer - zero - addedAtWeightTwo[first] + 10) % 10;
    }
})();

const checkCharacters = Array.from({ length: 10 }, (_, value) => String.fromCharCode(zero + value));

// The check value, 0 to 9, of the first `length` characters of a string, or -1 when one of them
// is unsupported or outside ASCII, for the module to answer. No character is tested by itself:
// `seen` reaches `moduleAnswers` only with such an entry, which no two others add up to.
function checkInJavaScript(code, length) {
    let sum = 0;
    let seen = 0;
    let i = 0;
    for (; i + 1 < length; i += 2) {
        const added =
            addedAtWeightTwo[code.charCodeAt(i)] + addedAtWeightOne[code.charCodeAt(i + 1)];
        sum += added;
        seen |= added;
    }
    if (i < length) {
        const added = addedAtWeightTwo[code.charCodeAt(i)];
        sum += added;
        seen |= added;
    }
    return seen >= moduleAnswers ? -1 : sum % 10;
}

// The name that a typed array's constructor had in its own realm: a Uint8Array from a vm context
// or an iframe is one too, though not an instance of this realm's. Anything else has none.
const typedArrayName = Object.getOwnPropertyDescriptor(
    Object.getPrototypeOf(Uint8Array.prototype),
    Symbol.toStringTag,
).get;

// Writes a code of at most a chunk, a string or bytes, into memory and returns the count of its
// bytes there. `item` is its index in computeMany's codes, for the message when it is neither.
function writeCode(code, item) {
    if (typeof code === 'string') {
        return writeString(code);
    }
    if (typedArrayName.call(code) === 'Uint8Array') {
        codesView.set(code);
        return code.length;
    }
    throw notACode(code, item);
}

function notACode(value, item) {
    const where = item === undefined ? '' : `computeMany's item ${item}: `;
    return new TypeError(
        `pruefziffer: ${where}a code is a string or a Uint8Array, not ${describe(value)}`,
    );
}

function describe(value) {
    return value === null ? 'null' : (value?.constructor?.name ?? typeof value);
}

// Calls a C function on a code of at most a chunk, written into memory.
function callOnCode(cFunction, code, item) {
    return cFunction(codesOffset, writeCode(code, item));
}

/** The check character of a code: '0' to '9', or '?' if it holds an unsupported character. */
export function compute(code) {
    if (typeof code === 'string' && code.length <= longestInJavaScript) {
        const value = checkInJavaScript(code, code.length);
        if (value >= 0) {
            return checkCharacters[value];
        }
    }
    return computeInModule(code);
}

// The check character of a code, by the module. `item` is its index in computeMany's codes, for
// the message when it is no code.
function computeInModule(code, item) {
    if (isLongCode(code)) {
        return new CheckDigitState().feed(code).finish();
    }
    return String.fromCharCode(callOnCode(library.compute_check_digit, code, item));
}

// Whether a code is a string or bytes longer than a chunk, which goes into memory a chunk at a
// time, as a long line does.
function isLongCode(code) {
    return (
        code?.length > chunkBytes &&
        (typeof code === 'string' || typedArrayName.call(code) === 'Uint8Array')
    );
}

/** Whether the last character of a code is the check character of the characters before it. */
export function isValid(codeWithCheck) {
    if (typeof codeWithCheck === 'string' && codeWithCheck.length <= longestInJavaScript) {
        const length = codeWithCheck.length;
        // An empty code has no check character, and the module says so.
        const value = length > 0 ? checkInJavaScript(codeWithCheck, length - 1) : -1;
        if (value >= 0) {
            return codeWithCheck.charCodeAt(length - 1) === zero + value;
        }
    }
    if (isLongCode(codeWithCheck)) {
        // A last character outside ASCII is no digit, whatever its bytes.
        const length = codeWithCheck.length;
        const isString = typeof codeWithCheck === 'string';
        const check = new CheckDigitState()
            .feed(isString ? codeWithCheck.substring(0, length - 1) : codeWithCheck.subarray(0, -1))
            .finish();
        const last = isString ? codeWithCheck.charCodeAt(length - 1) : codeWithCheck[length - 1];
        return check !== '?' && check.charCodeAt(0) === last;
    }
    return callOnCode(library.check_digit_is_valid, codeWithCheck) === 1;
}

/**
 * The code, when its last character is the check character of the characters before it; else
 * throws an InvalidCodeError that says why, as checkdigit-batch -c says why a line fails.
 */
export function validate(codeWithCheck) {
    if (isValid(codeWithCheck)) {
        return codeWithCheck;
    }
    throw invalidCode(codeWithCheck);
}

/** Why validate refused a code: `reason`, and `position` or `expected` as it calls for. */
export class InvalidCodeError extends Error {
    constructor(message, reason, position, expected) {
        super(message);
        this.name = 'InvalidCodeError';
        this.reason = reason;
        this.position = position;
        this.expected = expected;
    }
}

// The reasons that the module gives, in the order of their numbers.
const reasons = ['expected', 'unsupported', 'empty'];

// Why a code fails its check, as the module says it: from the code's length, the check character
// of all of it but its last character, and its bytes from its first unsupported character on,
// which the module finds there. The characters before that one are ASCII, a byte each, so its
// column in bytes is its index in a string as well, plus 1.
function invalidCode(code) {
    const isString = typeof code === 'string';
    const length = code.length;
    const check = compute(isString ? code.substring(0, length - 1) : code.subarray(0, -1));
    const at = firstUnsupported(code);
    // Two UTF-16 units hold a whole character, whose first byte is the one reported.
    const bytes = isString ? encoder.encode(code.substring(at, at + 2)) : code.subarray(at, at + 1);
    const { kind, column, byte, expected } = explainFailure(bytes, at, length, check);
    const reason = reasons[kind];
    if (reason === 'expected') {
        return new InvalidCodeError(`expected ${expected}`, reason, undefined, expected);
    }
    if (reason === 'unsupported') {
        const shown = isString
            ? `character U+${hex(code.codePointAt(column - 1), 4)}`
            : `byte 0x${hex(byte, 2)}`;
        return new InvalidCodeError(`unsupported ${shown} at column ${column}`, reason, column - 1);
    }
    return new InvalidCodeError('empty code', reason);
}

function hex(number, digits) {
    return number.toString(16).toUpperCase().padStart(digits, '0');
}

/**
 * The index of the first character of a code that no code may hold, where the check character
 * turns to '?', or the code's length when there is none.
 */
export function firstUnsupported(code) {
    if (
        typeof code === 'string' &&
        code.length <= longestInJavaScript &&
        checkInJavaScript(code, code.length) >= 0
    ) {
        return code.length;
    }
    if (isLongCode(code)) {
        return new CheckDigitState().feed(code).firstUnsupported;
    }
    return callOnCode(library.check_digit_first_unsupported, code);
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

// Whether a value is a String object, of any realm: only one has the string that valueOf reads.
function isStringObject(value) {
    try {
        String.prototype.valueOf.call(value);
        return true;
    } catch {
        return false;
    }
}

/** The check characters of many codes, in their order. */
export function computeMany(codes) {
    // A single code, or a String object, iterates over its characters or bytes: it is refused
    // rather than taken as one code per character.
    const single =
        typeof codes === 'string' ||
        isStringObject(codes) ||
        typedArrayName.call(codes) === 'Uint8Array';
    if (single || typeof codes?.[Symbol.iterator] !== 'function') {
        throw new TypeError(
            `pruefziffer: computeMany takes an iterable of codes, not ${describe(codes)}`,
        );
    }
    const list = Array.isArray(codes) ? codes : Array.from(codes);
    const count = list.length;
    const checks = new Array(count);
    let start = 0;
    while (start < count) {
        start = computeRun(list, start, count, checks);
    }
    return checks;
}

// Computes the checks of the codes from `start` on, as many as make a run, and returns where the
// run ended. A short string of ASCII characters is computed in JavaScript, as by compute. Copying
// each other code into memory by itself would cost as much as the computation: a run of strings
// is written in one go and the library called at the offset of each. A code that is not a string,
// or is longer than a chunk, ends the run and is computed by itself, as by compute. Each element
// is read once, since a getter may give another value each time; the lengths of the run's codes
// wait in `checks` for their checks.
function computeRun(list, start, count, checks) {
    let joined = '';
    let end = start;
    while (end < count && joined.length < runLength) {
        const code = list[end];
        if (typeof code !== 'string' || code.length > chunkBytes) {
            computeJoined(joined, start, end, checks);
            checks[end] = computeInModule(code, end);
            return end + 1;
        }
        const value =
            code.length <= longestInJavaScript ? checkInJavaScript(code, code.length) : -1;
        if (value >= 0) {
            checks[end] = checkCharacters[value];
        } else {
            joined += code;
            checks[end] = code.length;
        }
        end++;
    }
    computeJoined(joined, start, end, checks);
    return end;
}

// Replaces the lengths among checks[start] to checks[end - 1] by the checks of the codes of those
// lengths that `joined` holds one after another, which are less than a run and a chunk. When it
// holds a character outside ASCII, whose bytes are more than one, the codes' bytes do not start
// where their characters do (nor need they fit into memory): each code is then written by itself.
function computeJoined(joined, start, end, checks) {
    if (joined === '') {
        return;
    }
    // A string joined piece by piece is read faster by the encoder than by a loop, even outside
    // Node.
    const { read, written } = writeUtf8(joined, 0, joined.length, codesView);
    const ascii = read === joined.length && written === read;
    let offset = 0;
    for (let i = start; i < end; i++) {
        const length = checks[i];
        if (typeof length === 'string') {
            continue;
        }
        const check = ascii
            ? library.compute_check_digit(codesOffset + offset, length)
            : callOnCode(library.compute_check_digit, joined.slice(offset, offset + length));
        checks[i] = String.fromCharCode(check);
        offset += length;
    }
}

// The line module, compiled and instantiated at the first call that needs it: it is far larger
// than the 4 KiB that browsers before Chromium 115 compiled on the main thread, and a page that
// never reads lines never pays for it. Its memory is its own, and grows only for what is longer
// than all it has held before: a table's first rows or one of its rows, or a line given to
// failureReport.
let lineModule;

function getLineModule() {
    if (lineModule === undefined) {
        const simd128 = hexToBytes(modulesHex.linesSimd128);
        const bytes = WebAssembly.validate(simd128) ? simd128 : hexToBytes(modulesHex.linesScalar);
        // Where the module's output and messages go during the call that writes them.
        const sinks = { output: null, tell: null };
        const { exports } = new WebAssembly.Instance(new WebAssembly.Module(bytes), {
            env: {
                write_output: (at, size) => sinks.output(lineBytes(at, size)),
                tell: (at, size) => sinks.tell(lineDecoder.decode(lineBytes(at, size))),
            },
        });
        exports._initialize();
        const lineBytes = (at, size) => new Uint8Array(exports.memory.buffer, at, size);
        // The room that validate's few bytes and the answer about them are written into.
        const inputAt = exports.allocate(32);
        // Writes `text`, a string (its UTF-8 bytes) or bytes, into room of its own in the
        // module's memory for the call `use(at, size)`, which may grow the memory.
        const withText = (text, use) => {
            const bytes = typeof text === 'string' ? encoder.encode(text) : text;
            const at = exports.allocate(bytes.length);
            lineBytes(at, bytes.length).set(bytes);
            try {
                return use(at, bytes.length);
            } finally {
                exports.release(at);
            }
        };
        const lineCapacity = exports.lines_capacity();
        lineModule = { exports, sinks, lineBytes, lineCapacity, inputAt, withText };
    }
    return lineModule;
}

// Calls `call` with the module's output going to `output`, and its messages to `tell`.
function writingTo(output, tell, call) {
    const { sinks } = getLineModule();
    sinks.output = output;
    sinks.tell = tell;
    try {
        return call();
    } finally {
        sinks.output = sinks.tell = null;
    }
}

// What the line module writes during a call, gathered, as bytes.
class Gathered {
    #pieces = [];
    #length = 0;

    add = (bytes) => {
        this.#pieces.push(bytes.slice());
        this.#length += bytes.length;
    };

    bytes() {
        const joined = new Uint8Array(this.#length);
        let at = 0;
        for (const piece of this.#pieces) {
            joined.set(piece, at);
            at += piece.length;
        }
        this.#pieces = [];
        this.#length = 0;
        return joined;
    }
}

// What the line module writes during call(), gathered as bytes, and what call() gives.
function writtenDuring(call) {
    const gathered = new Gathered();
    const result = writingTo(gathered.add, null, call);
    return { bytes: gathered.bytes(), result };
}

// Why a code fails its check, as the line module says it from the few of its bytes that hold its
// first unsupported byte, if it has one (from its `before`th byte on), its length, and the check
// character of all of it but its last character.
function explainFailure(bytes, before, length, check) {
    const { exports, lineBytes, inputAt } = getLineModule();
    const answerAt = inputAt + 16;
    lineBytes(inputAt, bytes.length).set(bytes);
    exports.line_failure(
        inputAt,
        bytes.length,
        BigInt(before),
        BigInt(length),
        check.charCodeAt(0),
        answerAt,
    );
    const answer = new DataView(exports.memory.buffer, answerAt, 16);
    return {
        column: Number(answer.getBigUint64(0, true)),
        kind: answer.getUint8(8),
        byte: answer.getUint8(9),
        expected: String.fromCharCode(answer.getUint8(10)),
    };
}

// The line module's numbers of the three modes.
const modeNumbers = { compute: 0, append: 1, verify: 2 };

function modeNumber(mode, caller) {
    if (!Object.hasOwn(modeNumbers, mode)) {
        throw new TypeError(
            `pruefziffer: ${caller}'s mode is 'compute', 'append' or 'verify', not ${describeMode(mode)}`,
        );
    }
    return modeNumbers[mode];
}

function describeMode(mode) {
    return typeof mode === 'string' ? `'${mode}'` : describe(mode);
}

// A file's or a table's name, as checkdigit-batch shows it: standard input's when there is none.
function nameOf(options, caller) {
    const name = options?.name ?? '-';
    if (typeof name !== 'string') {
        throw new TypeError(`pruefziffer: ${caller}'s name is a string, not ${describe(name)}`);
    }
    return name;
}

// Pushes `chunk`, a string or bytes, into the checker `handle`: written straight into its buffer
// in the module's memory, a buffer at a time.
function pushChunk(handle, chunk) {
    const { exports, lineBytes, lineCapacity } = getLineModule();
    const at = exports.lines_buffer(handle);
    if (typeof chunk === 'string') {
        for (let start = 0; start < chunk.length;) {
            const view = lineBytes(at, lineCapacity);
            const { read, written } = writeUtf8(chunk, start, chunk.length, view);
            exports.lines_take(handle, written);
            start += read;
        }
        return;
    }
    for (let start = 0; start < chunk.length; start += lineCapacity) {
        const piece = chunk.subarray(start, start + lineCapacity);
        lineBytes(at, piece.length).set(piece);
        exports.lines_take(handle, piece.length);
    }
}

function isText(text) {
    return typeof text === 'string' || typedArrayName.call(text) === 'Uint8Array';
}

function notAText(value, caller) {
    return new TypeError(
        `pruefziffer: ${caller} takes a string or a Uint8Array, not ${describe(value)}`,
    );
}

// Keeps a checker's memory in the module from outliving a checker that was never ended.
const unended = new FinalizationRegistry(({ drop, handle }) => drop(handle));

/**
 * The lines of one file that arrives in chunks cut anywhere, such as the chunks of a stream:
 * what push and end give, joined, is what checkdigit-batch writes for the file in the mode.
 */
export class LineChecker {
    #handle;

    constructor(mode, options = {}) {
        this.#handle = openLines(mode, options, 'LineChecker', false);
        const { exports } = getLineModule();
        unended.register(this, { drop: exports.lines_drop, handle: this.#handle }, this);
    }

    /** Takes the next chunk of the file, and gives the answers of the lines that it ends. */
    push(chunk) {
        if (!isText(chunk)) {
            throw notAText(chunk, 'LineChecker.push');
        }
        const handle = this.#open('push');
        return writtenDuring(() => pushChunk(handle, chunk)).bytes;
    }

    /** Ends the file, and gives the answer of a last line without LF. */
    end() {
        const { exports } = getLineModule();
        const handle = this.#open('end');
        this.#handle = undefined;
        unended.unregister(this);
        return writtenDuring(() => exports.lines_end(handle)).bytes;
    }

    #open(method) {
        if (this.#handle === undefined) {
            throw new Error(`pruefziffer: LineChecker.${method} after end`);
        }
        return this.#handle;
    }
}

// A checker of a file's lines in the line module, for `caller`; with `checkCharacters`, compute
// mode's output is the check characters alone, without the LF after each.
function openLines(mode, options, caller, checkCharacters) {
    const number = modeNumber(mode, caller);
    const { exports, withText } = getLineModule();
    return withText(nameOf(options, caller), (at, size) =>
        exports.lines_create(number, at, size, checkCharacters ? 1 : 0),
    );
}

const lineDecoder = new TextDecoder('utf-8', { ignoreBOM: true });

/**
 * The answers of each line of a text, as checkdigit-batch reads a file: without a mode, or in
 * compute mode, the check character of each line as a string of one character a line; in append
 * and verify mode what checkdigit-batch writes, as a string for a string and as bytes for bytes.
 */
export function computeLines(text, mode = 'compute', options = {}) {
    if (!isText(text)) {
        throw notAText(text, 'computeLines');
    }
    const handle = openLines(mode, options, 'computeLines', mode === 'compute');
    const { exports } = getLineModule();
    const answer = (output) =>
        writingTo(output, null, () => {
            pushChunk(handle, text);
            exports.lines_end(handle);
        });
    if (mode === 'compute') {
        const checks = [];
        answer((bytes) => checks.push(lineDecoder.decode(bytes)));
        return checks.join('');
    }
    const gathered = new Gathered();
    answer(gathered.add);
    const bytes = gathered.bytes();
    return typeof text === 'string' ? lineDecoder.decode(bytes) : bytes;
}

/**
 * The lines of one file that arrives in chunks cut anywhere, verified as checkdigit-batch -c
 * verifies them: push and end give, as verifyLines gives for a whole text, the lines that they
 * end.
 */
export class LineVerifier {
    #handle;
    #lines = 0; // the lines ended so far

    constructor() {
        const { exports } = getLineModule();
        this.#handle = exports.lines_create_records();
        unended.register(this, { drop: exports.lines_drop, handle: this.#handle }, this);
    }

    /** Takes the next chunk of the file: { lines, verdicts, failures } of the lines it ends. */
    push(chunk) {
        if (!isText(chunk)) {
            throw notAText(chunk, 'LineVerifier.push');
        }
        const { exports } = getLineModule();
        const handle = this.#open('push');
        const { bytes } = writtenDuring(() => pushChunk(handle, chunk));
        return this.#verified(bytes, exports.lines_count(handle));
    }

    /** Ends the file: { lines, verdicts, failures } of a last line without LF, if there is one. */
    end() {
        const { exports } = getLineModule();
        const handle = this.#open('end');
        this.#handle = undefined;
        unended.unregister(this);
        const { bytes, result } = writtenDuring(() => exports.lines_end_counted(handle));
        return this.#verified(bytes, result);
    }

    #verified(records, lines) {
        const first = this.#lines + 1;
        this.#lines = lines;
        return verified(records, lines - first + 1, first);
    }

    #open(method) {
        if (this.#handle === undefined) {
            throw new Error(`pruefziffer: LineVerifier.${method} after end`);
        }
        return this.#handle;
    }
}

/**
 * The lines of a text, a string or bytes, verified as checkdigit-batch -c verifies a file:
 * { lines, verdicts, failures }, how many there are, a character for each saying whether it holds
 * or why not, and why each that fails does, in full.
 */
export function verifyLines(text) {
    if (!isText(text)) {
        throw notAText(text, 'verifyLines');
    }
    const { exports } = getLineModule();
    const handle = exports.lines_create_records();
    const gathered = new Gathered();
    const lines = writingTo(gathered.add, null, () => {
        pushChunk(handle, text);
        return exports.lines_end_counted(handle);
    });
    return verified(gathered.bytes(), lines, 1);
}

// The module's record of each failing line (18 bytes: the line's number, 8 bytes little-endian;
// the reason's number, in the order of `reasons`; the unsupported byte or the expected check
// character; the unsupported byte's column from 1, 8 bytes little-endian) as the package gives it.
// Each number is read as two halves, which holds any that memory can, faster than as a BigInt.
const recordSize = 18;
const recordNumber = (view, at) =>
    view.getUint32(at, true) + view.getUint32(at + 4, true) * 2 ** 32;

// A line's verdict: '+' when it holds, else, by its reason, the expected check character, '?' or
// '-'.
const holdsVerdict = 0x2b;
const reasonVerdicts = [null, 0x3f, 0x2d];
const asciiDecoder = new TextDecoder('ascii');

// What verifyLines says of `count` lines from line `first` on, from their records: the failures
// are made into objects only when asked for, which a caller of the verdicts alone never pays for.
function verified(records, count, first) {
    const view = new DataView(records.buffer, records.byteOffset, records.length);
    const verdicts = new Uint8Array(count).fill(holdsVerdict);
    for (let at = 0; at < records.length; at += recordSize) {
        verdicts[recordNumber(view, at) - first] =
            reasonVerdicts[records[at + 8]] ?? records[at + 9];
    }
    let failures;
    return {
        lines: count,
        verdicts: asciiDecoder.decode(verdicts),
        get failures() {
            failures ??= failuresIn(records, view);
            return failures;
        },
    };
}

function failuresIn(records, view) {
    const failures = new Array(records.length / recordSize);
    for (let i = 0, at = 0; at < records.length; i++, at += recordSize) {
        const reason = reasons[records[at + 8]];
        const line = recordNumber(view, at);
        const value = records[at + 9];
        failures[i] =
            reason === 'expected'
                ? { line, reason, expected: String.fromCharCode(value) }
                : reason === 'unsupported'
                  ? { line, reason, position: recordNumber(view, at + 10) - 1, byte: value }
                  : { line, reason };
    }
    return failures;
}

/**
 * The report that checkdigit-batch -c writes for a line, a string or bytes, that is not a code
 * followed by its check character: NAME:NUMBER: LINE: REASON and an LF, the line shown escaped;
 * null for a line that is one.
 */
export function failureReport(line, { name = '-', number = 1 } = {}) {
    if (!isText(line)) {
        throw notAText(line, 'failureReport');
    }
    if (typeof name !== 'string') {
        throw new TypeError(`pruefziffer: failureReport's name is a string, not ${describe(name)}`);
    }
    if (!Number.isSafeInteger(number) || number < 0) {
        throw new TypeError(
            `pruefziffer: failureReport's number is a whole number, not ${describeMode(number)}`,
        );
    }
    const { exports, withText } = getLineModule();
    let report = null;
    withText(name, (nameAt, nameSize) =>
        withText(line, (lineAt, lineSize) =>
            writingTo(
                (bytes) => (report = (report ?? '') + lineDecoder.decode(bytes)),
                null,
                () => exports.report_line(nameAt, nameSize, BigInt(number), lineAt, lineSize),
            ),
        ),
    );
    return report;
}

// The options of the table functions as the line module takes them: the column as given, and its
// number from 1 when it is a number or a string of digits, as checkdigit-batch --column takes it
// (else 0); the separator's byte, 0 for the table's own; and the file's name.
function tableOptions(options, caller, needsColumn) {
    const { column, delimiter, name = '-' } = options ?? {};
    let columnName = '';
    let columnNumber = 0;
    if (typeof column === 'number' || (typeof column === 'string' && /^[0-9]+$/.test(column))) {
        // The digits as given, for the message about a column that the table lacks.
        columnName = String(column);
        columnNumber = Number(column);
        if (!Number.isInteger(columnNumber) || columnNumber < 1 || columnNumber > 0xffffffff) {
            throw new RangeError(`pruefziffer: ${caller} counts the columns from 1, not ${column}`);
        }
    } else if (typeof column === 'string' && column !== '') {
        columnName = column;
    } else if (column !== undefined || needsColumn) {
        throw new TypeError(
            `pruefziffer: ${caller}'s column is a column's name or number, not ${describeMode(column)}`,
        );
    }
    let separator = 0;
    if (delimiter !== undefined) {
        const byte =
            typeof delimiter === 'string' && delimiter.length === 1 ? delimiter.charCodeAt(0) : -1;
        if (byte < 0 || byte > 0x7f || !getLineModule().exports.table_is_separator(byte)) {
            throw new TypeError(
                `pruefziffer: ${caller}'s delimiter is one ASCII character, not a quote or a line end: ${describeMode(delimiter)}`,
            );
        }
        separator = byte;
    }
    if (typeof name !== 'string') {
        throw new TypeError(`pruefziffer: ${caller}'s name is a string, not ${describe(name)}`);
    }
    return { columnName, columnNumber, separator, name };
}

// Feeds a whole text, a string or bytes, to `push(at, size)` a chunk of bytes at a time, through
// the module's room at `at` of `size` bytes.
function feedText(text, at, size, push) {
    const { lineBytes } = getLineModule();
    if (typeof text === 'string') {
        for (let start = 0; start < text.length;) {
            const { read, written } = writeUtf8(text, start, text.length, lineBytes(at, size));
            push(at, written);
            start += read;
        }
        return;
    }
    for (let start = 0; start < text.length; start += size) {
        const piece = text.subarray(start, start + size);
        lineBytes(at, piece.length).set(piece);
        push(at, piece.length);
    }
}

// Room in the line module's memory for a table's bytes, a chunk at a time, for the call `use(at)`.
function withTableRoom(use) {
    const { exports } = getLineModule();
    const at = exports.allocate(chunkBytes);
    try {
        return use(at);
    } finally {
        exports.release(at);
    }
}

/**
 * What checkdigit-batch --column writes for a table, a string or the bytes of a CSV or TSV file,
 * in a mode: the check character of each row's code, the table again with the cell added, or
 * the report of each row whose code fails its check. A string for a string, bytes for bytes.
 */
export function checkTable(text, mode, options) {
    return answerTable('table', 'checkTable', text, mode, options);
}

/**
 * The table again, a string or the bytes of a CSV or TSV file, with a cell added to each row in
 * a mode: the check character, the code with it (what checkTable writes in append mode), or ok
 * for a code that holds and else why it fails. A string for a string, bytes for bytes.
 */
export function tableWithColumn(text, mode, options) {
    return answerTable('download', 'tableWithColumn', text, mode, options);
}

// A table answered by the line module's functions of a kind, `table` (TableChecker) or `download`
// (TableDownload), which take the same arguments.
function answerTable(kind, caller, text, mode, options) {
    if (!isText(text)) {
        throw notAText(text, caller);
    }
    const { exports } = getLineModule();
    const table = openTable(kind, caller, mode, options);
    const told = [];
    const gathered = new Gathered();
    let status;
    try {
        status = writingTo(
            gathered.add,
            (message) => told.push(message),
            () => {
                pushTable(kind, table, text);
                return exports[`${kind}_end`](table);
            },
        );
    } finally {
        exports[`${kind}_drop`](table);
    }
    if (status === 2) {
        throw noSuchColumn(told);
    }
    const bytes = gathered.bytes();
    return typeof text === 'string' ? lineDecoder.decode(bytes) : bytes;
}

// A table's answerer of a kind in the line module, for `caller`, in a mode, with the options of
// checkTable.
function openTable(kind, caller, mode, options) {
    const number = modeNumber(mode, caller);
    const { columnName, columnNumber, separator, name } = tableOptions(options, caller, true);
    const header = options.header ?? true;
    if (!header && columnNumber === 0) {
        throw new TypeError(
            `pruefziffer: ${caller} without a header needs the column's number, since no row names the columns`,
        );
    }
    const { exports, withText } = getLineModule();
    return withText(columnName, (columnAt, columnSize) =>
        withText(name, (nameAt, nameSize) =>
            exports[`${kind}_create`](
                number,
                columnAt,
                columnSize,
                columnNumber,
                separator,
                header ? 0 : 1,
                nameAt,
                nameSize,
            ),
        ),
    );
}

// Pushes a text, a string or bytes, into a table's answerer of a kind, a chunk at a time.
function pushTable(kind, table, text) {
    const { exports } = getLineModule();
    withTableRoom((at) =>
        feedText(text, at, chunkBytes, (bytesAt, size) =>
            exports[`${kind}_push`](table, bytesAt, size),
        ),
    );
}

// The error of a table without the column, with what the line module told of it.
function noSuchColumn(told) {
    return new RangeError(`pruefziffer: ${told.join('; ')}`);
}

/**
 * A table that arrives in chunks cut anywhere, such as the pieces of a large file, given again
 * with a cell added to each row as tableWithColumn gives it whole: what push and end give,
 * joined, is tableWithColumn's answer for the chunks joined.
 */
export class ColumnAdder {
    #handle;
    #asStrings; // set by the first chunk
    // A string chunk's answer is decoded as it comes, which no cut between chunks can split.
    #decoder = new TextDecoder('utf-8', { ignoreBOM: true });

    constructor(mode, options) {
        this.#handle = openTable('download', 'ColumnAdder', mode, options);
        const { exports } = getLineModule();
        unended.register(this, { drop: exports.download_drop, handle: this.#handle }, this);
    }

    /** Takes the next chunk of the table, and gives the rows that it ends, cells added. */
    push(chunk) {
        if (!isText(chunk)) {
            throw notAText(chunk, 'ColumnAdder.push');
        }
        const handle = this.#open('push');
        const asStrings = typeof chunk === 'string';
        if ((this.#asStrings ??= asStrings) !== asStrings) {
            throw new TypeError(
                'pruefziffer: ColumnAdder.push takes chunks of one kind, strings or bytes',
            );
        }
        return this.#answer(() => pushTable('download', handle, chunk), false);
    }

    /** Ends the table, and gives its rows that no push gave. */
    end() {
        const { exports } = getLineModule();
        const handle = this.#open('end');
        this.#asStrings ??= true;
        return this.#answer(() => exports.download_end(handle), true);
    }

    // What the line module writes during call(), as a string or as bytes; the answerer is
    // dropped at the end, or once it finds that the table has no such column.
    #answer(call, last) {
        const { exports } = getLineModule();
        const handle = this.#handle;
        const told = [];
        const gathered = new Gathered();
        writingTo(gathered.add, (message) => told.push(message), call);
        const status = exports.download_status(handle);
        if (last || status === 2) {
            this.#handle = undefined;
            unended.unregister(this);
            exports.download_drop(handle);
        }
        if (status === 2) {
            throw noSuchColumn(told);
        }
        const bytes = gathered.bytes();
        return this.#asStrings ? this.#decoder.decode(bytes, { stream: !last }) : bytes;
    }

    #open(method) {
        if (this.#handle === undefined) {
            throw new Error(`pruefziffer: ColumnAdder.${method} after end`);
        }
        return this.#handle;
    }
}

/**
 * A table, a string or the bytes of a CSV or TSV file, read as checkdigit-batch --column reads
 * it: its delimiter, whether its first row names the columns and their names, the column of codes
 * (given, or judged on the first rows) and why, and each row's cell in that column.
 */
export function readTable(text, options = {}) {
    if (!isText(text)) {
        throw notAText(text, 'readTable');
    }
    const reader = new Survey(options, 'readTable');
    const cells = reader.push(text);
    const table = reader.end();
    return { ...table, cells: cells.concat(table.cells) };
}

// A table read in chunks for `caller`, the TableReader that it is to users.
class Survey {
    #handle;
    #given;
    #columnName;
    #columnNumber;
    #caller;
    #asStrings; // set by the first chunk
    #columns; // the names of the columns, null without a header; undefined until they are known

    constructor(options, caller) {
        const { columnName, columnNumber, separator, name } = tableOptions(options, caller, false);
        const header = options.header;
        if (header !== undefined && typeof header !== 'boolean') {
            throw new TypeError(
                `pruefziffer: ${caller}'s header is true or false, not ${describe(header)}`,
            );
        }
        const { exports, withText } = getLineModule();
        this.#handle = withText(columnName, (columnAt, columnSize) =>
            withText(name, (nameAt, nameSize) =>
                exports.survey_create(
                    columnAt,
                    columnSize,
                    columnNumber,
                    header === undefined ? 2 : header ? 1 : 0,
                    separator,
                    nameAt,
                    nameSize,
                ),
            ),
        );
        unended.register(this, { drop: exports.survey_drop, handle: this.#handle }, this);
        this.#given = columnName !== '' || columnNumber !== 0;
        this.#columnName = columnName;
        this.#columnNumber = columnNumber;
        this.#caller = caller;
    }

    /** Takes the next chunk of the table, and gives the cells of the rows that it ends. */
    push(chunk) {
        if (!isText(chunk)) {
            throw notAText(chunk, `${this.#caller}.push`);
        }
        const handle = this.#open('push');
        const asStrings = typeof chunk === 'string';
        if ((this.#asStrings ??= asStrings) !== asStrings) {
            throw new TypeError(
                `pruefziffer: ${this.#caller}.push takes chunks of one kind, strings or bytes`,
            );
        }
        const { exports } = getLineModule();
        const gathered = new Gathered();
        writingTo(gathered.add, null, () =>
            withTableRoom((at) =>
                feedText(chunk, at, chunkBytes, (bytesAt, size) =>
                    exports.survey_push(handle, bytesAt, size),
                ),
            ),
        );
        return this.#cells(gathered.bytes());
    }

    /**
     * Ends the table, and gives its facts as readTable does, with the cells of its rows that no
     * push gave.
     * @throws {RangeError} if the table has no such column.
     */
    end() {
        const handle = this.#open('end');
        this.#handle = undefined;
        unended.unregister(this);
        const { exports } = getLineModule();
        const gathered = new Gathered();
        let facts, unclosed;
        try {
            writingTo(gathered.add, null, () => exports.survey_end(handle));
            facts = surveyFacts(handle);
            unclosed = withTableRoom((at) => {
                exports.survey_unclosed(handle, at);
                return new Uint32Array(exports.memory.buffer.slice(at, at + 8 * facts[8]));
            });
        } finally {
            exports.survey_drop(handle);
        }
        this.#asStrings ??= true;
        const [separatorByte, width, hasHeader, column, byName, count, of, rows] = facts;
        const cells = this.#cells(gathered.bytes(), facts);
        const columns = this.#columns;
        if (column === 0xffffffff && width > 0) {
            const listed =
                columns === null
                    ? 'no row names them'
                    : `the columns: ${columns.map((c) => `'${c}'`).join(', ')}`;
            const named =
                this.#columnNumber !== 0 ? this.#columnName : `named '${this.#columnName}'`;
            throw new RangeError(
                `pruefziffer: ${this.#caller}: the table has no column ${named} (${width} wide; ${listed})`,
            );
        }
        const given = this.#given;
        return {
            delimiter: String.fromCharCode(separatorByte || 0x2c),
            header: hasHeader === 1,
            width,
            columns,
            column: width > 0 ? column + 1 : null,
            by: given ? 'given' : byName ? 'name' : 'content',
            ...(given || byName ? {} : { count, of }),
            rows,
            cells,
            unclosed: Array.from({ length: unclosed.length / 2 }, (_, i) => ({
                row: unclosed[2 * i],
                cell: unclosed[2 * i + 1],
            })),
        };
    }

    // The cells among the values in `bytes`, after the names of the columns, which come first,
    // all at once, when the table has them; facts, the table's when they are at hand.
    #cells(bytes, facts) {
        const values = readValues(bytes, this.#asStrings);
        if (this.#columns === undefined && (values.length > 0 || facts)) {
            const [, width, hasHeader] = facts ?? surveyFacts(this.#handle);
            this.#columns = hasHeader ? values.splice(0, width) : null;
        }
        return values;
    }

    #open(method) {
        if (this.#handle === undefined) {
            throw new Error(`pruefziffer: ${this.#caller}.${method} after end`);
        }
        return this.#handle;
    }
}

/**
 * A table that arrives in chunks cut anywhere, read as readTable reads it whole: push gives the
 * cells of the rows that a chunk ends, end the rest and the table's facts. The cells are strings
 * for chunks that are strings, bytes for bytes.
 */
export class TableReader extends Survey {
    constructor(options = {}) {
        super(options, 'TableReader');
    }
}

// A survey's facts (Survey::Facts): separator, width, header, column, by name, count, of, rows and
// unclosed quotes.
function surveyFacts(handle) {
    const { exports } = getLineModule();
    return withTableRoom((at) => {
        exports.survey_facts(handle, at);
        return new Uint32Array(exports.memory.buffer.slice(at, at + 36));
    });
}

// The values that a survey writes, each as its length (4 bytes, little-endian) and its bytes: as
// strings, or as bytes.
function readValues(bytes, asStrings) {
    const values = [];
    const lengths = new DataView(bytes.buffer, bytes.byteOffset, bytes.length);
    for (let at = 0; at < bytes.length;) {
        const length = lengths.getUint32(at, true);
        const value = bytes.subarray(at + 4, at + 4 + length);
        values.push(asStrings ? lineDecoder.decode(value) : value);
        at += 4 + length;
    }
    return values;
}

// Writes the UTF-8 bytes of as much of text[start, end) as `view` holds; returns the count of
// characters read and bytes written, as encodeInto does. The encoder takes the text in slices:
// Chromium's took 3 to 4 times as long a character for slices of 2^18 characters and more as for
// slices of 2^12 to 2^17, in a page that held a million codes. No slice ends between the two
// halves of a surrogate pair, whose character's bytes a line written back must keep.
function writeUtf8(text, start, end, view) {
    let read = 0;
    let written = 0;
    while (start + read < end && written < view.length) {
        let sliceEnd = Math.min(end, start + read + encoderSlice);
        if (sliceEnd < end && isHighSurrogate(text.charCodeAt(sliceEnd - 1))) {
            sliceEnd--;
        }
        const slice = text.substring(start + read, sliceEnd);
        const done = encoder.encodeInto(slice, view.subarray(written));
        read += done.read;
        written += done.written;
        if (done.read < slice.length) {
            break;
        }
    }
    return { read, written };
}
const encoderSlice = 1 << 15;

function isHighSurrogate(unit) {
    return unit >= 0xd800 && unit < 0xdc00;
}

/**
 * A code that arrives in pieces, such as a long line read a slice at a time: the check character
 * of all that is fed, as compute gives it for the pieces joined.
 */
export class CheckDigitState {
    // The library's state, kept here between calls, so that any number of codes can be fed in
    // turns; each feed puts it into memory before the piece, and takes it back after.
    #state = new Uint8Array(stateRoom);
    #check;
    #length = 0;
    #firstUnsupported = 0;

    constructor() {
        library.check_digit_init(codesOffset);
        this.#takeState();
    }

    /**
     * Feeds the next piece, a string or bytes, read as compute reads a code, and returns this. Once
     * a piece holds an unsupported character, no later one is read.
     */
    feed(piece) {
        if (typeof piece !== 'string' && typedArrayName.call(piece) !== 'Uint8Array') {
            throw notACode(piece);
        }
        if (this.#check !== '?') {
            this.#read(piece);
        }
        this.#length += piece.length;
        return this;
    }

    /** The check character of all that has been fed, which may go on being fed. */
    finish() {
        return this.#check;
    }

    /** How many UTF-16 units (of strings) and bytes have been fed. */
    get length() {
        return this.#length;
    }

    /** The index of the first unsupported character among all that has been fed, or length. */
    get firstUnsupported() {
        return this.#check === '?' ? this.#firstUnsupported : this.#length;
    }

    // Feeds a piece to the library a chunk at a time, so that the memory it needs is the same
    // however long the piece, and stops at the chunk with the first unsupported byte. The
    // characters before that byte are ASCII, one byte each, so its index in bytes is its index in a
    // string too; a surrogate pair cut between two pieces or two chunks is unsupported either way.
    #read(piece) {
        codesView.set(this.#state);
        for (let at = 0; at < piece.length; at += chunkBytes) {
            const written = writePiece(
                piece,
                at,
                Math.min(piece.length, at + chunkBytes),
                chunkView,
            );
            library.check_digit_feed(codesOffset, codesOffset + stateRoom, written);
            if (library.check_digit_finish(codesOffset) === question) {
                this.#firstUnsupported =
                    this.#length +
                    at +
                    library.check_digit_first_unsupported(codesOffset + stateRoom, written);
                break;
            }
        }
        this.#takeState();
    }

    #takeState() {
        this.#state.set(codesView.subarray(0, stateRoom));
        this.#check = String.fromCharCode(library.check_digit_finish(codesOffset));
    }
}

// Writes text[start, end), a string of at most a chunk or bytes, into `view`, which has room for
// it; returns the count of its bytes.
function writePiece(text, start, end, view) {
    if (typeof text === 'string') {
        return writeUtf8(text, start, end, view).written;
    }
    view.set(text.subarray(start, end));
    return end - start;
}
