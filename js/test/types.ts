// Compiled by tsc against the installed package: the declarations give each function the types
// of its use, and refuse what the functions throw TypeError for.
import {
    append,
    CheckDigitState,
    compute,
    computeLines,
    computeMany,
    InvalidCodeError,
    isValid,
    LineChecker,
    LineVerifier,
    verifyLines,
    type LineFailure,
    checkTable,
    ColumnAdder,
    failureReport,
    readTable,
    TableReader,
    tableWithColumn,
    validate,
    type CheckCharacter,
    type Code,
    type LineMode,
} from 'pruefziffer';

const check: CheckCharacter = compute('DE-12*ab');
const fromBytes: CheckCharacter = compute(new TextEncoder().encode('DE-12*ab'));
const appended: string = append('DE-12*ab');
const appendedBytes: Uint8Array = append(Uint8Array.of(0x31, 0x32));
const either: Code = append(Math.random() < 0.5 ? '12' : Uint8Array.of(0x31));
const valid: boolean = isValid('DE-12*ab9');
const checks: CheckCharacter[] = computeMany(new Set<Code>(['12', Uint8Array.of(0x35)]));
const lineChecks: string = computeLines('12\n5\n') + computeLines(Uint8Array.of(0x31, 0x0a));
const appendedLines: string = computeLines('12\n', 'append');
const reports: Uint8Array = computeLines(Uint8Array.of(0x31, 0x0a), 'verify', {
    name: 'codes.txt',
});
const lineMode: LineMode = Math.random() < 0.5 ? 'append' : 'verify';
const eitherLines: string | Uint8Array = computeLines('12\n', lineMode);
const checker = new LineChecker('verify', { name: 'codes.txt' });
const pushed: Uint8Array = checker.push('12\n') && checker.push(Uint8Array.of(0x35));
const ended: Uint8Array = checker.end();
const verified: { lines: number; verdicts: string; failures: LineFailure[] } =
    verifyLines('12\n5\n');
const failure = verified.failures[0];
const expectedCheck: string | undefined =
    failure?.reason === 'expected' ? failure.expected : undefined;
const verifier = new LineVerifier();
const verifiedLater: LineFailure[] = verifier.push(Uint8Array.of(0x31, 0x0a)).failures;
const verifiedCount: number = verifier.end().lines;
const tableOut: Uint8Array = checkTable(Uint8Array.of(0x31), 'append', {
    column: 1,
    header: false,
});
const tableText: string = checkTable('a;b\n', 'verify', {
    column: 'b',
    delimiter: ';',
    name: 't.csv',
});
const downloaded: Uint8Array = tableWithColumn(Uint8Array.of(0x31), 'verify', {
    column: 1,
    header: false,
});
const downloadedText: string = tableWithColumn('a\n1\n', 'compute', { column: 'a' });
const adder = new ColumnAdder<string>('verify', { column: 'a', delimiter: ';' });
const adderRows: string = adder.push('a;b\n') + adder.end();
const adderBytes: Uint8Array = new ColumnAdder('append', { column: 1, header: false }).push(
    Uint8Array.of(0x31),
);
const table = readTable('a,b\n1,2\n', { header: true });
const codeCells: string[] = table.cells;
const names: string[] | null = table.columns;
const byteCells: Uint8Array[] = readTable(Uint8Array.of(0x31)).cells;
const streamed = new TableReader<string>({ delimiter: ';' });
const pushedCells: string[] = streamed.push('a;b\n1;2\n');
const streamedTable: string | null = streamed.end().columns?.[0] ?? null;
const report: string | null = failureReport('125', { name: 'codes.txt', number: 2 });
const state: CheckDigitState = new CheckDigitState().feed('DE-12').feed(Uint8Array.of(0x2a));
const fedCheck: CheckCharacter = state.finish();
const fed: number = state.length + state.firstUnsupported;
const validated: 'DE-12*ab9' = validate('DE-12*ab9');
const validatedBytes: Uint8Array = validate(Uint8Array.of(0x31, 0x32, 0x34));
let why = '';
try {
    validate('125');
} catch (error) {
    if (error instanceof InvalidCodeError) {
        const reason: 'unsupported' | 'expected' | 'empty' = error.reason;
        const at: number | undefined = error.position;
        const digit: Exclude<CheckCharacter, '?'> | undefined = error.expected;
        why = `${reason} ${at ?? digit ?? ''}: ${error.message}`;
    }
}

// @ts-expect-error a number is not a code
compute(12);
// @ts-expect-error lines are a text, not a list
computeLines(['12', '5']);
// @ts-expect-error the modes are checkdigit-batch's three
new LineChecker('check');
// @ts-expect-error a string's lines are answered as a string
const linesAsBytes: Uint8Array = computeLines('12\n', 'append');
// @ts-expect-error checkTable needs the column
checkTable('a\n', 'compute', {});
// @ts-expect-error an adder of string chunks takes no bytes
adder.push(Uint8Array.of(0x31));
// @ts-expect-error a piece is a code too
state.feed(12);
// @ts-expect-error what has been fed is counted by feeding
state.length = 0;
// @ts-expect-error the check character is not any string
const wide: 'x' = compute('12');
// @ts-expect-error validate gives back the code's own type
const validatedWide: Uint8Array = validate('124');
// @ts-expect-error verifyLines reads lines of text or bytes
verifyLines(['12']);
// @ts-expect-error only validate makes an InvalidCodeError
new InvalidCodeError('expected 4');

export {
    check,
    fromBytes,
    appended,
    appendedBytes,
    either,
    valid,
    checks,
    lineChecks,
    appendedLines,
    reports,
    eitherLines,
    pushed,
    ended,
    verified,
    expectedCheck,
    verifiedLater,
    verifiedCount,
    linesAsBytes,
    tableOut,
    report,
    tableText,
    downloaded,
    downloadedText,
    adderRows,
    adderBytes,
    codeCells,
    names,
    byteCells,
    fedCheck,
    fed,
    wide,
    validated,
    validatedBytes,
    why,
    validatedWide,
};
