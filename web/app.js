// The checker page. Every answer comes from the pruefziffer package: the page knows nothing of the
// rules itself, not even which characters they accept.
import { Annotation, Text } from '@codemirror/state';
import { append, compute } from 'pruefziffer';
import { createEditor } from './editor.js';
import { MODES, characterAt, codeStatus, notAllowed, unsupportedAt, batchOutput } from './results.js';
import { columnOf, hasHeader, isTableFile, likelyColumn, parseTable, withColumn } from './table.js';
import { TEXTS, preferredLanguage } from './texts.js';

const byId = (id) => document.getElementById(id);
let t = TEXTS.en;

// Lines computed between two looks at the rest of the page, and how long work may run before it
// lets the page answer again.
const CHUNK = 16384;
const SLICE_MS = 40;
// Work that takes longer than this shows its progress.
const PROGRESS_MS = 500;
// An edit that changes more lines than this is computed like a new list, in slices.
const EDIT_LINES = 20000;
// Text is split into lines this many characters at a time; a paste longer than this that
// replaces the whole list is read in slices too.
const SPLIT_CHARACTERS = 1 << 18;

// The page's state. codes holds the code of each line of the editor; answers holds the mode's
// answer for each code, computed in slices after a new list (job counts those computations, so
// that a newer one stops an older).
const list = {
    mode: 'compute',
    codes: [''],
    answers: [],
    job: 0,
    computing: false,
    loading: false, // a new list being read
    fileName: '',
    table: null, // a CSV or TSV file: { table, header, column }
};

// The lines that count, as checkdigit-batch reads them: the editor's empty last line after a
// final LF starts no line, and an empty editor has none. Every row of a table counts.
function lineCount() {
    const { codes } = list;
    if (list.table) return codes.length;
    return codes[codes.length - 1] === '' ? codes.length - 1 : codes.length;
}

// Line n's result as the editor shows it, or null where there is none (yet).
function resultOf(n) {
    const answer = list.answers[n - 1];
    if (n > lineCount() || answer === undefined) return null;
    const mode = MODES[list.mode];
    const code = list.codes[n - 1];
    const problem = mode.problem(code, answer, t);
    const at = problem === '' ? -1 : unsupportedAt(code);
    return {
        text: mode.shown(code, answer, t),
        problem,
        at,
        length: at >= 0 ? characterAt(code, at).length : 0,
    };
}

// --- One code, answered as it is typed. ---

const codeField = byId('code');
const codeMarks = byId('code-marks');
const copyAppended = byId('copy-appended');

// The code drawn again under the field, transparent but for its first character that no code
// may hold, so that the mark stands under that character in the field.
function markCode(code, at) {
    if (at < 0) {
        codeMarks.replaceChildren();
        return;
    }
    const mark = document.createElement('mark');
    mark.textContent = characterAt(code, at);
    codeMarks.replaceChildren(code.slice(0, at), mark, code.slice(at + mark.textContent.length) + ' ');
    codeMarks.scrollLeft = codeField.scrollLeft;
}

function showCode() {
    const code = codeField.value;
    const check = code === '' ? '' : compute(code);
    const at = check === '?' ? unsupportedAt(code) : -1;
    const problem = at >= 0 ? notAllowed(code, at, t) : '';
    byId('check').value = check;
    byId('appended').value = check === '' || check === '?' ? '' : append(code);
    byId('problem').textContent = problem;
    byId('code-status').textContent = codeStatus(code, t);
    codeField.title = problem;
    codeField.setAttribute('aria-invalid', String(at >= 0));
    copyAppended.disabled = byId('appended').value === '';
    markCode(code, at);
}

// --- Many codes, in the editor. ---

const summary = byId('summary');
const lineResult = byId('line-result');
const progress = byId('progress');
const copyResults = byId('copy-results');
const downloadResults = byId('download-results');

const editor = createEditor({
    parent: byId('codes-editor'),
    attributes: { id: 'codes', 'aria-labelledby': 'codes-label', 'aria-describedby': 'codes-hint line-result' },
    resultOf,
    onChange: linesChanged,
    onUpdate: (update) => {
        if (update.docChanged || update.selectionSet || update.focusChanged) showLineResult(update.state);
    },
    handlers: {
        dragover(event) {
            if (!event.dataTransfer.types.includes('Files')) return false;
            event.preventDefault();
            editor.view.dom.classList.add('dropping');
            return true;
        },
        dragleave() {
            editor.view.dom.classList.remove('dropping');
            return false;
        },
        paste(event) {
            const { main } = editor.view.state.selection;
            const text = event.clipboardData.getData('text/plain');
            if (list.table || text.length < SPLIT_CHARACTERS || main.from > 0 || main.to < editor.view.state.doc.length) return false;
            event.preventDefault();
            loadText(text.replace(/\r\n/g, '\n'));
            return true;
        },
        drop(event) {
            editor.view.dom.classList.remove('dropping');
            const [file] = event.dataTransfer.files;
            if (!file) return false; // dropped text goes in as the editor puts it
            event.preventDefault();
            loadFile(file);
            return true;
        },
    },
});

// A whole new list, whose codes are in place before the editor shows it.
const wholeList = Annotation.define();

// Keeps list.codes and list.answers in step with the lines after an edit: the lines between the
// first and the last change are replaced, and only they are computed again, unless there are so
// many that the whole list is computed in slices, which starts once the editor's update is over.
function linesChanged(update) {
    // While a new list is read, its document replaces whatever is typed meanwhile.
    if (list.table || list.loading || update.transactions.some((tr) => tr.annotation(wholeList))) return;
    let fromA = Infinity, toA = -1, fromB = Infinity, toB = -1;
    update.changes.iterChangedRanges((a1, a2, b1, b2) => {
        [fromA, toA, fromB, toB] = [Math.min(fromA, a1), Math.max(toA, a2), Math.min(fromB, b1), Math.max(toB, b2)];
    });
    const first = update.startState.doc.lineAt(fromA).number;
    const removed = update.startState.doc.lineAt(toA).number - first + 1;
    const added = update.state.doc.lineAt(toB).number - first + 1;
    if (list.computing || added > EDIT_LINES || removed > EDIT_LINES) {
        list.codes = update.state.doc.toJSON();
        list.answers = [];
        list.computing = true;
        setTimeout(computeAll);
    } else {
        const lines = [];
        for (const line of update.state.doc.iterLines(first, first + added)) lines.push(line);
        list.codes.splice(first - 1, removed, ...lines);
        list.answers.splice(first - 1, removed, ...MODES[list.mode].answers(lines));
        showSummary();
    }
}

const nextTask = () => new Promise((resolve) => {
    const channel = new MessageChannel();
    channel.port1.onmessage = resolve;
    channel.port2.postMessage(null);
});

// Starts work that runs in slices, and stops any other. The function it returns, called with the
// fraction done after each slice, lets the page answer once the slice has run long enough, shows
// the progress once the work has taken long, and says whether to go on: no newer work started.
function startWork() {
    const job = ++list.job;
    list.computing = true;
    copyResults.disabled = downloadResults.disabled = true;
    const started = performance.now();
    let slice = started;
    return async (fraction) => {
        if (performance.now() - slice < SLICE_MS) return job === list.job;
        if (performance.now() - started > PROGRESS_MS) showProgress(fraction);
        await nextTask();
        slice = performance.now();
        return job === list.job;
    };
}

function endWork() {
    list.computing = false;
    progress.hidden = true;
    showSummary();
}

function showProgress(fraction) {
    const percent = Math.min(99, Math.round(100 * fraction));
    progress.hidden = false;
    progress.value = percent;
    summary.textContent = t.working(percent);
}

// Computes every line's answer afresh. pause is the work's, done the fraction of it already done.
async function computeAnswers(pause, done) {
    const { codes } = list;
    const mode = MODES[list.mode];
    const answers = new Array(codes.length);
    list.answers = answers;
    for (let start = 0; start < codes.length; start += CHUNK) {
        const part = mode.answers(codes.slice(start, start + CHUNK));
        for (let i = 0; i < part.length; i++) answers[start + i] = part[i];
        if (!(await pause(done + ((1 - done) * (start + CHUNK)) / codes.length))) return;
    }
    endWork();
    editor.redraw();
    showLineResult(editor.view.state);
}

const computeAll = () => computeAnswers(startWork(), 0);

// Makes text the whole list, as a file's lines or a large paste: splits it into lines and makes
// them the editor's document in slices, then computes them.
async function loadText(text) {
    const pause = startWork();
    list.loading = true;
    list.answers = [];
    const lines = [];
    for (let start = 0; start <= text.length;) {
        let end = text.indexOf('\n', start + SPLIT_CHARACTERS);
        if (end < 0) end = text.length;
        for (const line of text.slice(start, end).split('\n')) lines.push(line);
        start = end + 1;
        if (!(await pause((0.25 * start) / text.length))) return;
    }
    let doc = null;
    for (let first = 0; first < lines.length; first += CHUNK) {
        const piece = lines.slice(first, first + CHUNK);
        // An appended piece would continue the document's last line: an empty line first ends it.
        doc = doc === null ? Text.of(piece) : doc.append(Text.of(['', ...piece]));
        if (!(await pause(0.25 + (0.25 * first) / lines.length))) return;
    }
    list.codes = lines;
    const { view } = editor;
    view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: doc },
        selection: { anchor: 0 },
        annotations: wholeList.of(true),
    });
    list.loading = false;
    await computeAnswers(pause, 0.5);
}

function showSummary() {
    const count = lineCount();
    const table = list.table !== null;
    const failed = MODES[list.mode].failed;
    let wrong = 0;
    for (let i = 0; i < count; i++) if (failed(list.answers[i])) wrong++;
    if (count === 0) summary.textContent = '';
    else if (list.mode === 'verify') {
        summary.textContent = wrong === 0 ? t.allRight(count, table) : t.someWrong(wrong, count, table);
    } else {
        summary.textContent = wrong === 0 ? t.lines(count, table) : t.unsupported(t.lines(count, table), wrong);
    }
    copyResults.disabled = downloadResults.disabled = count === 0;
}

// The result of the line that holds the cursor, in words, for a screen reader and for the eye.
function showLineResult(state) {
    const n = state.doc.lineAt(state.selection.main.head).number;
    const result = resultOf(n);
    if (result === null) {
        lineResult.textContent = '';
        return;
    }
    const text = list.mode === 'verify' || !result.problem ? result.text : `${result.text} (${result.problem})`;
    lineResult.textContent = list.table ? t.rowResult(rowNumber(n), text) : t.lineResult(n, text);
}

// A table's row number of editor line n, counting the header row.
function rowNumber(n) {
    return list.table?.header ? n + 1 : n;
}

// --- Files: a plain list goes into the editor; a table shows the column of codes. ---

const fileName = byId('file-name');
const columnChoice = byId('column');
const headerBox = byId('header');

async function loadFile(file) {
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
    const codes = columnOf(table, column, header);
    editor.configure(false, rowNumber);
    list.codes = codes;
    list.answers = [];
    const { view } = editor;
    view.dispatch({
        changes: { from: 0, to: view.state.doc.length, insert: codes.map((code) => code.replace(/[\r\n]/g, '␤')).join('\n') },
        selection: { anchor: 0 },
        annotations: wholeList.of(true),
    });
    computeAll();
}

// --- Results out: copy and download, as checkdigit-batch writes them or as the table with one
// column more. ---

// The results as a file: as checkdigit-batch writes them for a plain list, or the table with a
// column more. Null if newer work stopped it.
async function resultsBlob() {
    const pause = startWork();
    const count = lineCount();
    const codes = list.codes.slice(0, count);
    let parts;
    if (list.table) {
        const mode = MODES[list.mode];
        const cells = codes.map((code, i) => mode.shown(code, list.answers[i], t));
        const { table, header } = list.table;
        parts = [withColumn(table, header, t.addedColumn[list.mode], cells)];
    } else {
        parts = await batchOutput(list.mode, codes, list.answers, list.fileName || '-', pause);
        if (parts === null) return null;
    }
    endWork();
    return new Blob(parts, { type: 'text/plain;charset=utf-8' });
}

const DOWNLOAD_NAMES = { compute: 'check-characters.txt', append: 'codes-with-check.txt', verify: 'verified.txt' };

async function download() {
    const blob = await resultsBlob();
    if (blob === null) return;
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    link.download = list.table ? list.fileName : DOWNLOAD_NAMES[list.mode];
    document.body.append(link);
    link.click();
    link.remove();
    // The download reads the blob after this returns, so the address must outlive the click.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

// Copying: the clipboard API where the page is a secure context (file:, https:, localhost),
// else the older selection command, which a plain http: page still has.
function copyBySelection(text) {
    const scratch = document.createElement('textarea');
    scratch.value = text;
    scratch.setAttribute('readonly', '');
    scratch.className = 'offscreen';
    document.body.append(scratch);
    scratch.select();
    const copied = document.execCommand('copy');
    scratch.remove();
    return copied;
}

async function copy(text, button, status) {
    let copied;
    try {
        await navigator.clipboard.writeText(text);
        copied = true;
    } catch {
        copied = copyBySelection(text);
        button.focus();
    }
    status.textContent = copied ? t.copied : t.notCopied;
    setTimeout(() => (status.textContent = ''), 4000);
}

// --- Languages. ---

function showLanguage(language) {
    t = TEXTS[language];
    document.documentElement.lang = language;
    document.title = t.title;
    for (const element of document.querySelectorAll('[data-text]')) element.textContent = t[element.dataset.text];
    const other = language === 'en' ? 'de' : 'en';
    const button = byId('language');
    button.lang = other;
    button.dataset.language = other;
    if (!list.fileName) fileName.textContent = t.noFile;
    if (list.table) {
        for (const option of columnChoice.options) option.text = columnName(Number(option.value));
    }
    showCode();
    editor.redraw();
    if (!list.computing) showSummary();
    showLineResult(editor.view.state);
}

// --- Wiring. ---

codeField.addEventListener('input', showCode);
for (const event of ['scroll', 'keyup', 'click', 'select']) {
    codeField.addEventListener(event, () => (codeMarks.scrollLeft = codeField.scrollLeft));
}
copyAppended.addEventListener('click', () =>
    copy(byId('appended').value, copyAppended, byId('copy-appended-status')));

for (const radio of document.querySelectorAll('input[name="mode"]')) {
    radio.addEventListener('change', () => {
        list.mode = radio.value;
        if (!list.loading) computeAll(); // else the list is computed in this mode once read
    });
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
copyResults.addEventListener('click', async () => {
    const blob = await resultsBlob();
    if (blob !== null) copy(await blob.text(), copyResults, byId('copy-results-status'));
});
downloadResults.addEventListener('click', download);
byId('language').addEventListener('click', (event) => showLanguage(event.currentTarget.dataset.language));

list.mode = document.querySelector('input[name="mode"]:checked').value;
showLanguage(preferredLanguage(navigator.languages ?? [navigator.language]));
computeAll();
