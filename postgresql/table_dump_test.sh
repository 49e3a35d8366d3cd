#!/usr/bin/env bash
# A dump of one table whose CHECK constraint uses the extension (pg_dump -t) holds no CREATE
# EXTENSION: it fails to restore into a database without the extension, naming the missing
# function, and restores once the extension is made there first, as checkdigit-sql(7) says.
#
# usage: pg_virtualenv postgresql/table_dump_test.sh
# (with the extension installed: make -C postgresql install)
set -euo pipefail
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sql() { psql -X -q -v ON_ERROR_STOP=1 -d "$@"; }

for database in source without with; do
    createdb "$database"
done
sql source <<'SQL'
CREATE EXTENSION checkdigit;
CREATE TABLE article (code text PRIMARY KEY CHECK (check_digit_is_valid(code)));
INSERT INTO article VALUES ('DE-12*ab9'), ('123455');
SQL
pg_dump -t article source >"$work/article.sql"

if sql without -f "$work/article.sql" >/dev/null 2>"$work/without.err"; then
    echo "a dump of the table alone restored into a database without the extension" >&2
    exit 1
fi
if ! grep -qF 'check_digit_is_valid(text) does not exist' "$work/without.err"; then
    cat "$work/without.err" >&2
    exit 1
fi

sql with -c 'CREATE EXTENSION checkdigit'
sql with -f "$work/article.sql" >/dev/null
restored=$(sql with -At -c 'SELECT string_agg(code, $$ $$ ORDER BY code) FROM article')
if [ "$restored" != '123455 DE-12*ab9' ]; then
    echo "restored after CREATE EXTENSION: '$restored'" >&2
    exit 1
fi
echo "a dump of one table restores where CREATE EXTENSION checkdigit came first, and not elsewhere"
