# The check character of each line, as a plain awk script computes it: the yardstick that
# checkdigit-batch is timed against, and a second opinion on its output.
BEGIN {
    for (i = 0; i <= 9; i++) {
        value[i ""] = i
    }
    letters = "abcdefghijklmnopqrstuvwxyz"
    for (i = 1; i <= 26; i++) {
        c = substr(letters, i, 1)
        value[c] = value[toupper(c)] = (96 + i) % 10
    }
    value["*"] = value["-"] = 0
}
{
    sub(/\r$/, "")
    sum = 0
    unsupported = 0
    for (i = 1; i <= length($0); i++) {
        c = substr($0, i, 1)
        if (!(c in value)) {
            unsupported = 1
            break
        }
        v = value[c]
        if (i % 2 == 1) {
            v *= 2
            if (v > 9) v -= 9
        }
        sum += v
    }
    print unsupported ? "?" : sum % 10
}
