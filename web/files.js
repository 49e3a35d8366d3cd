// Files, opened or dropped, read from their bytes. A plain list goes into the editor as its lines,
// as checkdigit-batch reads them; one that is not all UTF-8 is shown with its other bytes as
// escapes, and one with a line too long to show whole with that line by its start and its end,
// both not for editing. A CSV or TSV file is read in its encoding and separator, and shows
// its column of codes, one cell a line and read-only, with the choice of separator, encoding,
// column and header row, and why that column.
import { SHOWN_WHOLE, shownLine, startsWithBom } from './batch.js';
import { editor, list, loadUtf8, readLines, rowNumber, showLines } from './list.js';
import { isTableFile, readSheet } from './sheet.js';
import { t } from './texts.js';

const byId = (id) => document.getElementById(id);
const fileName = byId('file-name');
const separatorChoice = byId('separator');
const encodingChoice = byId('encoding');
const columnChoice = byId('column');
const headerBox = byId('header');
const listNote = byId('list-note');

// A file's bytes, kept while it is open, so that the table can be read again another way.
let fileBytes = null;

// A plain file is read a piece at a time (see loadUtf8), never whole unless it is not UTF-8.
export async function loadFile(file) {
    const table = isTableFile(file);
    const bytes = new Uint8Array(await (table ? file : file.slice(0, 3)).arrayBuffer());
    list.fileName = file.name;
    fileName.textContent = file.name;
    list.bytes = null;
    list.sheet = null;
    if (table) {
        fileBytes = bytes;
        list.bom = false;
        showSheet(readSheet(bytes, file.name));
    } else {
        fileBytes = null;
        showPlain(file, startsWithBom(bytes));
    }
}

// A plain list, from a file whose bytes may start with a byte order mark (bom). Valid UTF-8 goes
// into the editor to be edited, a CR right before LF ending the line with it; other bytes, and a
// file with a line too long to show whole, are kept as they are and shown line by line.
async function showPlain(file, bom) {
    hideTable();
    // As checkdigit-batch does, one byte order mark at the start is taken off, and no more.
    list.bom = bom;
    showPlainTexts();
    editor.configure(true, (n) => n);
    if ((await loadUtf8(file, bom)) !== false) return;
    const read = await readLines(file, bom);
    if (read === null) return;
    const { bytes, lines } = read;
    const shown = lines.map(shownLine);
    const cuts = new Map();
    shown.forEach(({ cut }, i) => cut === undefined || cuts.set(i + 1, cut));
    list.bytes = {
        file,
        bytes,
        lines,
        cuts,
        escapes: shown.map(({ text, marks }) =>
            marks.map(([from, to]) => [from, to, text.slice(from + 2, to)]),
        ),
    };
    showPlainTexts();
    editor.configure(false, (n) => n, list.bytes);
    showLines(shown.map(({ text }) => text));
}

function hideTable() {
    byId('table-controls').hidden = true;
}

// The editor's label and the notes of a plain list: one read from a file that is not all UTF-8
// cannot be edited, and says so.
function showPlainTexts() {
    byId('codes-label').textContent = list.bytes ? t.fileLines(list.fileName) : t.codes;
    byId('codes-hint').textContent = list.bytes ? t.bytesHint : t.codesHint;
    listNote.textContent = list.bytes ? bytesNote(list.bytes) : list.bom ? t.byteOrderMark : '';
    byId('close-file-line').hidden = !list.bytes;
}

// Why a plain list is shown as bytes: not all UTF-8, a line too long to show whole, or both.
function bytesNote({ escapes, cuts }) {
    const notUtf8 = escapes.some((marks) => marks.length > 0);
    const long = cuts.size > 0 && t.longLines(SHOWN_WHOLE / (1 << 20));
    return [notUtf8 && t.notUtf8, long, t.shownAsRead].filter(Boolean).join(' ');
}

function columnName(index) {
    return list.sheet.names?.[index] || t.columnName(index + 1);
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

// A table read (again), its column of codes shown.
function showSheet(sheet) {
    const { column, names } = sheet;
    list.sheet = { ...sheet, chosen: { ...sheet.chosen, column, name: names?.[column] } };
    listNote.textContent = '';
    byId('table-controls').hidden = false;
    byId('close-file-line').hidden = false;
    separatorChoice.value = sheet.separator ?? separatorChoice.value;
    encodingChoice.value = sheet.encoding;
    showColumn();
}

// The chosen column's cells, one a line and read-only. A line break within a cell shows as ␤, so
// that every cell stays one line and keeps its length.
function showColumn() {
    const { sheet } = list;
    const width = sheet.bytes === null ? 0 : sheet.width;
    headerBox.checked = sheet.header ?? false;
    columnChoice.replaceChildren(
        ...Array.from(
            { length: width },
            (_, i) => new Option(columnName(i), String(i), false, i === sheet.column),
        ),
    );
    showTableTexts();
    editor.configure(false, rowNumber);
    const codes = sheet.bytes === null ? [] : sheet.codes;
    showLines(codes.map((code) => code.replace(/[\r\n]/g, '␤')));
}

function showTableTexts() {
    const { sheet } = list;
    for (const option of separatorChoice.options) option.text = t.separators[option.value];
    byId('column-reason').textContent = sheet.bytes === null ? '' : columnReason(sheet);
    byId('table-errors').textContent = tableErrors(sheet);
    byId('codes-label').textContent =
        sheet.bytes === null
            ? t.codes
            : t.tableCodes(
                  sheet.header ? t.quoted(columnName(sheet.column)) : sheet.column + 1,
                  list.fileName,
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
        if (!state.readOnly && main.from === 0 && main.to === state.doc.length) forgetFile();
    },
});

function forgetFile() {
    list.fileName = '';
    list.bom = false;
    fileName.textContent = t.noFile;
    showPlainTexts();
}

// The file's texts again, in the language now shown.
export function showTexts() {
    if (!list.fileName) fileName.textContent = t.noFile;
    if (list.sheet) {
        for (const option of columnChoice.options) option.text = columnName(Number(option.value));
        showTableTexts();
    } else {
        showPlainTexts();
    }
}

byId('file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    if (file) loadFile(file);
    event.target.value = ''; // so that choosing the same file again reads it again
});
// The file read again in the encoding and separator chosen, and as `options` say.
const readAgain = (options) =>
    readSheet(fileBytes, list.fileName, {
        encoding: encodingChoice.value,
        separator: separatorChoice.value,
        ...options,
    });
// Another separator or encoding reads the file again, and judges its header and column afresh;
// another column or header row keeps the other, and why the page chose its column.
for (const choice of [separatorChoice, encodingChoice]) {
    choice.addEventListener('change', () => showSheet(readAgain()));
}
function showChoice(options) {
    const { column, header, chosen } = list.sheet;
    list.sheet = { ...readAgain({ column, header, ...options }), chosen };
    showColumn();
}
columnChoice.addEventListener('change', () => showChoice({ column: Number(columnChoice.value) }));
byId('close-file').addEventListener('click', () => {
    list.sheet = null;
    list.bytes = null;
    fileBytes = null;
    forgetFile();
    showPlain(new Blob(), false);
    editor.view.focus();
});
headerBox.addEventListener('change', () => showChoice({ header: headerBox.checked }));
