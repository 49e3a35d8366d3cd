// Copying text: the clipboard API where the page is a secure context (file:, https:, localhost),
// else the older selection command, which a plain http: page still has.
import { t } from './texts.js';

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

// Copies text, then says in status whether it worked; button gets the focus back that the
// selection took.
export async function copy(text, button, status) {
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
