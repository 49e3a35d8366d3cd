// Compiled by tsc against the installed package as CommonJS code: require() finds the package's
// CommonJS entry and its declarations.
import pruefziffer = require('pruefziffer');

const check: pruefziffer.CheckCharacter = pruefziffer.compute('DE-12*ab');
const checks: pruefziffer.CheckCharacter[] = pruefziffer.computeMany(['12', Uint8Array.of(0x35)]);
const at: number = pruefziffer.firstUnsupported('AB\u00e9');
const lines: string = pruefziffer.computeLines('12\n');
const appended: Uint8Array = new pruefziffer.LineChecker('append').push('12\n');
const fed: pruefziffer.CheckCharacter = new pruefziffer.CheckDigitState().feed('12').finish();
const validated: string = pruefziffer.validate('124');
const refused = (error: unknown): boolean =>
    error instanceof pruefziffer.InvalidCodeError && error.reason === 'expected';

// @ts-expect-error a number is not a code
pruefziffer.isValid(12);

export { check, checks, at, lines, appended, fed, validated, refused };
