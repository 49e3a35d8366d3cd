// The results out, copied or downloaded: what checkdigit-batch writes for a plain list, or the
// table with one column more.
import { answerField } from './answers.js';
import { filePieces, listOutput, textPieces } from './batch.js';
import { copy } from './clipboard.js';
import { editor, endWork, startListWork } from './list.js';
import { lineCount, listOf } from './list-state.js';
import { sheetPieces } from './sheet.js';

const byId = (id) => document.getElementById(id);
const copyResults = byId('copy-results');

// The first count lines of the editor.
function linesOf(state, count) {
    const lines = [];
    for (const line of state.doc.iterLines(1, count + 1)) lines.push(line);
    return lines;
}

// The results as the parts of a file, or null if newer work stopped it. A table's come as its
// bytes, or as its text when asText.
async function results(asText) {
    const pause = startListWork();
    const { state } = editor.view;
    const count = lineCount(state);
    const { mode } = state.field(answerField);
    const list = listOf(state);
    // The table rules answer the cells as the file holds them, and write the file again; a list
    // of bytes is answered as its file holds them, a list of text as its UTF-8 bytes.
    const pieces = list.sheet
        ? sheetPieces(list.sheet, mode, asText)
        : listOutput(
              mode,
              list.bytes
                  ? filePieces(list.bytes.bytes)
                  : textPieces(linesOf(state, count), list.bom),
              list.fileName || '-',
          );
    const parts = await inParts(pieces, pause);
    if (parts === null) return null;
    endWork();
    return parts;
}

// The parts of a file whose pieces come as [piece, fraction done], each a Blob itself, made a
// piece at a time, so that the whole is never copied in one task: pause(fraction done) lets the
// page answer between them and says whether to go on; null if it said not to.
async function inParts(pieces, pause) {
    const parts = [];
    for (const [piece, done] of pieces) {
        parts.push(new Blob([piece]));
        if (!(await pause(done))) return null;
    }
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
