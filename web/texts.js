// Every text of the page, in English and German. A text that takes values is a function of them.
// index.html holds the English texts too, for a browser that runs no script; elements with a
// data-text attribute get the text of that key here, and data-text-label their aria-label.

const plural = (n, one, many) => `${n} ${n === 1 ? one : many}`;

export const TEXTS = {
    en: {
        title: 'Check character of a code',
        switchLanguage: 'Deutsch',
        intro:
            'A code is made of digits, Latin letters of either case, * and -. Its check ' +
            'character is a digit from 0 to 9, or ? when the code holds a character that no code ' +
            'may hold. The command-line tool prints it as “Prüfziffer”. Everything is computed on ' +
            'this page: nothing you type leaves it.',
        noScript: 'This page computes with JavaScript, which is turned off.',
        unavailable:
            'This browser cannot compute here: the page needs WebAssembly, which is ' +
            'turned off or missing.',
        oneHeading: 'One code',
        code: 'Code',
        checkLabel: 'Check character',
        appendedLabel: 'With it appended',
        copy: 'Copy',
        formulaHeading: 'In a spreadsheet',
        formulaIntro:
            'In Calc or Excel this formula gives the check character of a code, with ' +
            'nothing to install: paste it beside the code and fill it down. It gives ? for a ' +
            'character that no code may hold, and nothing for an empty cell.',
        formulaCell: 'Cell of the code',
        noCell: 'Name a cell such as A2 or $C$5.',
        formulaEnglish: 'In English (Excel, LibreOffice Calc)',
        formulaGerman: 'In German Excel',
        workbooks: 'Or a workbook with the formula down column B:',
        leadingZeros:
            'A code typed into a cell formatted as a number loses its leading zeros: ' +
            '0123 becomes 123, whose check character is another. Format the column as text before ' +
            'typing or pasting the codes, as the workbooks do, or start each code with an ' +
            "apostrophe: '0123.",
        manyHeading: 'Many codes',
        modeLegend: 'For each line show',
        compute: 'its check character',
        append: 'the line with its check character appended',
        verify: 'whether its last character is the check character of the rest',
        codes: 'Codes, one a line',
        codesHint:
            'Type or paste them, or open or drop a text, CSV or TSV file. The result of ' +
            'each line stands beside it.',
        open: 'Open a file…',
        noFile: 'No file opened',
        column: 'Column with the codes',
        separator: 'Separator',
        encoding: 'Encoding',
        separators: { ',': 'comma', ';': 'semicolon', '\t': 'tab' },
        headerRow: 'The first row names the columns',
        tableHint: 'The codes of the chosen column, one a row, as the file holds them.',
        // The editor's label and hint with a file open that is not all UTF-8.
        fileLines: (file) => `Codes from ${file}, one a line`,
        bytesHint:
            'The lines as the file holds them, not for editing. The result of each line stands beside it.',
        // The editor's label with a table open, and why the page took the column it shows.
        tableCodes: (column, file) =>
            typeof column === 'number'
                ? `Codes from column ${column} of ${file}`
                : `Codes from the column ${column} of ${file}`,
        byName: (column) => `Codes from the column “${column}”: its name says so.`,
        byContent: (n, count, of) =>
            `Codes from column ${n}: ${count} of its ${plural(of, 'cell', 'cells')} ` +
            `look like codes.`,
        unclosedQuote: (row, cell) =>
            `Row ${row}: a quote in cell ${cell} is not closed where the cell ends; ` +
            'the cell is read as it stands.',
        moreErrors: (n) => `… and ${n} more such rows.`,
        notInEncoding: (encoding) => `This file is not ${encoding}: choose another encoding.`,
        byteOrderMark:
            'The file starts with a byte order mark, which is not part of its first line.',
        notUtf8:
            'Not all of this file is UTF-8: each byte that is not is shown as \\x and its value, ' +
            'marked, and answered as checkdigit-batch answers it.',
        longLines: (mib) =>
            `A line of this file is longer than ${mib} MiB, too long to show whole: it is shown by ` +
            'its start and its end with … between them, and answered and downloaded whole.',
        shownAsRead: 'The list is shown as read, not for editing.',
        notShown: (bytes) =>
            `the middle of a line of ${bytes.toLocaleString('en')} bytes, not shown`,
        notUtf8Byte: (hex) => `byte 0x${hex}`,
        notUtf8Title: (hex) => `byte 0x${hex}, which is not UTF-8`,
        closeFile: 'Close the file and type codes',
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
        endsInShort: (last, check) => `ends in ${last}, not ${check}`,
        notAllowed: (character, position) => `${character} at position ${position} is not allowed`,
        // The same, short enough to stand beside a line.
        notAllowedShort: (character, position) => `${character} at ${position}`,
        quoted: (character) => `“${character}”`,
        space: 'space',
        tab: 'tab',
        noBreakSpace: 'no-break space',
        lineResult: (line, result) => `Line ${line}: ${result}`,
        rowResult: (row, result) => `Row ${row}: ${result}`,
        // The spaces around a code in the one-code box, which are left out: how many at its start
        // and at its end.
        spacesLeftOut: (before, after) => {
            if (before > 0 && after > 0)
                return 'The spaces at the start and at the end are not part of the code.';
            const where = before > 0 ? 'start' : 'end';
            const n = before + after;
            return n === 1
                ? `The space at the ${where} is not part of the code.`
                : `The ${n} spaces at the ${where} are not part of the code.`;
        },
        // Whether a code as typed already ends in its check character, said after its own.
        endsInCheck: (code, check, rest) =>
            `Already complete: ${code} ends in ${check}, the check character ` +
            `of ${rest || 'the empty code'}.`,
        endsInOther: (code, last, rest, check) =>
            `If ${last} is meant as a check character: that of ` +
            `${rest || 'the empty code'} would be ${check}.`,
        // The summary of a list.
        lines: (n, table) => plural(n, table ? 'row' : 'line', table ? 'rows' : 'lines'),
        unsupported: (lines, n) => `${lines}, ${n} with a character that no code may hold`,
        allRight: (n, table) =>
            n === 1
                ? `The ${table ? 'row' : 'line'} is right`
                : `All ${n} ${table ? 'rows' : 'lines'} are right`,
        someWrong: (wrong, n, table) =>
            `${wrong} of ${plural(
                n,
                table ? 'row is' : 'line is',
                table ? 'rows are' : 'lines are',
            )} wrong`,
    },
    de: {
        title: 'Prüfziffer eines Codes',
        switchLanguage: 'English',
        intro:
            'Ein Code besteht aus Ziffern, lateinischen Groß- und Kleinbuchstaben, * und -. ' +
            'Seine Prüfziffer ist eine Ziffer von 0 bis 9, oder ?, wenn der Code ein Zeichen ' +
            'enthält, das kein Code enthalten darf. Alles wird auf dieser Seite berechnet: nichts, ' +
            'was Sie eingeben, verlässt sie.',
        noScript: 'Diese Seite rechnet mit JavaScript, das ausgeschaltet ist.',
        unavailable:
            'Dieser Browser kann hier nicht rechnen: Die Seite braucht WebAssembly, das ' +
            'ausgeschaltet ist oder fehlt.',
        oneHeading: 'Ein Code',
        code: 'Code',
        checkLabel: 'Prüfziffer',
        appendedLabel: 'Mit Prüfziffer',
        copy: 'Kopieren',
        formulaHeading: 'In einer Tabellenkalkulation',
        formulaIntro:
            'In Calc oder Excel gibt diese Formel die Prüfziffer eines Codes, ohne dass ' +
            'etwas installiert werden muss: neben den Code einfügen und nach unten ausfüllen. Sie ' +
            'gibt ? für ein Zeichen, das kein Code enthalten darf, und nichts für eine leere Zelle.',
        formulaCell: 'Zelle des Codes',
        noCell: 'Nennen Sie eine Zelle wie A2 oder $C$5.',
        formulaEnglish: 'Auf Englisch (Excel, LibreOffice Calc)',
        formulaGerman: 'Im deutschen Excel',
        workbooks: 'Oder eine Arbeitsmappe mit der Formel in Spalte B:',
        leadingZeros:
            'Ein Code, der in eine als Zahl formatierte Zelle getippt wird, verliert ' +
            'seine führenden Nullen: Aus 0123 wird 123, mit einer anderen Prüfziffer. Formatieren ' +
            'Sie die Spalte vor dem Tippen oder Einfügen als Text, wie die Arbeitsmappen es tun, ' +
            "oder beginnen Sie jeden Code mit einem Apostroph: '0123.",
        manyHeading: 'Viele Codes',
        modeLegend: 'Für jede Zeile zeigen',
        compute: 'ihre Prüfziffer',
        append: 'die Zeile mit angehängter Prüfziffer',
        verify: 'ob ihr letztes Zeichen die Prüfziffer des Rests ist',
        codes: 'Codes, einer je Zeile',
        codesHint:
            'Tippen oder einfügen, oder eine Text-, CSV- oder TSV-Datei öffnen oder ' +
            'hineinziehen. Das Ergebnis jeder Zeile steht neben ihr.',
        open: 'Datei öffnen…',
        noFile: 'Keine Datei geöffnet',
        column: 'Spalte mit den Codes',
        separator: 'Trennzeichen',
        encoding: 'Zeichenkodierung',
        separators: { ',': 'Komma', ';': 'Semikolon', '\t': 'Tabulator' },
        headerRow: 'Die erste Zeile benennt die Spalten',
        tableHint: 'Die Codes der gewählten Spalte, einer je Zeile, wie die Datei sie enthält.',
        fileLines: (file) => `Codes aus ${file}, einer je Zeile`,
        bytesHint:
            'Die Zeilen, wie die Datei sie enthält, nicht zum Bearbeiten. Das Ergebnis jeder Zeile ' +
            'steht neben ihr.',
        tableCodes: (column, file) =>
            typeof column === 'number'
                ? `Codes aus Spalte ${column} von ${file}`
                : `Codes aus der Spalte ${column} von ${file}`,
        byName: (column) => `Codes aus der Spalte „${column}“: Ihr Name sagt es.`,
        byContent: (n, count, of) =>
            `Codes aus Spalte ${n}: ${count} von ${plural(of, 'Zelle', 'Zellen')} ` +
            `sehen wie Codes aus.`,
        unclosedQuote: (row, cell) =>
            `Zeile ${row}: Ein Anführungszeichen in Zelle ${cell} wird nicht ` +
            'geschlossen, wo die Zelle endet; die Zelle wird gelesen, wie sie dasteht.',
        moreErrors: (n) => `… und ${n} weitere solche Zeilen.`,
        notInEncoding: (encoding) =>
            `Diese Datei ist nicht ${encoding}: Bitte eine andere Zeichenkodierung wählen.`,
        byteOrderMark:
            'Die Datei beginnt mit einer Byte-Reihenfolge-Markierung, die nicht zu ihrer ersten ' +
            'Zeile gehört.',
        notUtf8:
            'Nicht alles in dieser Datei ist UTF-8: Jedes Byte, das es nicht ist, steht als \\x und sein ' +
            'Wert da, markiert, und wird beantwortet, wie checkdigit-batch es beantwortet.',
        longLines: (mib) =>
            `Eine Zeile dieser Datei ist länger als ${mib} MiB, zu lang, um sie ganz zu zeigen: ` +
            'Sie steht mit ihrem Anfang und ihrem Ende da, … dazwischen, und wird ganz beantwortet und ' +
            'heruntergeladen.',
        shownAsRead: 'Die Liste wird gezeigt, wie sie gelesen wurde, nicht zum Bearbeiten.',
        notShown: (bytes) =>
            `die Mitte einer Zeile von ${bytes.toLocaleString('de')} Bytes, nicht gezeigt`,
        notUtf8Byte: (hex) => `Byte 0x${hex}`,
        notUtf8Title: (hex) => `Byte 0x${hex}, das kein UTF-8 ist`,
        closeFile: 'Datei schließen und Codes tippen',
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
        endsInShort: (last, check) => `endet auf ${last} statt ${check}`,
        notAllowed: (character, position) => `${character} an Stelle ${position} ist nicht erlaubt`,
        notAllowedShort: (character, position) => `${character} an Stelle ${position}`,
        quoted: (character) => `„${character}“`,
        space: 'Leerzeichen',
        tab: 'Tabulator',
        noBreakSpace: 'geschütztes Leerzeichen',
        lineResult: (line, result) => `Zeile ${line}: ${result}`,
        rowResult: (row, result) => `Zeile ${row}: ${result}`,
        spacesLeftOut: (before, after) => {
            if (before > 0 && after > 0)
                return 'Die Leerzeichen am Anfang und am Ende gehören nicht zum Code.';
            const where = before > 0 ? 'am Anfang' : 'am Ende';
            const n = before + after;
            return n === 1
                ? `Das Leerzeichen ${where} gehört nicht zum Code.`
                : `Die ${n} Leerzeichen ${where} gehören nicht zum Code.`;
        },
        endsInCheck: (code, check, rest) =>
            `Schon vollständig: ${code} endet auf ${check}, die Prüfziffer ` +
            `${rest ? `von ${rest}` : 'des leeren Codes'}.`,
        endsInOther: (code, last, rest, check) =>
            `Falls ${last} als Prüfziffer gemeint ist: Die ` +
            `${rest ? `von ${rest}` : 'des leeren Codes'} wäre ${check}.`,
        lines: (n) => plural(n, 'Zeile', 'Zeilen'),
        unsupported: (lines, n) => `${lines}, ${n} mit einem Zeichen, das kein Code enthalten darf`,
        allRight: (n) => (n === 1 ? 'Die Zeile ist richtig' : `Alle ${n} Zeilen sind richtig`),
        someWrong: (wrong, n) => `${wrong} von ${n} Zeilen ${wrong === 1 ? 'ist' : 'sind'} falsch`,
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
