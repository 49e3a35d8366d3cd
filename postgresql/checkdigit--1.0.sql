-- The check character of a code string, for text (its bytes in the database's encoding) and for
-- bytea (byte for byte). Immutable, strict and parallel safe, so that they serve in CHECK
-- constraints, generated columns and expression indexes.
\echo Use "CREATE EXTENSION checkdigit" to load this file. \quit

-- text and bytea share one C function each: both are a length and bytes.
CREATE FUNCTION check_digit(text) RETURNS text
    AS 'MODULE_PATHNAME', 'pg_check_digit'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION check_digit(bytea) RETURNS text
    AS 'MODULE_PATHNAME', 'pg_check_digit'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION check_digit_is_valid(text) RETURNS boolean
    AS 'MODULE_PATHNAME', 'pg_check_digit_is_valid'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION check_digit_is_valid(bytea) RETURNS boolean
    AS 'MODULE_PATHNAME', 'pg_check_digit_is_valid'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

CREATE FUNCTION check_digit_append(text) RETURNS text
    AS 'MODULE_PATHNAME', 'pg_check_digit_append'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;
CREATE FUNCTION check_digit_append(bytea) RETURNS bytea
    AS 'MODULE_PATHNAME', 'pg_check_digit_append'
    LANGUAGE C IMMUTABLE STRICT PARALLEL SAFE;

COMMENT ON FUNCTION check_digit(text) IS
    'check character of a code: ''0'' to ''9'', or ''?'' for an unsupported character';
COMMENT ON FUNCTION check_digit(bytea) IS
    'check character of a code: ''0'' to ''9'', or ''?'' for an unsupported byte';
COMMENT ON FUNCTION check_digit_is_valid(text) IS
    'whether the last character is the check character of the ones before it';
COMMENT ON FUNCTION check_digit_is_valid(bytea) IS
    'whether the last byte is the check character of the ones before it';
COMMENT ON FUNCTION check_digit_append(text) IS 'the code followed by its check character';
COMMENT ON FUNCTION check_digit_append(bytea) IS 'the code followed by its check character';
