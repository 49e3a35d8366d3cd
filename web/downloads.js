// The results out, copied or downloaded: what checkdigit-batch writes for a plain list, or the
// table with one column more.
import { answerField, answersOf } from './answers.js';
import { SHOWN_WHOLE, batchOutput as bytesOutput, longLineOutput } from './batch.js';
import { copy } from './clipboard.js';
import { editor, endWork, startListWork } from './list.js';
import { lineCount, listOf } from './list-state.js';
import { batchOutput } from './results.js';
import { sheetText, sheetWithColumn } from './sheet.js';

const byId = (id) => document.getElementById(id);
const copyResults = byId('copy-results');

// Lines of a list of bytes given to checkdigit-batch's output at a time.
const SLICE_LINES = 65536;

// The results as the parts of a file, or null if newer work stopped it. A table's come as its
// bytes, or as its text when asText.
async function results(asText) {
    const pause = startListWork();
    const { state } = editor.view;
    const count = lineCount(state);
    const answers = answersOf(state, count);
    const { mode } = state.field(answerField);
    const list = listOf(state);
    let parts;
    if (list.sheet) {
        // The table rules answer the cells as the file holds them, and write the file again.
        parts = [(asText ? sheetText : sheetWithColumn)(list.sheet, mode)];
    } else if (list.bytes) {
        const { file, bytes, lines } = list.bytes;
        const { checks, restChecks } = state.field(answerField);
        const options = (first) => ({ first, bom: list.bom, name: list.fileName });
        parts = [];
        // Up to SLICE_LINES lines at a time, but a long line alone, written from its answers, and
        // from the file rather than from a copy of its bytes.
        for (let first = 0; first < lines.length;) {
            const line = lines[first];
            let next = first + 1;
            if (line.length > SHOWN_WHOLE) {
                const start = line.byteOffset - bytes.byteOffset;
                const answer = { check: checks[first], restCheck: restChecks[first] };
                parts.push(
                    ...longLineOutput(
                        mode,
                        line,
                        file.slice(start, start + line.length),
                        answer,
                        options(first),
                    ),
                );
            } else {
                while (
                    next < lines.length &&
                    next - first < SLICE_LINES &&
                    lines[next].length <= SHOWN_WHOLE
                )
                    next++;
                parts.push(bytesOutput(mode, lines.slice(first, next), options(first)));
            }
            first = next;
            if (!(await pause(first / lines.length))) return null;
        }
    } else {
        const codes = [];
        for (const code of state.doc.iterLines(1, count + 1)) codes.push(code);
        parts = await batchOutput(mode, codes, answers, list.fileName || '-', pause);
        if (parts === null) return null;
        // checkdigit-batch writes a byte order mark that started the file through in append mode.
        if (list.bom && mode === 'append') parts.unshift('\ufeff');
    }
    endWork();
    return parts;
}
const DOWNLOAD_NAMES = {
    compute: 'check-characters.txt',
    append: 'codes-with-check.txt',
    verify: 'verified.txt',
};

async function download() {
    const parts = await results(false);
    if (parts === null) return;
    const blob = new Blob(parts, { type: 'text/plain' });
    const url = URL.createObjectURL(blob);
    const link = document.createElement('a');
    link.href = url;
    const { fileName, sheet } = listOf(editor.view.state);
    link.download = sheet ? fileName : DOWNLOAD_NAMES[editor.view.state.field(answerField).mode];
    document.body.append(link);
    link.click();
    link.remove();
    // The download reads the blob after this returns, so the address must outlive the click.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

copyResults.addEventListener('click', async () => {
    const parts = await results(true);
    if (parts !== null)
        copy(await new Blob(parts).text(), copyResults, byId('copy-results-status'));
});
byId('download-results').addEventListener('click', download);
