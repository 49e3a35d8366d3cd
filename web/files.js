// Files, opened or dropped, read from their bytes. A plain list goes into the editor as its lines,
// as checkdigit-batch reads them; one that is not all UTF-8 is shown with its other bytes as
// escapes, and one with a line too long to show whole with that line by its start and its end,
// both not for editing. A CSV or TSV file (or UTF-16 text with tabs, see isTableFile) is read in
// its encoding and separator, and shows its column of codes, one cell a line and read-only, with
// the choice of separator, encoding, column and header row, and why that column.
import { SHOWN_WHOLE, startsWithBom } from './batch.js';
import { editor, startReading } from './list.js';
import { loadUtf8, readLines, showLines } from './new-list.js';
import { SNIFFED_BYTES } from './encoding.js';
import { listOf, setList, typedList } from './list-state.js';
import { isTableFile, readSheet } from './sheet.js';
import { t } from './texts.js';

const byId = (id) => document.getElementById(id);
const fileName = byId('file-name');
const separatorChoice = byId('separator');
const encodingChoice = byId('encoding');
const columnChoice = byId('column');
const headerBox = byId('header');
const listNote = byId('list-note');

// What the list is now (see listField).
const shownList = () => listOf(editor.view.state);

// A plain file is read a piece at a time (see loadUtf8), never whole unless it is not UTF-8; a
// table's bytes are kept whole with its sheet, so that it can be read again another way, and read
// as a table a piece at a time (see readSheet).
export async function loadFile(file) {
    const start = new Uint8Array(await file.slice(0, SNIFFED_BYTES).arrayBuffer());
    const table = isTableFile(file, start);
    fileName.textContent = file.name;
    if (table) {
        const bytes = new Uint8Array(await file.arrayBuffer());
        const sheet = await readSheet(bytes, file.name, {}, startReading());
        if (sheet) showSheet(file.name, sheet, bytes);
    } else {
        showPlain(file, startsWithBom(start));
    }
}

// A plain list, from a file whose bytes may start with a byte order mark (bom). Valid UTF-8 goes
// into the editor to be edited, a CR right before LF ending the line with it; other bytes, and a
// file with a line too long to show whole, are kept as they are and shown line by line.
async function showPlain(file, bom) {
    hideTable();
    // As checkdigit-batch does, one byte order mark at the start is taken off, and no more.
    const list = { ...typedList, fileName: file.name ?? '', bom };
    showPlainTexts(list);
    if ((await loadUtf8(file, list)) !== false) return;
    const read = await readLines(file, bom);
    if (read === null) return;
    const { bytes, lines, shown } = read;
    const escapes = new Map();
    for (const [n, marks] of shown.marks)
        escapes.set(
            n,
            marks.map(([from, to]) => [from, to, shown.texts[n - 1].slice(from + 2, to)]),
        );
    const inBytes = { ...list, bytes: { file, bytes, lines, cuts: shown.cuts, escapes } };
    showPlainTexts(inBytes);
    showLines(shown.texts, inBytes);
}

function hideTable() {
    byId('table-controls').hidden = true;
}

// The editor's label and the notes of a plain list: one read from a file that is not all UTF-8
// cannot be edited, and says so.
function showPlainTexts({ fileName, bom, bytes }) {
    byId('codes-label').textContent = bytes ? t.fileLines(fileName) : t.codes;
    byId('codes-hint').textContent = bytes ? t.bytesHint : t.codesHint;
    listNote.textContent = bytes ? bytesNote(bytes) : bom && fileName ? t.byteOrderMark : '';
    byId('close-file-line').hidden = !bytes;
}

// Why a plain list is shown as bytes: not all UTF-8, a line too long to show whole, or both.
function bytesNote({ escapes, cuts }) {
    const notUtf8 = escapes.size > 0;
    const long = cuts.size > 0 && t.longLines(SHOWN_WHOLE / (1 << 20));
    return [notUtf8 && t.notUtf8, long, t.shownAsRead].filter(Boolean).join(' ');
}

function columnName(sheet, index) {
    return sheet.names?.[index] || t.columnName(index + 1);
}

// Why the page took the column it shows, as readTable says it, or nothing once another is chosen.
function columnReason(sheet) {
    if (sheet.column !== sheet.chosen.column) return '';
    if (sheet.chosen.by === 'name') return t.byName(sheet.chosen.name);
    return t.byContent(sheet.chosen.column + 1, sheet.chosen.count, sheet.chosen.of);
}

// The errors of the table's rows, the first few of them.
function tableErrors(sheet) {
    if (sheet.bytes === null) return t.notInEncoding(encodingChoice.selectedOptions[0].text);
    const { errors } = sheet;
    const shown = errors.slice(0, 3).map(({ row, cell }) => t.unclosedQuote(row, cell));
    if (errors.length > shown.length) shown.push(t.moreErrors(errors.length - shown.length));
    return shown.join(' ');
}

// A table read (again) from the bytes of the file fileName, its column of codes shown.
function showSheet(fileName, sheet, bytes) {
    const { column, names } = sheet;
    listNote.textContent = '';
    byId('table-controls').hidden = false;
    byId('close-file-line').hidden = false;
    separatorChoice.value = sheet.separator ?? separatorChoice.value;
    encodingChoice.value = sheet.encoding;
    showColumn({
        ...typedList,
        fileName,
        sheet: {
            ...sheet,
            fileBytes: bytes,
            chosen: { ...sheet.chosen, column, name: names?.[column] },
        },
    });
}

// The chosen column's cells of a table's list, one a line and read-only. A line break within a
// cell shows as ␤, so that every cell stays one line and keeps its length.
function showColumn(list) {
    const { sheet } = list;
    const width = sheet.bytes === null ? 0 : sheet.width;
    headerBox.checked = sheet.header ?? false;
    columnChoice.replaceChildren(
        ...Array.from(
            { length: width },
            (_, i) => new Option(columnName(sheet, i), String(i), false, i === sheet.column),
        ),
    );
    showTableTexts(list);
    const codes = sheet.bytes === null ? [] : sheet.codes;
    showLines(
        codes.map((code) =>
            code.includes('\n') || code.includes('\r') ? code.replace(/[\r\n]/g, '␤') : code,
        ),
        list,
    );
}

function showTableTexts({ fileName, sheet }) {
    for (const option of separatorChoice.options) option.text = t.separators[option.value];
    byId('column-reason').textContent = sheet.bytes === null ? '' : columnReason(sheet);
    byId('table-errors').textContent = tableErrors(sheet);
    byId('codes-label').textContent =
        sheet.bytes === null
            ? t.codes
            : t.tableCodes(
                  sheet.header ? t.quoted(columnName(sheet, sheet.column)) : sheet.column + 1,
                  fileName,
              );
    byId('codes-hint').textContent = t.tableHint;
}

// Dropping a file on the editor opens it; dropped text goes in as the editor puts it.
editor.handle({
    dragover(event, view) {
        if (!event.dataTransfer.types.includes('Files')) return false;
        event.preventDefault();
        view.dom.classList.add('dropping');
        return true;
    },
    dragleave(event, view) {
        view.dom.classList.remove('dropping');
        return false;
    },
    drop(event, view) {
        view.dom.classList.remove('dropping');
        const [file] = event.dataTransfer.files;
        if (!file) return false;
        event.preventDefault();
        loadFile(file);
        return true;
    },
});

// A paste over the whole list makes a list of its own, which the file's name and byte order mark no
// longer belong to.
editor.observe({
    paste(event, view) {
        const { state } = view;
        const { main } = state.selection;
        if (!state.readOnly && main.from === 0 && main.to === state.doc.length) {
            view.dispatch({ effects: setList.of(typedList) });
            forgetFile();
        }
    },
});

function forgetFile() {
    fileName.textContent = t.noFile;
    showPlainTexts(typedList);
}

// The file's texts again, in the language now shown.
export function showTexts() {
    const list = shownList();
    if (!list.fileName) fileName.textContent = t.noFile;
    if (list.sheet) {
        for (const option of columnChoice.options)
            option.text = columnName(list.sheet, Number(option.value));
        showTableTexts(list);
    } else {
        showPlainTexts(list);
    }
}

byId('file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    if (file) loadFile(file);
    event.target.value = ''; // so that choosing the same file again reads it again
});
// The shown table's file read again in the encoding and separator chosen, and as `options` say;
// null if newer work stopped it.
function readAgain({ fileName, sheet }, options) {
    return readSheet(
        sheet.fileBytes,
        fileName,
        { encoding: encodingChoice.value, separator: separatorChoice.value, ...options },
        startReading(),
    );
}
// Another separator or encoding reads the file again, and judges its header and column afresh;
// another column or header row keeps the other, and why the page chose its column.
for (const choice of [separatorChoice, encodingChoice]) {
    choice.addEventListener('change', async () => {
        const list = shownList();
        const sheet = await readAgain(list);
        if (sheet) showSheet(list.fileName, sheet, list.sheet.fileBytes);
    });
}
async function showChoice(options) {
    const list = shownList();
    const { column, header, chosen, fileBytes } = list.sheet;
    const read = await readAgain(list, { column, header, ...options });
    if (read) showColumn({ ...list, sheet: { ...read, fileBytes, chosen } });
}
columnChoice.addEventListener('change', () => showChoice({ column: Number(columnChoice.value) }));
headerBox.addEventListener('change', () => showChoice({ header: headerBox.checked }));
byId('close-file').addEventListener('click', () => {
    forgetFile();
    showPlain(new Blob(), false);
    editor.view.focus();
});
