#!/usr/bin/env node
// pruefziffer, the package's command: the check character of each code on the command line, one
// line each, as checkdigit-batch writes them for a file of those codes, one a line; with -c, the
// report of each code that does not end in its check character, as checkdigit-batch -c writes it,
// with the name "argument" for the file and the code's place among the codes for the line. Each
// argument is one code, whatever it holds, taken as the bytes that were typed.
import { readFileSync } from 'node:fs';

import { computeMany, failureReport } from './pruefziffer.js';

const usage = 'usage: pruefziffer [-c] CODE...\nSee pruefziffer --help for the options.\n';
const helpText = `usage: pruefziffer [-c] CODE...
Writes the check character of each CODE, one line each.

  -c, --check    verify codes that end in their check character: write
                 argument:I: CODE: REASON for the Ith CODE if it does not, where
                 REASON is 'expected C', 'unsupported byte 0xHH at column N' or
                 'empty line'
  -h, --help     write this help and exit

A CODE that starts with '-' goes after '--'.
Exit status: 0 on success; 1 if a code failed its check or the output could not
be written; 2 for a wrong option or no CODE.
`;

// The arguments as the bytes that were typed. Node reads the command line as UTF-8 and puts
// U+FFFD in place of each sequence that is not; Linux keeps the bytes themselves in
// /proc/self/cmdline, which ends with the script's arguments, each followed by a zero byte. They
// are taken from there when they read as the arguments that Node gives; otherwise, and where
// there is no such file, as on Windows, whose command line Node reads whole, the arguments' UTF-8
// bytes are the ones typed.
function argumentBytes(args) {
    const encoded = args.map((argument) => Buffer.from(argument, 'utf8'));
    let commandLine;
    try {
        commandLine = readFileSync('/proc/self/cmdline');
    } catch {
        return encoded;
    }
    const typed = [];
    for (let end = commandLine.length - 1; typed.length < args.length && end > 0;) {
        const start = commandLine.lastIndexOf(0, end - 1) + 1;
        typed.unshift(commandLine.subarray(start, end));
        end = start - 1;
    }
    const decoder = new TextDecoder();
    const same =
        typed.length === args.length &&
        typed.every((bytes, i) => decoder.decode(bytes) === args[i]);
    return same ? typed : encoded;
}

// What the command line asks for, from the arguments' bytes: { codes, verify }, { help }, or
// { problem } for a wrong one. Options may stand anywhere before "--", and the letters joined in
// one argument read as the same letters apart: the first of -h or an unknown option answers the
// command line by itself.
function parseCommandLine(args) {
    const codes = [];
    let verify = false;
    let optionsEnded = false;
    for (const argument of args) {
        const text = argument.toString('latin1');
        if (optionsEnded || text.length < 2 || text[0] !== '-') {
            codes.push(argument);
        } else if (text === '--') {
            optionsEnded = true;
        } else {
            // A long option whole, or each letter of short ones.
            const isLong = text[1] === '-';
            for (const option of isLong ? [text.slice(2)] : text.slice(1)) {
                if (option === (isLong ? 'check' : 'c')) {
                    verify = true;
                } else if (option === (isLong ? 'help' : 'h')) {
                    return { help: true };
                } else {
                    // The letter '-' is shown alone: "--" would read as the end of the options.
                    const dashes = isLong ? '--' : option === '-' ? '' : '-';
                    return {
                        problem: `unknown option '${escaped(Buffer.from(dashes + option, 'latin1'))}'`,
                    };
                }
            }
        }
    }
    if (codes.length === 0) {
        return { problem: 'no CODE given' };
    }
    return { codes, verify };
}

// Bytes as printable ASCII, as checkdigit-batch shows an option in a message, so that no byte of
// them can cut the message or act on a terminal: a backslash, a tab, a CR, an LF and every byte outside
// 0x20 to 0x7E are escaped as in C (\\, \t, \r, \n and \xHH).
function escaped(bytes) {
    let text = '';
    for (const byte of bytes) {
        if (byte === 0x5c) {
            text += '\\\\';
        } else if (byte === 0x09) {
            text += '\\t';
        } else if (byte === 0x0d) {
            text += '\\r';
        } else if (byte === 0x0a) {
            text += '\\n';
        } else if (byte < 0x20 || byte > 0x7e) {
            text += `\\x${hexByte(byte)}`;
        } else {
            text += String.fromCharCode(byte);
        }
    }
    return text;
}

function hexByte(byte) {
    return byte.toString(16).toUpperCase().padStart(2, '0');
}

// The reports of the codes that fail their check, as checkdigit-batch -c writes them for lines
// that hold them, and how many do.
function verifyCodes(codes) {
    let reports = '';
    let failed = 0;
    codes.forEach((code, index) => {
        const report = failureReport(code, { name: 'argument', number: index + 1 });
        if (report !== null) {
            reports += report;
            failed++;
        }
    });
    return { reports, failed };
}

// Writes `text` to standard output and sets the exit status: `status`, or 1 if it cannot be
// written.
function write(text, status) {
    process.exitCode = status;
    process.stdout.on('error', (error) => {
        process.stderr.write(`pruefziffer: write error: ${error.message}\n`);
        process.exitCode = 1;
    });
    process.stdout.write(text);
}

const command = parseCommandLine(argumentBytes(process.argv.slice(2)));
if (command.help) {
    write(helpText, 0);
} else if (command.problem) {
    process.stderr.write(`pruefziffer: ${command.problem}\n${usage}`);
    process.exitCode = 2;
} else {
    const { codes } = command;
    if (command.verify) {
        const { reports, failed } = verifyCodes(codes);
        write(reports, failed > 0 ? 1 : 0);
        if (failed > 0) {
            const counted = codes.length === 1 ? 'code' : 'codes';
            process.stderr.write(`pruefziffer: ${failed} of ${codes.length} ${counted} failed\n`);
        }
    } else {
        write(
            computeMany(codes)
                .map((check) => `${check}\n`)
                .join(''),
            0,
        );
    }
}
