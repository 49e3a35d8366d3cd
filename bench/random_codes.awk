# Writes n random codes of 8 to 20 characters, one a line, the same ones on every run:
# awk -v n=1000000 -f bench/random_codes.awk
BEGIN {
    srand(20261213)
    alphabet = "*-0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
    for (k = 0; k < n; k++) {
        length_ = 8 + int(rand() * 13)
        code = ""
        for (i = 0; i < length_; i++) code = code substr(alphabet, 1 + int(rand() * 64), 1)
        print code
    }
}
