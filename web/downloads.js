// The results out, copied or downloaded: what checkdigit-batch writes for a plain list, or the
// table with one column more.
import { answerField, answersOf } from './answers.js';
import { copy } from './clipboard.js';
import { editor, endWork, lineCount, list, startListWork } from './list.js';
import { MODES, batchOutput } from './results.js';
import { columnOf, withColumn } from './table.js';
import { t } from './texts.js';

const byId = (id) => document.getElementById(id);
const copyResults = byId('copy-results');

// The results as a file, or null if newer work stopped it.
async function resultsBlob() {
    const pause = startListWork();
    const { state } = editor.view;
    const count = lineCount(state);
    const answers = answersOf(state, count);
    const { mode } = state.field(answerField);
    let parts;
    if (list.table) {
        // The cells as the file holds them, not as the editor shows their line breaks.
        const { table, header, column } = list.table;
        const cells = columnOf(table, column, header).map((code, i) => MODES[mode].shown(code, answers[i], t));
        parts = [withColumn(table, header, t.addedColumn[mode], cells)];
    } else {
        const codes = [];
        for (const code of state.doc.iterLines(1, count + 1)) codes.push(code);
        parts = await batchOutput(mode, codes, answers, list.fileName || '-', pause);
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
    link.download = list.table ? list.fileName : DOWNLOAD_NAMES[editor.view.state.field(answerField).mode];
    document.body.append(link);
    link.click();
    link.remove();
    // The download reads the blob after this returns, so the address must outlive the click.
    setTimeout(() => URL.revokeObjectURL(url), 60000);
}

copyResults.addEventListener('click', async () => {
    const blob = await resultsBlob();
    if (blob !== null) copy(await blob.text(), copyResults, byId('copy-results-status'));
});
byId('download-results').addEventListener('click', download);
