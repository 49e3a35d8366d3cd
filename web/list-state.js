// What the list is, kept in the editor's state beside its lines, as the answers are (answers.js):
// typed or pasted text, a file's text, a file's bytes that the editor shows otherwise than as
// their text, or a table's column. A new list comes with a new state (list.js); setList changes
// what the list is without changing its lines.
import { EditorState, StateEffect, StateField } from '@codemirror/state';

// The field's value, { fileName, bom, sheet, bytes }: the name of the file that the list came
// from, '' for typed text; whether the file, or the text typed or pasted, started with a byte
// order mark, which is not part of the list; for a CSV or TSV file the sheet (sheet.js) with the
// file's bytes (fileBytes), the header row and the column shown, else null; for a plain file that
// the editor cannot show as its text (not all UTF-8, or with a line longer than SHOWN_WHOLE in
// batch.js) the file, its bytes and its lines' bytes, which the editor shows with escapes and the
// long lines by their start and end, { file, bytes, lines, escapes, cuts } (escapes: each line's
// [from, to, hex] for every byte shown so, cuts: where the ellipsis stands in a line, both by line
// number for the lines that have them), else null. Neither a table nor a file of bytes is for
// editing.
export const typedList = { fileName: '', bom: false, sheet: null, bytes: null };

export const setList = StateEffect.define();

export const listField = StateField.define({
    create: () => typedList,
    update(list, tr) {
        for (const effect of tr.effects) if (effect.is(setList)) list = effect.value;
        return list;
    },
    provide: (field) =>
        EditorState.readOnly.from(field, (list) => list.sheet !== null || list.bytes !== null),
});

export const listOf = (state) => state.field(listField);

// The lines that count, as checkdigit-batch reads them: the editor's empty last line after a
// final LF starts no line, and an empty editor has none. A table has a line for each row, and a
// list of bytes one for each of its lines.
export function lineCount(state) {
    const { sheet, bytes } = listOf(state);
    if (sheet) return sheet.codes?.length ?? 0;
    if (bytes) return bytes.lines.length;
    const { doc } = state;
    return doc.line(doc.lines).length === 0 ? doc.lines - 1 : doc.lines;
}

// The number that line n of the editor shows: a table's row number, counting the header row.
export const rowNumber = (state, n) => (listOf(state).sheet?.header ? n + 1 : n);

// A byte order mark at the start of typed or pasted text is not part of the list, as it is not
// of a file's: it goes, and the list remembers it, as it does a file's.
export const BOM = '\ufeff';
export const markSkipped = EditorState.transactionFilter.of((tr) => {
    if (!tr.docChanged || tr.startState.readOnly || !tr.changes.touchesRange(0)) return tr;
    if (tr.newDoc.sliceString(0, BOM.length) !== BOM) return tr;
    return [
        tr,
        {
            changes: { from: 0, to: BOM.length },
            effects: setList.of({ ...listOf(tr.state), bom: true }),
            sequential: true,
        },
    ];
});
