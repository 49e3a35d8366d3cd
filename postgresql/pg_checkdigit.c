/* The extension's SQL functions: a thin layer over the library's C functions. text and bytea are
 * both a varlena, a length and bytes, so each function serves both types. */
#include "postgres.h"

#include "fmgr.h"
#include "utils/builtins.h"
#include "utils/memutils.h"

#include "check_digit.h"

PG_MODULE_MAGIC;

/* No value the server holds is longer than MaxAllocSize, so every length fits the 32-bit length of
 * compute_check_digit and the answer is exact up to the largest value. */
StaticAssertDecl(MaxAllocSize <= PG_INT32_MAX, "a value's length fits in int32");

/* The check character of a value's bytes. */
static char check_character(const struct varlena* code) {
    return compute_check_digit(VARDATA_ANY(code), (int32)VARSIZE_ANY_EXHDR(code));
}

PG_FUNCTION_INFO_V1(pg_check_digit);
Datum pg_check_digit(PG_FUNCTION_ARGS) {
    /* Detoasted into the row's memory, and freed here at once, since a value may be 1 GB. */
    struct varlena* code = PG_GETARG_VARLENA_PP(0);
    const char check = check_character(code);

    PG_FREE_IF_COPY(code, 0);
    PG_RETURN_TEXT_P(cstring_to_text_with_len(&check, 1));
}

PG_FUNCTION_INFO_V1(pg_check_digit_is_valid);
Datum pg_check_digit_is_valid(PG_FUNCTION_ARGS) {
    struct varlena* code = PG_GETARG_VARLENA_PP(0);
    const bool valid = check_digit_is_valid(VARDATA_ANY(code), VARSIZE_ANY_EXHDR(code)) != 0;

    PG_FREE_IF_COPY(code, 0);
    PG_RETURN_BOOL(valid);
}

/* The result has the argument's type, text or bytea, as the function's SQL declaration says. A
 * code of the largest length has no room for one more byte: palloc raises the error. */
PG_FUNCTION_INFO_V1(pg_check_digit_append);
Datum pg_check_digit_append(PG_FUNCTION_ARGS) {
    struct varlena* code = PG_GETARG_VARLENA_PP(0);
    const Size length = VARSIZE_ANY_EXHDR(code);
    struct varlena* appended = palloc(VARHDRSZ + length + 1);

    SET_VARSIZE(appended, VARHDRSZ + length + 1);
    memcpy(VARDATA(appended), VARDATA_ANY(code), length);
    VARDATA(appended)[length] = check_character(code);
    PG_FREE_IF_COPY(code, 0);
    PG_RETURN_POINTER(appended);
}
