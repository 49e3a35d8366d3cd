// One code, answered as it is typed: its check character, the code with it appended, whether it
// already ends in its check character, and its first character that no code may hold, marked.
import { append, compute } from 'pruefziffer';
import { copy } from './clipboard.js';
import { characterAt, codeStatus, notAllowed, unsupportedAt } from './results.js';
import { t } from './texts.js';

const byId = (id) => document.getElementById(id);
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

export function showCode() {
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

codeField.addEventListener('input', showCode);
for (const event of ['scroll', 'keyup', 'click', 'select']) {
    codeField.addEventListener(event, () => (codeMarks.scrollLeft = codeField.scrollLeft));
}
copyAppended.addEventListener('click', () =>
    copy(byId('appended').value, copyAppended, byId('copy-appended-status')));
