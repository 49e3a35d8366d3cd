-- The three functions over the edge cases, for text and bytea alike.
CREATE EXTENSION checkdigit;

-- Each code, its check character, and the code with it appended, which then verifies.
SELECT code, check_digit(code), check_digit(convert_to(code, 'UTF8')) AS of_bytes,
       check_digit_append(code), check_digit_is_valid(check_digit_append(code)) AS appended_valid
FROM (VALUES (''), ('0'), ('-'), ('*'), ('-*0'), ('1'), ('5'), ('9'), ('09'), ('-5'), ('12'),
             ('12345'), ('A'), ('a'), ('Z'), ('z'), ('d'), ('HELLO'), ('hello'), ('0123456789'),
             ('79927398713'), ('4111111111111111'), ('DE-12*ab'), ('1 2'), ('12+'), ('x?1'))
    AS cases(code);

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

-- Any character outside ASCII is unsupported, whatever its bytes in the database's encoding.
SELECT code, check_digit(code), check_digit_append(code)
FROM (VALUES ('ä'), ('1ä'), ('Ä12'), ('12€'), ('日本')) AS cases(code);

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
