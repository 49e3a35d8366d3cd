// The spreadsheet formula that gives the check character of a code in a cell the user names, to
// paste into Calc or Excel: with the English function names and ',' between arguments, and with
// German Excel's names and ';'. It is the formula that the build's spreadsheet_formula prints, and
// the tests compare the two; its lookup strings come from the package's own computation.
import { compute } from 'pruefziffer';

// Every ASCII character that a code may hold, in byte order, and for the n-th of them what it adds
// to the sum: at 2n-1 at weight 2, at 2n at weight 1. A code of the one character has it at weight
// 2, and a code of the character twice has it at both weights.
function lookupStrings() {
    let characters = '';
    let contributions = '';
    for (let byte = 1; byte < 128; byte++) {
        const character = String.fromCharCode(byte);
        const atWeight2 = compute(character);
        if (atWeight2 === '?') continue;
        const atWeight1 = (Number(compute(character + character)) - Number(atWeight2) + 10) % 10;
        characters += character;
        contributions += atWeight2 + atWeight1;
    }
    return { characters, contributions };
}

const ENGLISH = {
    separator: ',',
    IF: 'IF',
    IFERROR: 'IFERROR',
    MOD: 'MOD',
    SUMPRODUCT: 'SUMPRODUCT',
    MID: 'MID',
    FIND: 'FIND',
    ROW: 'ROW',
    LEN: 'LEN',
};
const GERMAN = {
    separator: ';',
    IF: 'WENN',
    IFERROR: 'WENNFEHLER',
    MOD: 'REST',
    SUMPRODUCT: 'SUMMENPRODUKT',
    MID: 'TEIL',
    FIND: 'FINDEN',
    ROW: 'ZEILE',
    LEN: 'LÄNGE',
};

// A cell such as A2, $A2 or ab$10, in either case: up to three letters and a row of up to 7 digits.
const CELL = /^(\$?)([A-Z]{1,3})(\$?)([1-9][0-9]{0,6})$/;

function formula(f, cell, column, { characters, contributions }) {
    const s = f.separator;
    // The positions 1 to LEN of the code, as the rows from row 1 down in the code's own column.
    const positions = `${f.ROW}($${column}$1:INDEX($${column}:$${column}${s}${f.LEN}(${cell})))`;
    // An empty cell shows nothing, as in the rows still to be filled.
    return (
        `=${f.IF}(${cell}=""${s}""${s}${f.IFERROR}(${f.MOD}(${f.SUMPRODUCT}(--${f.MID}("${contributions}"${s}` +
        `2*${f.FIND}(${f.MID}(${cell}${s}${positions}${s}1)${s}"${characters}")-${f.MOD}(${positions}${s}2)${s}1))` +
        `${s}10)&""${s}"?"))`
    );
}

// The formula for the code in cell, as { english, german }, or null if cell names no cell.
export function cellFormulas(cell) {
    const name = cell.trim().toUpperCase();
    const match = CELL.exec(name);
    if (match === null) return null;
    const strings = lookupStrings();
    return {
        english: formula(ENGLISH, name, match[2], strings),
        german: formula(GERMAN, name, match[2], strings),
    };
}
