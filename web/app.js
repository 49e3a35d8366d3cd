// The checker page: its parts wired together, and the language they speak. Every answer comes
// from the pruefziffer package: the page knows nothing of the rules itself, not even which
// characters they accept.
import './downloads.js';
import * as files from './files.js';
import { showFormulas } from './formula-box.js';
import * as list from './list.js';
import { showCode } from './one-code.js';
import { preferredLanguage, t, useLanguage } from './texts.js';

function showLanguage(language) {
    useLanguage(language);
    document.documentElement.lang = language;
    document.title = t.title;
    for (const element of document.querySelectorAll('[data-text]'))
        element.textContent = t[element.dataset.text];
    const other = language === 'en' ? 'de' : 'en';
    const button = document.getElementById('language');
    button.lang = other;
    button.dataset.language = other;
    files.showTexts();
    showCode();
    list.showTexts();
    showFormulas();
}

document
    .getElementById('language')
    .addEventListener('click', (event) => showLanguage(event.currentTarget.dataset.language));
for (const radio of document.querySelectorAll('input[name="mode"]')) {
    radio.addEventListener('change', () => list.chooseMode(radio.value));
}

list.chooseMode(document.querySelector('input[name="mode"]:checked').value);
showLanguage(preferredLanguage(navigator.languages ?? [navigator.language]));
