// Every text of the page, in English and German. A text that takes values is a function of them.
// index.html holds the English texts too, for a browser that runs no script; elements with a
// data-text attribute get the text of that key here, and data-text-label their aria-label.

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

export const TEXTS = {
    en: {
        title: 'Check character of a code',
        switchLanguage: 'Deutsch',
        intro: 'A code is made of digits, Latin letters of either case, * and -. Its check ' +
            'character is a digit from 0 to 9, or ? when the code holds a character that no code ' +
            'may hold. The command-line tool prints it as “Prüfziffer”. Everything is computed on ' +
            'this page: nothing you type leaves it.',
        noScript: 'This page computes with JavaScript, which is turned off.',
        unavailable: 'This browser cannot compute here: the page needs WebAssembly, which is ' +
            'turned off or missing.',
        oneHeading: 'One code',
        code: 'Code',
        checkLabel: 'Check character',
        appendedLabel: 'With it appended',
        copy: 'Copy',
        manyHeading: 'Many codes',
        modeLegend: 'For each line show',
        compute: 'its check character',
        append: 'the line with its check character appended',
        verify: 'whether its last character is the check character of the rest',
        codes: 'Codes, one a line',
        codesHint: 'Type or paste them, or open or drop a text, CSV or TSV file. The result of ' +
            'each line stands beside it.',
        open: 'Open a file…',
        noFile: 'No file opened',
        column: 'Column with the codes',
        headerRow: 'The first row names the columns',
        tableHint: 'The codes of the chosen column, one a row, as the file holds them.',
        closeTable: 'Close the file and type codes',
        copyResults: 'Copy results',
        download: 'Download',
        copied: 'Copied',
        notCopied: 'Could not copy: select the text and copy it',
        working: (percent) => `Working… ${percent} %`,
        columnName: (n) => `Column ${n}`,
        // What a line's result says, and why a code fails.
        ok: 'ok',
        wrong: (why) => `wrong: ${why}`,
        emptyLine: 'empty line',
        endsIn: (last, check) => `ends in ${last}, not ${check}`,
        notAllowed: (character, position) => `${character} at position ${position} is not allowed`,
        quoted: (character) => `“${character}”`,
        space: 'space',
        tab: 'tab',
        noBreakSpace: 'no-break space',
        lineResult: (line, result) => `Line ${line}: ${result}`,
        rowResult: (row, result) => `Row ${row}: ${result}`,
        endsInCheck: (code, check) => `${code} ends in its check character ${check}`,
        endsInOther: (code, last, rest, check) =>
            `${code} ends in ${last}; the check character of ${rest || 'the empty code'} is ${check}`,
        // The summary of a list.
        lines: (n, table) => plural(n, table ? 'row' : 'line', table ? 'rows' : 'lines'),
        unsupported: (lines, n) => `${lines}, ${n} with a character that no code may hold`,
        allRight: (n, table) => (n === 1 ? `The ${table ? 'row' : 'line'} is right`
            : `All ${n} ${table ? 'rows' : 'lines'} are right`),
        someWrong: (wrong, n, table) => `${wrong} of ${plural(n, table ? 'row is' : 'line is',
            table ? 'rows are' : 'lines are')} wrong`,
        // The column that a downloaded table gains.
        addedColumn: { compute: 'check character', append: 'with check character', verify: 'verified' },
    },
    de: {
        title: 'Prüfziffer eines Codes',
        switchLanguage: 'English',
        intro: 'Ein Code besteht aus Ziffern, lateinischen Groß- und Kleinbuchstaben, * und -. ' +
            'Seine Prüfziffer ist eine Ziffer von 0 bis 9, oder ?, wenn der Code ein Zeichen ' +
            'enthält, das kein Code enthalten darf. Alles wird auf dieser Seite berechnet: nichts, ' +
            'was Sie eingeben, verlässt sie.',
        noScript: 'Diese Seite rechnet mit JavaScript, das ausgeschaltet ist.',
        unavailable: 'Dieser Browser kann hier nicht rechnen: Die Seite braucht WebAssembly, das ' +
            'ausgeschaltet ist oder fehlt.',
        oneHeading: 'Ein Code',
        code: 'Code',
        checkLabel: 'Prüfziffer',
        appendedLabel: 'Mit Prüfziffer',
        copy: 'Kopieren',
        manyHeading: 'Viele Codes',
        modeLegend: 'Für jede Zeile zeigen',
        compute: 'ihre Prüfziffer',
        append: 'die Zeile mit angehängter Prüfziffer',
        verify: 'ob ihr letztes Zeichen die Prüfziffer des Rests ist',
        codes: 'Codes, einer je Zeile',
        codesHint: 'Tippen oder einfügen, oder eine Text-, CSV- oder TSV-Datei öffnen oder ' +
            'hineinziehen. Das Ergebnis jeder Zeile steht neben ihr.',
        open: 'Datei öffnen…',
        noFile: 'Keine Datei geöffnet',
        column: 'Spalte mit den Codes',
        headerRow: 'Die erste Zeile benennt die Spalten',
        tableHint: 'Die Codes der gewählten Spalte, einer je Zeile, wie die Datei sie enthält.',
        closeTable: 'Datei schließen und Codes tippen',
        copyResults: 'Ergebnisse kopieren',
        download: 'Herunterladen',
        copied: 'Kopiert',
        notCopied: 'Kopieren ging nicht: Text markieren und kopieren',
        working: (percent) => `In Arbeit… ${percent} %`,
        columnName: (n) => `Spalte ${n}`,
        ok: 'ok',
        wrong: (why) => `falsch: ${why}`,
        emptyLine: 'leere Zeile',
        endsIn: (last, check) => `endet auf ${last}, nicht auf ${check}`,
        notAllowed: (character, position) => `${character} an Stelle ${position} ist nicht erlaubt`,
        quoted: (character) => `„${character}“`,
        space: 'Leerzeichen',
        tab: 'Tabulator',
        noBreakSpace: 'geschütztes Leerzeichen',
        lineResult: (line, result) => `Zeile ${line}: ${result}`,
        rowResult: (row, result) => `Zeile ${row}: ${result}`,
        endsInCheck: (code, check) => `${code} endet auf seine Prüfziffer ${check}`,
        endsInOther: (code, last, rest, check) =>
            `${code} endet auf ${last}; die Prüfziffer ${rest ? `von ${rest}` : 'des leeren Codes'} ist ${check}`,
        lines: (n) => plural(n, 'Zeile', 'Zeilen'),
        unsupported: (lines, n) => `${lines}, ${n} mit einem Zeichen, das kein Code enthalten darf`,
        allRight: (n) => (n === 1 ? 'Die Zeile ist richtig' : `Alle ${n} Zeilen sind richtig`),
        someWrong: (wrong, n) => `${wrong} von ${n} Zeilen ${wrong === 1 ? 'ist' : 'sind'} falsch`,
        addedColumn: { compute: 'Prüfziffer', append: 'mit Prüfziffer', verify: 'geprüft' },
    },
};

// The texts of the language shown, which useLanguage changes.
export let t = TEXTS.en;

export function useLanguage(language) {
    t = TEXTS[language];
}

// The language to show first: the first of the browser's languages that the page has.
export function preferredLanguage(languages) {
    for (const tag of languages) {
        const language = tag.toLowerCase().split('-')[0];
        if (language in TEXTS) return language;
    }
    return 'en';
}
