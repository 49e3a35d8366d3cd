// The package's command, pruefziffer, run as a process from the package under test, as the name
// in its manifest's bin finds it: its exact output, messages and exit status, against the native
// checkdigit-batch given the same codes as the lines of a file named "argument".
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { closeSync, mkdtempSync, openSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { test } from 'node:test';

import { batch, cases, noBatch, packageDir } from './package.mjs';

const manifest = JSON.parse(readFileSync(join(packageDir, 'package.json'), 'utf8'));
const command = join(packageDir, manifest.bin.pruefziffer);

// Runs the command with these arguments: its standard output as bytes in Latin-1, its standard
// error and its exit status.
function run(args, options = {}) {
    const result = spawnSync(process.execPath, [command, ...args], {
        maxBuffer: 1 << 24,
        ...options,
    });
    assert.equal(result.error, undefined);
    return {
        stdout: result.stdout?.toString('latin1'),
        stderr: result.stderr.toString('utf8'),
        status: result.status,
    };
}

// Runs checkdigit-batch with `options` on a file named "argument" of these codes, one a line.
function runBatch(options, codes) {
    const dir = mkdtempSync(join(tmpdir(), 'pruefziffer-'));
    try {
        writeFileSync(join(dir, 'argument'), codes.map((code) => `${code}\n`).join(''));
        const result = spawnSync(batch, [...options, 'argument'], { cwd: dir, maxBuffer: 1 << 24 });
        return {
            stdout: result.stdout.toString('latin1'),
            stderr: result.stderr.toString('utf8'),
            status: result.status,
        };
    } finally {
        rmSync(dir, { recursive: true });
    }
}

const usage = 'usage: pruefziffer [-c] CODE...\nSee pruefziffer --help for the options.\n';

test('the command writes the check character of each code, one line each', () => {
    assert.deepEqual(run(['DE-12*ab', '1 2', '', '12', 'Pr\u00fcfziffer']), {
        stdout: '9\n?\n0\n4\n?\n',
        stderr: '',
        status: 0,
    });
    // Each argument is one code: a line end in it is a character like any other that no code may
    // hold, and so is a byte order mark at the start.
    const args = ['12\n5', '12\r', '\ufeff12', '-', '--', '-5', '--check', '-c', '-x', '-h'];
    assert.deepEqual(run(args), { stdout: '?\n?\n?\n0\n5\n9\n9\n0\n4\n', stderr: '', status: 0 });
});

test('-c reports each code that does not end in its check character', () => {
    assert.deepEqual(run(['-c', '124', 'DE-12*ab9']), { stdout: '', stderr: '', status: 0 });
    assert.deepEqual(run(['--check', '125']), {
        stdout: 'argument:1: 125: expected 4\n',
        stderr: 'pruefziffer: 1 of 1 code failed\n',
        status: 1,
    });
    assert.deepEqual(run(['124', '-c', '', '1 2', '--', '-54', 'a\\\t\u001b\u00e9?']), {
        stdout:
            'argument:2: : empty line\n' +
            'argument:3: 1 2: unsupported byte 0x20 at column 2\n' +
            'argument:4: -54: expected 5\n' +
            'argument:5: a\\\\\\t\\x1B\\xC3\\xA9?: unsupported byte 0x5C at column 2\n',
        stderr: 'pruefziffer: 4 of 5 codes failed\n',
        status: 1,
    });
});

test('an argument is taken as the bytes typed, even those that are not UTF-8', () => {
    // Node itself reads U+FFFD for each sequence that is not; the shell passes the bytes.
    const script = 'exec "$0" "$1" -c "$(printf \'1\\3772\')" "$(printf \'\\303(4\')" 125 "$2"';
    const got = spawnSync('/bin/sh', ['-c', script, process.execPath, command, '\ufffd']);
    const stdout =
        'argument:1: 1\\xFF2: unsupported byte 0xFF at column 2\n' +
        'argument:2: \\xC3(4: unsupported byte 0xC3 at column 1\n' +
        'argument:3: 125: expected 4\n' +
        'argument:4: \\xEF\\xBF\\xBD: unsupported byte 0xEF at column 1\n';
    assert.deepEqual(
        [got.stdout.toString('latin1'), got.stderr.toString(), got.status],
        [stdout, 'pruefziffer: 4 of 4 codes failed\n', 1],
    );
    if (batch) {
        const lines = Buffer.from('1\xff2\n\xc3(4\n125\n\xef\xbf\xbd\n', 'latin1');
        const dir = mkdtempSync(join(tmpdir(), 'pruefziffer-'));
        try {
            writeFileSync(join(dir, 'argument'), lines);
            const verified = spawnSync(batch, ['-c', 'argument'], { cwd: dir });
            assert.equal(verified.stdout.toString('latin1'), stdout);
        } finally {
            rmSync(dir, { recursive: true });
        }
    }
});

test('a wrong command line is refused with status 2, and -h answers alone', () => {
    for (const [args, problem] of [
        [[], 'no CODE given'],
        [['-c'], 'no CODE given'],
        [['-x', '12'], "unknown option '-x'"],
        [['12', '-cx'], "unknown option '-x'"],
        [['--append', '12'], "unknown option '--append'"],
        [['-a', '12'], "unknown option '-a'"],
        [['-5'], "unknown option '-5'"],
        [['-c-', '12'], "unknown option '-'"],
        [['-\u00e9'], "unknown option '-\\xC3'"],
        [['--\u001b[31m'], "unknown option '--\\x1B[31m'"],
        [['-x', '-h'], "unknown option '-x'"],
    ]) {
        const refused = { stdout: '', stderr: `pruefziffer: ${problem}\n${usage}`, status: 2 };
        assert.deepEqual(run(args), refused, args.join(' '));
    }
    for (const args of [['-h'], ['--help'], ['12', '-ch'], ['-h', '-x']]) {
        const got = run(args);
        assert.equal(got.status, 0, args.join(' '));
        assert.equal(got.stderr, '');
        assert.match(got.stdout, /^usage: pruefziffer \[-c\] CODE\.\.\.\n/);
        assert.match(got.stdout, /'expected C', 'unsupported byte 0xHH at column N' or\n/);
    }
});

test('output that cannot be written ends with status 1 and a message', () => {
    for (const args of [['12'], ['-c', '125'], ['-h']]) {
        const full = openSync('/dev/full', 'w');
        try {
            const got = run(args, { stdio: ['ignore', full, 'pipe'] });
            assert.equal(got.status, 1, args.join(' '));
            assert.match(got.stderr, /^pruefziffer: write error: .*ENOSPC/m, args.join(' '));
        } finally {
            closeSync(full);
        }
    }
});

// The shared cases that an argument can hold (no zero byte; UTF-8, as Node reads the command
// line), but those that a file of lines cannot (a line end), each followed by its check character,
// by another and by '?', and alone; and a code longer than a report shows.
const codes = cases
    .filter(({ code, text }) => text !== null && !code.includes(0) && !/[\r\n]/.test(text))
    .flatMap(({ text, check }) =>
        [check === '?' ? '0' : check, check === '4' ? '5' : '4', '?', ''].map((end) => text + end),
    )
    .concat([`${'1'.repeat(70_000)} 5`, `${'1'.repeat(65_535)}\u00e9`, '1'.repeat(65_537)]);

test(
    'the command writes what checkdigit-batch writes for the same codes',
    { skip: !batch && !process.env.CI && noBatch },
    () => {
        assert.ok(batch, noBatch);
        assert.ok(codes.some((code) => code.startsWith('-')) && codes.length > 100);
        const computed = runBatch([], codes);
        assert.equal(computed.status, 0);
        assert.deepEqual(run(['--', ...codes]), computed);

        const verified = runBatch(['-c'], codes);
        assert.equal(verified.status, 1);
        const [, failed, lines] = /^checkdigit-batch: (\d+) of (\d+) lines failed\n$/.exec(
            verified.stderr,
        );
        assert.equal(Number(lines), codes.length);
        assert.ok(verified.stdout.includes('...: unsupported byte 0x20 at column 70001\n'));
        assert.deepEqual(run(['-c', '--', ...codes]), {
            stdout: verified.stdout,
            stderr: `pruefziffer: ${failed} of ${lines} codes failed\n`,
            status: 1,
        });
    },
);
