"""python -m pruefziffer [-c] CODE...: the check character of each code, one line each, as
checkdigit-batch writes them for the same codes one a line; with -c, a report of each code that
does not end in its check character, as checkdigit-batch --check writes it, with "argument" for
the file's name and the argument's number for the line's."""

import os
import sys

import pruefziffer

PROGRAM = "python -m pruefziffer"
NAME = "argument"
# As checkdigit-batch shows a line: a longer code by this many bytes and "...".
SHOWN_LIMIT = 1 << 16
ESCAPES = {ord("\\"): "\\\\", ord("\t"): "\\t", ord("\r"): "\\r", ord("\n"): "\\n"}


def escaped(code):
    """The bytes of a code in printable ASCII, as checkdigit-batch writes them in a report."""
    return "".join(
        ESCAPES.get(byte) or (chr(byte) if 0x20 <= byte <= 0x7E else f"\\x{byte:02X}")
        for byte in code
    )


def reason(error):
    """Why a code fails, in checkdigit-batch's words, from validate()'s exception for its bytes."""
    if isinstance(error, pruefziffer.WrongCheckCharacter):
        return f"expected {error.expected}"
    if isinstance(error, pruefziffer.UnsupportedCharacter):
        return f"unsupported byte 0x{error.character:02X} at column {error.index + 1}"
    return "empty line"


def failure_report(number, code):
    """The report of the code given as argument `number` (from 1), or None when it holds."""
    try:
        pruefziffer.validate(code)
    except pruefziffer.InvalidCode as error:
        shown = escaped(code[:SHOWN_LIMIT]) + ("..." if len(code) > SHOWN_LIMIT else "")
        return f"{NAME}:{number}: {shown}: {reason(error)}"
    return None


USAGE = f"""usage: {PROGRAM} [-c] CODE...
See {PROGRAM} --help for the options.
"""
HELP = f"""usage: {PROGRAM} [-c] CODE...
Writes the check character of each CODE, one line each, as checkdigit-batch does for the
same codes one a line. A CODE is read as its bytes; one that begins with - follows --.

  -c, --check   verify codes that end in their check character: write
                argument:N: CODE: REASON for each one that does not, where N counts
                the codes from 1 and REASON is 'expected C',
                'unsupported byte 0xHH at column N' or 'empty line'
  -h, --help    write this help and exit

Exit status: 0 on success; 1 if a code failed its check; 2 for a wrong option.
"""


def parse_arguments(arguments):
    """Reads the arguments as checkdigit-batch reads its own: options may stand anywhere before
    "--", letters joined in one argument read as the same letters apart, and the first of -h or an
    unknown option answers the command line alone. Gives the codes, whether to verify, and what
    answers alone: "help", an unknown option as it is shown, or None."""
    codes, check, options_ended = [], False, False
    for argument in arguments:
        if options_ended or len(argument) < 2 or not argument.startswith("-"):
            codes.append(argument)
        elif argument == "--":
            options_ended = True
        else:
            long = argument.startswith("--")
            for name in [argument] if long else ["-" + letter for letter in argument[1:]]:
                if name in ("-c", "--check"):
                    check = True
                elif name in ("-h", "--help"):
                    return codes, check, "help"
                else:
                    # The letter '-' is shown alone: "--" would read as the end of the options.
                    return codes, check, "-" if name == "--" else name
    return codes, check, None


def main(arguments):
    """Runs the command line's arguments: the exit status."""
    codes, check, alone = parse_arguments(arguments)
    if alone == "help":
        sys.stdout.write(HELP)
        return 0
    if alone is not None or not codes:
        shown = None if alone is None else escaped(os.fsencode(alone))
        problem = "no CODE given" if shown is None else f"unknown option '{shown}'"
        sys.stderr.write(f"{PROGRAM}: {problem}\n{USAGE}")
        return 2
    # The bytes that the command line gave, as checkdigit-batch reads them from a file.
    codes = [os.fsencode(code) for code in codes]
    if not check:
        checks = pruefziffer.compute_many(codes)
        sys.stdout.write("".join(character + "\n" for character in checks))
        return 0
    reports = [failure_report(number, code) for number, code in enumerate(codes, 1)]
    failures = [report for report in reports if report is not None]
    sys.stdout.write("".join(report + "\n" for report in failures))
    if not failures:
        return 0
    counted = f"{len(codes)} {NAME}" + ("" if len(codes) == 1 else "s")
    print(f"{PROGRAM}: {len(failures)} of {counted} failed", file=sys.stderr)
    return 1


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
