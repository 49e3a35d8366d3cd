// One code, answered as it is typed: its check character, the code with it appended, whether it
// already ends in its check character, and its first character that no code may hold, marked. The
// spaces around the code are left out, and a note says so.
import { append, compute } from 'pruefziffer';
import { copy } from './clipboard.js';
import { characterAt, codeIn, codeStatus, notAllowed, unsupportedAt } from './results.js';
import { t } from './texts.js';

const byId = (id) => document.getElementById(id);
const codeField = byId('code');
const codeMarks = byId('code-marks');
const copyAppended = byId('copy-appended');

// The field's text drawn again under the field, transparent but for the character at `at` (-1 for
// none), so that the mark stands under that character in the field.
function markCode(typed, at) {
    if (at < 0) {
        codeMarks.replaceChildren();
        return;
    }
    const mark = document.createElement('mark');
    mark.textContent = characterAt(typed, at);
    codeMarks.replaceChildren(
        typed.slice(0, at),
        mark,
        typed.slice(at + mark.textContent.length) + ' ',
    );
    codeMarks.scrollLeft = codeField.scrollLeft;
}

export function showCode() {
    const { code, before, after } = codeIn(codeField.value);
    const check = code === '' ? '' : compute(code);
    const at = check === '?' ? unsupportedAt(code) : -1;
    const problem = at >= 0 ? notAllowed(code, at, t) : '';
    byId('spaces').textContent = before + after > 0 ? t.spacesLeftOut(before, after) : '';
    byId('check').value = check;
    byId('appended').value = check === '' || check === '?' ? '' : append(code);
    byId('problem').textContent = problem;
    byId('code-status').textContent = codeStatus(code, t);
    codeField.title = problem;
    codeField.setAttribute('aria-invalid', String(at >= 0));
    copyAppended.disabled = byId('appended').value === '';
    markCode(codeField.value, at < 0 ? -1 : before + at);
}

codeField.addEventListener('input', showCode);
for (const event of ['scroll', 'keyup', 'click', 'select']) {
    codeField.addEventListener(event, () => (codeMarks.scrollLeft = codeField.scrollLeft));
}
copyAppended.addEventListener('click', () =>
    copy(byId('appended').value, copyAppended, byId('copy-appended-status')),
);
