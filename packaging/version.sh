#!/bin/sh
# Prints the project's version, MAJOR.MINOR.PATCH, from the three numbers that
# include/check_digit.h states: for the scripts that name files with it.
#   version=$(packaging/version.sh)
exec awk '
    $1 == "#define" && $2 ~ /^CHECK_DIGIT_VERSION_(MAJOR|MINOR|PATCH)$/ {
        number[substr($2, length("CHECK_DIGIT_VERSION_") + 1)] = $3
    }
    END {
        if (!("MAJOR" in number && "MINOR" in number && "PATCH" in number)) {
            print FILENAME ": no CHECK_DIGIT_VERSION_MAJOR, _MINOR and _PATCH" > "/dev/stderr"
            exit 1
        }
        print number["MAJOR"] "." number["MINOR"] "." number["PATCH"]
    }' "$(dirname "$0")/../include/check_digit.h"
