// The checker page. Every answer comes from the global `checkdigit`, the npm package made into a
// classic script by build.mjs: the page knows nothing of the rules itself, not even which
// characters they accept.
(() => {
    'use strict';

    const byId = (id) => document.getElementById(id);
    // checkdigit.js defines nothing where the browser runs no WebAssembly (turned off, or barred
    // by the site's content security policy).
    if (typeof checkdigit === 'undefined') {
        byId('unavailable').hidden = false;
        return;
    }
    const { compute, isValid, append, computeMany } = checkdigit;

    const NAMED_CHARACTERS = new Map([
        [' ', 'space'],
        ['\t', 'tab'],
        ['\u00a0', 'no-break space'],
    ]);

    // How a message names a character: by its name if it is invisible or looks like another,
    // quoted if it can be seen, else by its code point.
    function describe(character) {
        const name = NAMED_CHARACTERS.get(character);
        if (name !== undefined) return name;
        if (/^[\p{L}\p{N}\p{P}\p{S}]$/u.test(character)) return `“${character}”`;
        return `U+${character.codePointAt(0).toString(16).toUpperCase().padStart(4, '0')}`;
    }

    // Why a code's check is '?': its first character that the package does not accept. A prefix
    // gives '?' exactly when it holds such a character, so that character ends the shortest
    // prefix that gives '?', which a binary search over the prefixes finds.
    function unsupportedMessage(code) {
        const characters = Array.from(code);
        let accepted = 0;
        let refused = characters.length;
        while (refused - accepted > 1) {
            const middle = Math.floor((accepted + refused) / 2);
            if (compute(characters.slice(0, middle).join('')) === '?') refused = middle;
            else accepted = middle;
        }
        return `${describe(characters[refused - 1])} at position ${refused} is not allowed`;
    }

    // Lines as checkdigit-batch reads them: a last line without LF counts, and the empty line is
    // the empty code. A text area's value ends its lines in LF alone, whatever it was given.
    function linesOf(text) {
        if (text === '') return [];
        const lines = text.split('\n');
        if (text.endsWith('\n')) lines.pop();
        return lines;
    }

    // One result line for each code: its text, and whether to mark it.
    function checkResults(lines) {
        return computeMany(lines).map((check) => ({ text: check, marked: check === '?' }));
    }

    function appendResults(lines) {
        return computeMany(lines).map((check, i) => ({ text: lines[i] + check, marked: check === '?' }));
    }

    function verifyResult(line) {
        if (isValid(line)) return { text: `ok    ${line}`, marked: false };
        const characters = Array.from(line);
        const last = characters.pop();
        const code = characters.join('');
        const check = compute(code);
        let why;
        if (line === '') why = 'empty line';
        else if (check === '?') why = unsupportedMessage(code);
        else why = `ends in ${describe(last)}, not ${check}`;
        return { text: `wrong ${line} (${why})`, marked: true };
    }

    const MODES = {
        check: { results: checkResults, summary: codesSummary, file: 'check-characters.txt' },
        append: { results: appendResults, summary: codesSummary, file: 'codes-with-check.txt' },
        verify: { results: (lines) => lines.map(verifyResult), summary: verifySummary, file: 'verified.txt' },
    };

    function count(n, one, many) {
        return `${n} ${n === 1 ? one : many}`;
    }

    function codesSummary(results) {
        const marked = results.filter((result) => result.marked).length;
        const codes = count(results.length, 'code', 'codes');
        return marked === 0 ? codes : `${codes}, ${count(marked, 'has', 'have')} an unsupported character`;
    }

    function verifySummary(results) {
        const wrong = results.filter((result) => result.marked).length;
        if (wrong === 0) return results.length === 1 ? 'The line is right' : `All ${results.length} lines are right`;
        return `${wrong} of ${count(results.length, 'line is', 'lines are')} wrong`;
    }

    // One code, answered as it is typed.
    const codeField = byId('code');
    const checkOutput = byId('check');
    const appendedOutput = byId('appended');
    const problem = byId('problem');
    const copyAppended = byId('copy-appended');

    function showCode() {
        const code = codeField.value;
        const check = code === '' ? '' : compute(code);
        checkOutput.value = check;
        appendedOutput.value = check === '' || check === '?' ? '' : append(code);
        problem.textContent = check === '?' ? unsupportedMessage(code) : '';
        codeField.setAttribute('aria-invalid', String(check === '?'));
        copyAppended.disabled = appendedOutput.value === '';
    }

    // Many codes, answered whenever the list or the mode changes.
    const codesField = byId('codes');
    const resultsBox = byId('results');
    const summary = byId('summary');
    const copyResults = byId('copy-results');
    const downloadResults = byId('download-results');
    let resultsText = '';

    function currentMode() {
        return MODES[document.querySelector('input[name="mode"]:checked').value];
    }

    function showResults() {
        const mode = currentMode();
        const lines = linesOf(codesField.value);
        const results = mode.results(lines);
        resultsText = results.map((result) => `${result.text}\n`).join('');

        // Runs of unmarked lines go in as one text node each, so that a long list stays cheap.
        const fragment = document.createDocumentFragment();
        let run = '';
        for (const result of results) {
            if (!result.marked) {
                run += `${result.text}\n`;
                continue;
            }
            fragment.append(run);
            run = '';
            const mark = document.createElement('mark');
            mark.textContent = result.text;
            fragment.append(mark, '\n');
        }
        fragment.append(run);
        resultsBox.replaceChildren(fragment);

        summary.textContent = lines.length === 0 ? '' : mode.summary(results);
        copyResults.disabled = downloadResults.disabled = lines.length === 0;
    }

    function loadFile(file) {
        file.text().then((text) => {
            codesField.value = text;
            showResults();
        });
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
        status.textContent = copied ? 'Copied' : 'Could not copy: select the text and copy it';
        setTimeout(() => (status.textContent = ''), 4000);
    }

    function download(text, fileName) {
        const url = URL.createObjectURL(new Blob([text], { type: 'text/plain;charset=utf-8' }));
        const link = document.createElement('a');
        link.href = url;
        link.download = fileName;
        document.body.append(link);
        link.click();
        link.remove();
        // The download reads the blob after this returns, so the address must outlive the click.
        setTimeout(() => URL.revokeObjectURL(url), 60000);
    }

    codeField.addEventListener('input', showCode);
    copyAppended.addEventListener('click', () =>
        copy(appendedOutput.value, copyAppended, byId('copy-appended-status')));

    codesField.addEventListener('input', showResults);
    for (const radio of document.querySelectorAll('input[name="mode"]')) {
        radio.addEventListener('change', showResults);
    }
    byId('file').addEventListener('change', (event) => {
        const [file] = event.target.files;
        if (file) loadFile(file);
        event.target.value = ''; // so that choosing the same file again reads it again
    });
    codesField.addEventListener('dragover', (event) => {
        if (!event.dataTransfer.types.includes('Files')) return;
        event.preventDefault();
        codesField.classList.add('dropping');
    });
    codesField.addEventListener('dragleave', () => codesField.classList.remove('dropping'));
    codesField.addEventListener('drop', (event) => {
        codesField.classList.remove('dropping');
        const [file] = event.dataTransfer.files;
        if (!file) return; // dropped text goes in as the browser puts it
        event.preventDefault();
        loadFile(file);
    });
    copyResults.addEventListener('click', () =>
        copy(resultsText, copyResults, byId('copy-results-status')));
    downloadResults.addEventListener('click', () => download(resultsText, currentMode().file));

    // A reload keeps what was typed, so show its answers.
    showCode();
    showResults();
})();
