-- The three functions over the edge cases, for text and bytea alike.
CREATE EXTENSION checkdigit;

-- The table of cases that the tests of every form share, read from the source tree: each code's
-- bytes (a \xHH there is the byte HH), its check character and a note.
\getenv abs_srcdir PG_ABS_SRCDIR
\set cases_file :abs_srcdir/../tests/check_digit_cases.tsv
\set table `cat :'cases_file'`
CREATE TEMP TABLE cases AS
SELECT coalesce((SELECT string_agg(coalesce(decode(part[1], 'hex'), convert_to(part[2], 'UTF8')),
                                   '' ORDER BY n)
                 FROM regexp_matches(fields[1], '\\x([0-9A-Fa-f]{2})|([^\\]+)', 'g')
                     WITH ORDINALITY AS parts(part, n)), '') AS code,
       fields[2] AS check_character, fields[3] AS note
FROM (SELECT string_to_array(line, E'\t') AS fields, row_number() OVER (ORDER BY n) AS row
      FROM regexp_split_to_table(:'table', E'\n') WITH ORDINALITY AS lines(line, n)
      WHERE line <> '' AND line NOT LIKE '#%') AS rows
WHERE row > 1; -- after the header

-- The code as text too, where the database can hold its bytes: UTF-8, without a zero byte.
CREATE FUNCTION pg_temp.as_text(code bytea) RETURNS text LANGUAGE plpgsql AS $$
BEGIN
    RETURN convert_from(code, 'UTF8');
EXCEPTION WHEN character_not_in_repertoire THEN
    RETURN NULL;
END $$;
CREATE TEMP VIEW case_forms AS SELECT *, pg_temp.as_text(code) AS text FROM cases;
SELECT count(*) > 0 AS cases_read, count(text) > 0 AS some_as_text FROM case_forms;

-- Each code's check character, and the code with it appended, which then verifies (unless it
-- is ?), as bytea and as text: the cases where any of them is not what the table says.
SELECT note, check_character, check_digit(code) AS of_bytes, check_digit(text) AS of_text,
       check_digit_append(code) AS appended_bytes, check_digit_append(text) AS appended_text
FROM case_forms
WHERE check_digit(code) <> check_character
   OR check_digit_append(code) <> code || convert_to(check_character, 'UTF8')
   OR check_digit_is_valid(check_digit_append(code)) <> (check_character <> '?')
   OR check_digit(text) <> check_character
   OR check_digit_append(text) <> text || check_character
   OR check_digit_is_valid(check_digit_append(text)) <> (check_character <> '?');

-- Verifying: the last character must be the check character of the rest.
SELECT code, check_digit_is_valid(code), check_digit_is_valid(convert_to(code, 'UTF8')) AS of_bytes
FROM (VALUES (''), ('0'), ('00'), ('124'), ('125'), ('DE-12*ab9'), ('DE-12*ab8'), ('DE-12*Ab9'),
             ('x?1?'), ('?'), ('1 2?')) AS cases(code);

-- NULL in, NULL out.
SELECT check_digit(NULL::text) IS NULL, check_digit(NULL::bytea) IS NULL,
       check_digit_is_valid(NULL::text) IS NULL, check_digit_is_valid(NULL::bytea) IS NULL,
       check_digit_append(NULL::text) IS NULL, check_digit_append(NULL::bytea) IS NULL;

-- A literal of no type is text.
SELECT check_digit('12'), pg_typeof(check_digit_append('12')) AS appended_type;

-- bytea, byte for byte: a zero byte is unsupported like any other.
SELECT check_digit('\x310032'::bytea) AS zero_inside, check_digit('\x3132'::bytea) AS "12",
       check_digit_append('\x3132'::bytea) AS appended, check_digit_append(''::bytea) AS empty;

-- Every byte value alone, 32 a line: '?' marks the unsupported ones.
SELECT b / 32 * 32 AS first_byte,
       string_agg(check_digit(set_byte('\x00'::bytea, 0, b)), '' ORDER BY b) AS check_characters
FROM generate_series(0, 255) AS b
GROUP BY b / 32
ORDER BY 1;

-- Every byte value after the code 12, whose check character is 4: only that byte verifies.
SELECT array_agg(b) AS valid_last_bytes
FROM generate_series(0, 255) AS b
WHERE check_digit_is_valid('\x3132'::bytea || set_byte('\x00'::bytea, 0, b));

-- The functions are what CHECK constraints, generated columns and indexes need.
SELECT proname, pg_get_function_identity_arguments(oid) AS arguments, provolatile, proisstrict,
       proparallel
FROM pg_proc
WHERE proname LIKE 'check_digit%'
ORDER BY proname, arguments;
