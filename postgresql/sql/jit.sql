-- The same answers when the server compiles the query, inlining the functions from their bitcode.
SET jit = on;
SET jit_above_cost = 0;
SET jit_inline_above_cost = 0;
SET jit_optimize_above_cost = 0;

-- EXPLAIN shows what JIT did only with the costs, which are no part of the answer.
CREATE FUNCTION jit_options(query text) RETURNS SETOF text LANGUAGE plpgsql AS $$
DECLARE
    line text;
BEGIN
    FOR line IN EXECUTE 'EXPLAIN (ANALYZE, TIMING OFF, SUMMARY OFF) ' || query LOOP
        IF line LIKE '%Options:%' THEN
            RETURN NEXT trim(line);
        END IF;
    END LOOP;
END
$$;

SELECT jit_options('SELECT count(*) FROM generate_series(1, 10000) AS n '
                   'WHERE check_digit_is_valid(n::text)');
SELECT count(*) FILTER (WHERE check_digit(number) = '7') AS seven,
       count(*) FILTER (WHERE check_digit_is_valid(number)) AS valid,
       max(check_digit_append(number)) AS last
FROM (SELECT n::text AS number FROM generate_series(1, 10000) AS n) AS numbers;
RESET ALL;
