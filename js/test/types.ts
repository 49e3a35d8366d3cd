// Compiled by tsc against the installed package: the declarations give each function the types
// of its use, and refuse what the functions throw TypeError for.
import {
  append, CheckDigitState, compute, computeLines, computeMany, isValid, type CheckCharacter,
  type Code,
} from 'pruefziffer';

const check: CheckCharacter = compute('DE-12*ab');
const fromBytes: CheckCharacter = compute(new TextEncoder().encode('DE-12*ab'));
const appended: string = append('DE-12*ab');
const appendedBytes: Uint8Array = append(Uint8Array.of(0x31, 0x32));
const either: Code = append(Math.random() < 0.5 ? '12' : Uint8Array.of(0x31));
const valid: boolean = isValid('DE-12*ab9');
const checks: CheckCharacter[] = computeMany(new Set<Code>(['12', Uint8Array.of(0x35)]));
const lineChecks: string = computeLines('12\n5\n') + computeLines(Uint8Array.of(0x31, 0x0a));
const state: CheckDigitState = new CheckDigitState().feed('DE-12').feed(Uint8Array.of(0x2a));
const fedCheck: CheckCharacter = state.finish();
const fed: number = state.length + state.firstUnsupported;

// @ts-expect-error a number is not a code
compute(12);
// @ts-expect-error lines are a text, not a list
computeLines(['12', '5']);
// @ts-expect-error a piece is a code too
state.feed(12);
// @ts-expect-error what has been fed is counted by feeding
state.length = 0;
// @ts-expect-error the check character is not any string
const wide: 'x' = compute('12');

export {
  check, fromBytes, appended, appendedBytes, either, valid, checks, lineChecks, fedCheck, fed, wide,
};
