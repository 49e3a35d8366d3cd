// The spreadsheet part: the formula for the cell the user names, in English and in German Excel's
// form, each ready to copy; and the two ready workbooks, which the build puts beside the page.
import { copy } from './clipboard.js';
import { cellFormulas } from './formula.js';
import { t } from './texts.js';

const byId = (id) => document.getElementById(id);
const cellField = byId('formula-cell');

export function showFormulas() {
    const formulas = cellFormulas(cellField.value);
    byId('formula-english').value = formulas?.english ?? '';
    byId('formula-german').value = formulas?.german ?? '';
    byId('formula-problem').textContent = formulas === null ? t.noCell : '';
    cellField.setAttribute('aria-invalid', String(formulas === null));
    for (const language of ['english', 'german'])
        byId(`copy-formula-${language}`).disabled = formulas === null;
}

cellField.addEventListener('input', showFormulas);
for (const language of ['english', 'german']) {
    const button = byId(`copy-formula-${language}`);
    button.addEventListener('click', () =>
        copy(byId(`formula-${language}`).value, button, byId(`copy-formula-${language}-status`)),
    );
}
