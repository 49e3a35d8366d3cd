#!/usr/bin/env bash
# Times `SELECT count(*) FROM t WHERE ...` over 10^6 random codes of 8 to 20 characters, half of
# them ending in their check character, with three conditions: the extension's
# check_digit_is_valid(code), length(code) > 0 (the cost of reading a row and calling a C
# function), and a PL/pgSQL function of the same rule, as a user would write it without the
# extension. Each round runs each query once, in turn; each figure is the median of the rounds,
# timed in the server, on one core (no parallel workers) and without JIT. The PL/pgSQL function
# must count the same rows as the extension.
#
# usage: pg_virtualenv bench/postgresql_benchmark.sh [ROWS [ROUNDS]]
# (with the extension installed: make -C postgresql install)
set -euo pipefail
rows=${1:-1000000}
rounds=${2:-5}
export LC_ALL=C

codes() {
    awk -v n="$rows" -f "$(dirname "$0")/random_codes.awk"
}

psql -q -v ON_ERROR_STOP=1 <<'SQL'
SET client_min_messages = warning;
DROP TABLE IF EXISTS t;
DROP FUNCTION IF EXISTS plpgsql_check_digit_is_valid(text);
CREATE EXTENSION IF NOT EXISTS checkdigit;
CREATE TABLE t (id bigint GENERATED ALWAYS AS IDENTITY, code text NOT NULL);

-- The rule as a PL/pgSQL user writes it.
CREATE FUNCTION plpgsql_check_digit_is_valid(code text) RETURNS boolean
LANGUAGE plpgsql IMMUTABLE STRICT PARALLEL SAFE AS $$
DECLARE
    last integer := length(code) - 1;
    byte integer;
    value integer;
    sum integer := 0;
BEGIN
    IF last < 0 THEN
        RETURN false;
    END IF;
    FOR i IN 1..last LOOP
        byte := ascii(substr(code, i, 1));
        IF byte IN (42, 45, 48) THEN
            value := 0;
        ELSIF byte BETWEEN 49 AND 57 THEN
            value := byte - 48;
        ELSIF (byte | 32) BETWEEN 97 AND 122 THEN
            value := (byte | 32) % 10;
        ELSE
            RETURN false;
        END IF;
        IF i % 2 = 1 THEN
            value := 2 * value;
            IF value > 9 THEN
                value := value - 9;
            END IF;
        END IF;
        sum := sum + value;
    END LOOP;
    RETURN right(code, 1) = chr(48 + sum % 10);
END
$$;
SQL
codes | psql -q -v ON_ERROR_STOP=1 -c "COPY t (code) FROM STDIN"

psql -q -v ON_ERROR_STOP=1 -v rounds="$rounds" <<'SQL'
-- Half the codes get their check character in place of their last character.
UPDATE t SET code = check_digit_append(left(code, -1)) WHERE id % 2 = 0;
VACUUM ANALYZE t;
SET max_parallel_workers_per_gather = 0;
SET jit = off;
SET benchmark.rounds = :rounds;

CREATE TEMPORARY TABLE timing (condition text, round integer, count bigint, ms double precision);
DO $$
DECLARE
    conditions text[] := ARRAY['check_digit_is_valid(code)', 'length(code) > 0',
                               'plpgsql_check_digit_is_valid(code)'];
    condition text;
    started timestamptz;
    counted bigint;
BEGIN
    -- A first round that is not counted reads the table into the cache.
    FOR round IN 0..current_setting('benchmark.rounds')::integer LOOP
        FOREACH condition IN ARRAY conditions LOOP
            started := clock_timestamp();
            EXECUTE 'SELECT count(*) FROM t WHERE ' || condition INTO counted;
            IF round > 0 THEN
                INSERT INTO timing VALUES (condition, round, counted,
                    1000 * extract(epoch FROM clock_timestamp() - started));
            END IF;
        END LOOP;
    END LOOP;
END
$$;

\echo :rounds 'rounds: the median time of each, and its ratio to length(code) > 0'
WITH medians AS (
    SELECT condition, min(count) AS count,
           percentile_cont(0.5) WITHIN GROUP (ORDER BY ms) AS ms
    FROM timing GROUP BY condition
)
SELECT condition, count, round(ms::numeric, 1) AS median_ms,
       round((ms / (SELECT ms FROM medians WHERE condition = 'length(code) > 0'))::numeric, 2)
           AS to_length
FROM medians
ORDER BY ms;

-- The PL/pgSQL rule must agree with the extension on every row.
DO $$
BEGIN
    IF EXISTS (SELECT FROM t WHERE check_digit_is_valid(code)
                                   IS DISTINCT FROM plpgsql_check_digit_is_valid(code)) THEN
        RAISE EXCEPTION 'the PL/pgSQL function and the extension disagree';
    END IF;
END
$$;
SQL
