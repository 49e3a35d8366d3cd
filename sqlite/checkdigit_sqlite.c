/* The SQLite extension: check_digit, check_digit_is_valid and check_digit_append as SQL functions,
 * a thin layer over the library's C functions. A BLOB is read byte for byte; any other value as
 * SQLite turns it into text, in UTF-8. */
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

#include "check_digit.h"

#include <string.h>

/* The module is built with hidden visibility: the entry point alone is exported. */
#if defined(_WIN32)
#define CHECKDIGIT_SQLITE_EXPORT __declspec(dllexport)
#else
#define CHECKDIGIT_SQLITE_EXPORT __attribute__((visibility("default")))
#endif

/* Takes the bytes of a function's argument and their count. 0 when there are none to take: the
 * argument is NULL, and so is the result until one is set, or SQLite ran out of memory turning it
 * into text, and the error is set. An empty BLOB has no bytes, and a count of 0. */
static int take_bytes(sqlite3_context* context, sqlite3_value* value, const char** bytes,
                      int* length) {
    switch (sqlite3_value_type(value)) {
    case SQLITE_NULL:
        return 0;
    case SQLITE_BLOB:
        *bytes = (const char*)sqlite3_value_blob(value);
        break;
    default:
        *bytes = (const char*)sqlite3_value_text(value);
        if (*bytes == NULL) {
            sqlite3_result_error_nomem(context);
            return 0;
        }
    }
    /* Asked after the bytes, so that it counts them in the form just taken. */
    *length = sqlite3_value_bytes(value);
    return 1;
}

static void check_digit_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const char* bytes;
    int length;
    char check;
    (void)argc;
    if (take_bytes(context, argv[0], &bytes, &length)) {
        check = compute_check_digit(bytes, length);
        sqlite3_result_text(context, &check, 1, SQLITE_TRANSIENT);
    }
}

static void check_digit_is_valid_function(sqlite3_context* context, int argc,
                                          sqlite3_value** argv) {
    const char* bytes;
    int length;
    (void)argc;
    if (take_bytes(context, argv[0], &bytes, &length)) {
        sqlite3_result_int(context, check_digit_is_valid(bytes, (size_t)length));
    }
}

/* A BLOB gives a BLOB, anything else text. */
static void check_digit_append_function(sqlite3_context* context, int argc, sqlite3_value** argv) {
    const char* bytes;
    int length;
    char* appended;
    (void)argc;
    if (!take_bytes(context, argv[0], &bytes, &length)) {
        return;
    }
    appended = sqlite3_malloc64((sqlite3_uint64)length + 1);
    if (appended == NULL) {
        sqlite3_result_error_nomem(context);
        return;
    }
    if (length > 0) {
        memcpy(appended, bytes, (size_t)length);
    }
    appended[length] = compute_check_digit(bytes, length);
    /* Past SQLite's largest value, these set the error "string or blob too big". */
    if (sqlite3_value_type(argv[0]) == SQLITE_BLOB) {
        sqlite3_result_blob64(context, appended, (sqlite3_uint64)length + 1, sqlite3_free);
    } else {
        sqlite3_result_text64(context, appended, (sqlite3_uint64)length + 1, sqlite3_free,
                              SQLITE_UTF8);
    }
}

/* The entry point, which SQLite derives from the file's name, checkdigit, so that `.load
 * DIR/checkdigit` in the shell or load_extension('DIR/checkdigit') names no entry point.
 * Deterministic and innocuous, the functions serve in CHECK constraints, generated columns and
 * indexes, also where the schema is not trusted. Loaded again, it replaces its functions; SQLite
 * refuses that (SQLITE_BUSY) while a statement runs, as load_extension() in SQL does, and the
 * message says so. */
CHECKDIGIT_SQLITE_EXPORT int sqlite3_checkdigit_init(sqlite3* db, char** error,
                                                     const sqlite3_api_routines* api) {
    static const struct {
        const char* name;
        void (*function)(sqlite3_context*, int, sqlite3_value**);
    } functions[] = {
        {"check_digit", check_digit_function},
        {"check_digit_is_valid", check_digit_is_valid_function},
        {"check_digit_append", check_digit_append_function},
    };
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    size_t i;
    int status = SQLITE_OK;
    SQLITE_EXTENSION_INIT2(api);
    for (i = 0; i < sizeof functions / sizeof functions[0] && status == SQLITE_OK; ++i) {
        status = sqlite3_create_function(db, functions[i].name, 1, flags, NULL,
                                         functions[i].function, NULL, NULL);
        if (status != SQLITE_OK && error != NULL) {
            *error = sqlite3_mprintf("checkdigit: cannot define %s()%s: %s", functions[i].name,
                                     status == SQLITE_BUSY
                                         ? ", which this connection has already and cannot replace "
                                           "while a statement runs"
                                         : "",
                                     sqlite3_errmsg(db));
        }
    }
    return status;
}
