// Files, opened or dropped: a plain list goes into the editor as its lines; a CSV or TSV file shows
// the column of codes, one cell a line and read-only, with the choice of column and header row.
import { editor, list, loadText, rowNumber, showLines } from './list.js';
import { columnOf, hasHeader, isTableFile, likelyColumn, parseTable } from './table.js';
import { t } from './texts.js';

const byId = (id) => document.getElementById(id);
const fileName = byId('file-name');
const columnChoice = byId('column');
const headerBox = byId('header');

export async function loadFile(file) {
    const text = await file.text();
    list.fileName = file.name;
    fileName.textContent = file.name;
    if (isTableFile(file)) {
        const table = parseTable(text, file.name);
        const header = hasHeader(table);
        list.table = { table, header, column: likelyColumn(table, header) };
        showTable();
    } else {
        // A CR right before LF ends the line with it, as checkdigit-batch reads a file.
        showText(text.replace(/\r\n/g, '\n'));
    }
}

// A plain list, to be edited, after a table maybe.
function showText(text) {
    list.table = null;
    byId('table-controls').hidden = true;
    editor.configure(true, (n) => n);
    loadText(text);
}

function columnName(index) {
    const { table, header } = list.table;
    return header && table.rows[0][index] ? table.rows[0][index] : t.columnName(index + 1);
}

// The chosen column's cells, one a line and read-only. A line break within a cell shows as ␤, so
// that every cell stays one line and keeps its length.
function showTable() {
    const { table, header, column } = list.table;
    byId('table-controls').hidden = false;
    headerBox.checked = header;
    columnChoice.replaceChildren(...Array.from({ length: table.width }, (_, i) =>
        new Option(columnName(i), String(i), false, i === column)));
    editor.configure(false, rowNumber);
    showLines(columnOf(table, column, header).map((code) => code.replace(/[\r\n]/g, '␤')));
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

// The file's name and the columns' names again, in the language now shown.
export function showTexts() {
    if (!list.fileName) fileName.textContent = t.noFile;
    if (list.table) {
        for (const option of columnChoice.options) option.text = columnName(Number(option.value));
    }
}

byId('file').addEventListener('change', (event) => {
    const [file] = event.target.files;
    if (file) loadFile(file);
    event.target.value = ''; // so that choosing the same file again reads it again
});
columnChoice.addEventListener('change', () => {
    list.table.column = Number(columnChoice.value);
    showTable();
});
byId('close-table').addEventListener('click', () => {
    list.fileName = '';
    fileName.textContent = t.noFile;
    showText('');
    editor.view.focus();
});
headerBox.addEventListener('change', () => {
    list.table.header = headerBox.checked;
    showTable();
});
