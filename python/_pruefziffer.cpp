// The extension module pruefziffer._pruefziffer: the library's C functions for Python. It only
// turns Python objects into bytes and check characters back into Python objects; every check
// character comes from the library.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "check_digit.h"
#include "line_failure.h"

#include <cmath>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// Below this many bytes the computation takes less time than handing the GIL over and back can
// cost, so only longer codes let other threads run meanwhile.
constexpr Py_ssize_t gil_release_length = Py_ssize_t{64} * 1024;

// The bytes of a code: a str's UTF-8 form, in which every character outside ASCII is bytes of
// 0x80 and above and so unsupported, or the buffer of a bytes-like object. What `data` points
// into stays alive and unchanged in size as long as the code_bytes does.
struct code_bytes {
    const char* data = nullptr;
    Py_ssize_t length = 0;
    Py_buffer view; // filled in, and released, only when holds_view
    bool holds_view = false;
    PyObject* encoded = nullptr; // a str's UTF-8 form made here, when the str holds a surrogate

    code_bytes() = default;
    code_bytes(const code_bytes&) = delete;
    code_bytes& operator=(const code_bytes&) = delete;
    ~code_bytes() {
        if (holds_view) {
            PyBuffer_Release(&view);
        }
        Py_XDECREF(encoded);
    }
};

// Raises a TypeError whose message begins with where the value was given: "compute() argument",
// or "compute_many() item 3" when `item` is its index in compute_many's iterable (-1 otherwise).
void refuse(const char* function, Py_ssize_t item, const char* format, ...) {
    PyObject* where = item < 0 ? PyUnicode_FromFormat("%s() argument", function)
                               : PyUnicode_FromFormat("%s() item %zd", function, item);
    if (where == nullptr) {
        return;
    }
    std::va_list arguments;
    va_start(arguments, format);
    PyObject* what = PyUnicode_FromFormatV(format, arguments);
    va_end(arguments);
    if (what != nullptr) {
        PyErr_Format(PyExc_TypeError, "%U %U", where, what);
        Py_DECREF(what);
    }
    Py_DECREF(where);
}

// The name of an object's type, as a new reference. It comes from the type object itself: the
// attribute __name__ may be anything that a metaclass makes it.
PyObject* type_name(PyObject* object) {
    return PyType_GetName(Py_TYPE(object));
}

// Raises the TypeError for a value that is not a code at all, naming its type.
void refuse_type(PyObject* code, const char* function, Py_ssize_t item) {
    PyObject* name = type_name(code);
    if (name == nullptr) {
        return;
    }
    // PyType_GetName gives the type's own name, a str, which %S shows as it is.
    refuse(function, item, "must be str or a bytes-like object, not '%S'", name);
    Py_DECREF(name);
}

// Whether `code` is pandas' missing value, pandas.NA, known by its type's module and name, so
// that pandas need not be imported to see it. An error while looking is no match.
bool is_pandas_na(PyObject* code) {
    PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(code));
    PyObject* name = PyType_GetQualName(Py_TYPE(code));
    PyObject* module = PyObject_GetAttrString(type, "__module__");
    const bool matches = name != nullptr && module != nullptr && PyUnicode_Check(module) != 0 &&
                         PyUnicode_CompareWithASCIIString(name, "NAType") == 0 &&
                         PyUnicode_CompareWithASCIIString(module, "pandas._libs.missing") == 0;
    Py_XDECREF(name);
    Py_XDECREF(module);
    PyErr_Clear();
    return matches;
}

// None, a float NaN (what a reader of tables gives for an empty cell) and pandas.NA (what pandas'
// own string type gives) stand for a missing value: the message says so rather than only that
// they are not text.
bool refuse_missing(PyObject* code, const char* function, Py_ssize_t item) {
    const char* missing = nullptr;
    if (code == Py_None) {
        missing = "None";
    } else if (PyFloat_Check(code) && std::isnan(PyFloat_AsDouble(code))) {
        missing = "NaN";
    } else if (is_pandas_na(code)) {
        missing = "pandas.NA";
    } else {
        return false;
    }
    refuse(function, item, "is missing (%s): a code must be str or a bytes-like object", missing);
    return true;
}

// Whether a buffer's items are bytes: the formats B, b and c, with or without a byte order,
// which one byte does not have. A buffer of wider items (array('i'), most numpy arrays) is no
// code, though it has bytes too.
bool holds_bytes(const Py_buffer& view) {
    const char* format = view.format == nullptr ? "B" : view.format;
    if (*format != '\0' && std::strchr("@=<>!", *format) != nullptr) {
        ++format;
    }
    return std::strcmp(format, "B") == 0 || std::strcmp(format, "b") == 0 ||
           std::strcmp(format, "c") == 0;
}

// Takes the buffer of `code` into `bytes`; false, with a TypeError set, when its items are not
// bytes or do not lie in one piece.
bool get_buffer(PyObject* code, const char* function, Py_ssize_t item, code_bytes& bytes) {
    if (PyObject_GetBuffer(code, &bytes.view, PyBUF_RECORDS_RO) != 0) {
        return false;
    }
    bytes.holds_view = true;
    if (!holds_bytes(bytes.view) || PyBuffer_IsContiguous(&bytes.view, 'C') == 0) {
        PyObject* name = type_name(code);
        if (name == nullptr) {
            return false;
        }
        if (holds_bytes(bytes.view)) {
            refuse(function, item,
                   "must be str or a contiguous bytes-like object, not a "
                   "non-contiguous '%S'",
                   name);
        } else {
            refuse(function, item,
                   "must be str or a bytes-like object of bytes, not '%S' "
                   "with items of format '%s'",
                   name, bytes.view.format);
        }
        Py_DECREF(name);
        return false;
    }
    bytes.data = static_cast<const char*>(bytes.view.buf);
    bytes.length = bytes.view.len;
    return true;
}

// The UTF-8 form of a str with a lone surrogate, which the strict codec refuses. The surrogate's
// bytes are 0x80 and above like those of any other character outside ASCII.
bool encode_with_surrogates(PyObject* text, code_bytes& bytes) {
    bytes.encoded = PyUnicode_AsEncodedString(text, "utf-8", "surrogatepass");
    char* data = nullptr;
    if (bytes.encoded == nullptr ||
        PyBytes_AsStringAndSize(bytes.encoded, &data, &bytes.length) != 0) {
        return false;
    }
    bytes.data = data;
    return true;
}

// Points `bytes` at the bytes of `code`; false, with an exception set, when it has none.
bool get_code_bytes(PyObject* code, const char* function, Py_ssize_t item, code_bytes& bytes) {
    // bytes, the commonest bytes-like type, has no need of the buffer protocol's bookkeeping.
    if (PyBytes_CheckExact(code)) {
        char* data = nullptr;
        PyBytes_AsStringAndSize(code, &data, &bytes.length);
        bytes.data = data;
        return true;
    }
    if (PyUnicode_Check(code)) {
        // An ASCII str already holds its UTF-8 form, so this copies nothing.
        bytes.data = PyUnicode_AsUTF8AndSize(code, &bytes.length);
        if (bytes.data != nullptr) {
            return true;
        }
        if (PyErr_ExceptionMatches(PyExc_UnicodeEncodeError) == 0) {
            return false;
        }
        PyErr_Clear();
        return encode_with_surrogates(code, bytes);
    }
    if (PyObject_CheckBuffer(code) == 0) {
        if (!refuse_missing(code, function, item)) {
            refuse_type(code, function, item);
        }
        return false;
    }
    return get_buffer(code, function, item, bytes);
}

// Runs `work` over a code of `length` bytes, without the GIL when the code is long.
template <typename Work>
auto run_over_code(Py_ssize_t length, Work work) {
    if (length < gil_release_length) {
        return work();
    }
    PyThreadState* const thread = PyEval_SaveThread();
    const auto result = work();
    PyEval_RestoreThread(thread);
    return result;
}

// The check character of the bytes. A code longer than compute_check_digit's 32-bit length goes
// through the state functions, which take a length of any size.
char check_character(const code_bytes& bytes) {
    return run_over_code(bytes.length, [&bytes] {
        if (bytes.length <= INT32_MAX) {
            return compute_check_digit(bytes.data, static_cast<int32_t>(bytes.length));
        }
        check_digit_state state;
        check_digit_init(&state);
        check_digit_feed(&state, bytes.data, static_cast<std::size_t>(bytes.length));
        return check_digit_finish(&state);
    });
}

// The module's own objects: the str of each check character, made once, so that a result costs
// no allocation. '0' to '9' are at their digit's index, '?' after them.
constexpr char check_characters[] = "0123456789?";

struct module_state {
    PyObject* checks[sizeof check_characters - 1];
};

module_state& state_of(PyObject* module) {
    return *static_cast<module_state*>(PyModule_GetState(module));
}

// The str of a check character, as a new reference.
PyObject* check_object(const module_state& state, char check) {
    PyObject* object = state.checks[check == '?' ? 10 : check - '0'];
    Py_INCREF(object);
    return object;
}

// Sets `check` to the check character of `code`; false, with an exception set, when `code` has no
// bytes.
bool compute_check(PyObject* code, const char* function, Py_ssize_t item, char& check) {
    code_bytes bytes;
    if (!get_code_bytes(code, function, item, bytes)) {
        return false;
    }
    check = check_character(bytes);
    return true;
}

PyObject* compute(PyObject* module, PyObject* code) {
    char check = 0;
    if (!compute_check(code, "compute", -1, check)) {
        return nullptr;
    }
    return check_object(state_of(module), check);
}

PyObject* is_valid(PyObject* /*module*/, PyObject* code_with_check) {
    code_bytes bytes;
    if (!get_code_bytes(code_with_check, "is_valid", -1, bytes)) {
        return nullptr;
    }
    const int valid = run_over_code(bytes.length, [&bytes] {
        return check_digit_is_valid(bytes.data, static_cast<std::size_t>(bytes.length));
    });
    return PyBool_FromLong(valid);
}

PyObject* first_unsupported(PyObject* /*module*/, PyObject* code) {
    code_bytes bytes;
    if (!get_code_bytes(code, "first_unsupported", -1, bytes)) {
        return nullptr;
    }
    // The characters before the first unsupported one are ASCII, one byte each, so its index in
    // bytes is its index in a str too.
    const std::size_t index = run_over_code(bytes.length, [&bytes] {
        return check_digit_first_unsupported(bytes.data, static_cast<std::size_t>(bytes.length));
    });
    return PyLong_FromSize_t(index);
}

// The unsupported character of a code as a Python object, code[index] as it would be: for a str
// its character, and for a bytes-like object its byte as an int.
PyObject* unsupported_character(PyObject* code, std::size_t index, unsigned char byte) {
    if (PyUnicode_Check(code)) {
        const Py_UCS4 character = PyUnicode_ReadChar(code, static_cast<Py_ssize_t>(index));
        return character == static_cast<Py_UCS4>(-1) && PyErr_Occurred() != nullptr
                   ? nullptr
                   : PyUnicode_FromOrdinal(static_cast<int>(character));
    }
    return PyLong_FromLong(byte);
}

// Why a code with its check character fails, or None when it holds: ("empty",), ("expected",
// check) or ("unsupported", index, character), in the words of the exceptions that validate()
// raises. The reasons are those of checkdigit-batch --check, from the same function.
PyObject* failure(PyObject* module, PyObject* code_with_check) {
    code_bytes bytes;
    if (!get_code_bytes(code_with_check, "validate", -1, bytes)) {
        return nullptr;
    }
    struct verdict {
        bool holds;
        Failure failure;
    };
    const verdict found = run_over_code(bytes.length, [&bytes] {
        const std::string_view line(bytes.data, static_cast<std::size_t>(bytes.length));
        if (checkdigit::is_valid(line)) {
            return verdict{true, {}};
        }
        // The check character of the code before the last character; an empty line has none.
        const char check =
            line.empty()
                ? '?'
                : checkdigit::compute_check_digit(std::string_view(line.data(), line.size() - 1));
        return verdict{false, failure_of(line.size(), first_unsupported_in(line), check)};
    });
    if (found.holds) {
        Py_RETURN_NONE;
    }
    switch (found.failure.kind) {
    case Failure::Kind::expected:
        return Py_BuildValue("(sN)", "expected",
                             check_object(state_of(module), found.failure.expected));
    case Failure::Kind::unsupported: {
        // As in first_unsupported(): the characters before it are ASCII, one byte each, so its
        // place in the bytes is its index in a str too.
        const std::size_t index = static_cast<std::size_t>(found.failure.unsupported.column - 1);
        PyObject* character =
            unsupported_character(code_with_check, index, found.failure.unsupported.byte);
        return character == nullptr ? nullptr
                                    : Py_BuildValue("(snN)", "unsupported",
                                                    static_cast<Py_ssize_t>(index), character);
    }
    case Failure::Kind::empty:
        break;
    }
    return Py_BuildValue("(s)", "empty");
}

// The bytes followed by `check`, as a bytearray or as bytes.
PyObject* joined_bytes(const code_bytes& bytes, char check, bool as_bytearray) {
    PyObject* joined = as_bytearray ? PyByteArray_FromStringAndSize(nullptr, bytes.length + 1)
                                    : PyBytes_FromStringAndSize(nullptr, bytes.length + 1);
    if (joined == nullptr) {
        return nullptr;
    }
    char* out = as_bytearray ? PyByteArray_AsString(joined) : PyBytes_AsString(joined);
    std::memcpy(out, bytes.data, static_cast<std::size_t>(bytes.length));
    out[bytes.length] = check;
    return joined;
}

PyObject* append(PyObject* module, PyObject* code) {
    code_bytes bytes;
    if (!get_code_bytes(code, "append", -1, bytes)) {
        return nullptr;
    }
    const char check = check_character(bytes);
    if (!PyUnicode_Check(code)) {
        return joined_bytes(bytes, check, PyByteArray_Check(code));
    }
    PyObject* suffix = check_object(state_of(module), check);
    PyObject* joined = PyUnicode_Concat(code, suffix);
    Py_DECREF(suffix);
    return joined;
}

// Appends to `checks` the str of the check character of each code that `iterator` yields; false,
// with an exception set, at the first code that has none or when the iterator fails.
bool append_checks(const module_state& state, PyObject* iterator, PyObject* checks) {
    Py_ssize_t item = 0;
    while (PyObject* code = PyIter_Next(iterator)) {
        char check = 0;
        const bool computed = compute_check(code, "compute_many", item, check);
        Py_DECREF(code);
        if (!computed) {
            return false;
        }
        PyObject* object = check_object(state, check);
        const int appended = PyList_Append(checks, object);
        Py_DECREF(object);
        if (appended != 0) {
            return false;
        }
        ++item;
    }
    return PyErr_Occurred() == nullptr;
}

// Whether `codes` is what compute() takes as one code: a str, or a buffer of bytes (bytes,
// bytearray, memoryview, mmap, array('B'), ...). Iterated, it would give a check character for
// each character or byte. A buffer of other items, or one that cannot be read as a buffer (a
// numpy array of objects), is no code and may well be a sequence of codes.
bool is_one_code(PyObject* codes) {
    if (PyUnicode_Check(codes) || PyBytes_Check(codes)) {
        return true;
    }
    if (PyObject_CheckBuffer(codes) == 0) {
        return false;
    }
    Py_buffer view;
    if (PyObject_GetBuffer(codes, &view, PyBUF_RECORDS_RO) != 0) {
        PyErr_Clear();
        return false;
    }
    const bool bytes = holds_bytes(view);
    PyBuffer_Release(&view);
    return bytes;
}

PyObject* compute_many(PyObject* module, PyObject* codes) {
    if (is_one_code(codes)) {
        PyObject* name = type_name(codes);
        if (name != nullptr) {
            PyErr_Format(PyExc_TypeError,
                         "compute_many() argument must be an iterable of codes, not one code "
                         "('%S'): use compute() for one",
                         name);
            Py_DECREF(name);
        }
        return nullptr;
    }
    PyObject* iterator = PyObject_GetIter(codes);
    if (iterator == nullptr) {
        return nullptr;
    }
    PyObject* checks = PyList_New(0);
    if (checks != nullptr && !append_checks(state_of(module), iterator, checks)) {
        Py_CLEAR(checks);
    }
    Py_DECREF(iterator);
    return checks;
}

PyDoc_STRVAR(compute_doc,
             "compute($module, code, /)\n--\n\n"
             "Return the check character of code: '0' to '9', or '?' when code holds a\n"
             "character other than a digit, an ASCII letter, '*' or '-'.\n\n"
             "code is a str, in which any character outside ASCII gives '?', or a bytes-like\n"
             "object (bytes, bytearray, memoryview, ...) taken byte for byte, in which a zero\n"
             "byte or a byte above 0x7F gives '?'.");

PyDoc_STRVAR(is_valid_doc,
             "is_valid($module, code_with_check, /)\n--\n\n"
             "Return True when the last character of code_with_check is the check character\n"
             "of the characters before it. An empty code is never valid, nor is a code with an\n"
             "unsupported character, whatever its last character ('?' included).\n\n"
             "code_with_check is a str or a bytes-like object, as for compute().");

PyDoc_STRVAR(first_unsupported_doc,
             "first_unsupported($module, code, /)\n--\n\n"
             "Return the index of the first character of code that no code may hold, where\n"
             "the check character turns to '?', or len(code) when there is none.\n\n"
             "code is a str or a bytes-like object, as for compute().");

PyDoc_STRVAR(append_doc,
             "append($module, code, /)\n--\n\n"
             "Return code followed by its check character, as compute() gives it.\n\n"
             "A str gives a str, a bytearray a bytearray, and any other bytes-like object\n"
             "bytes.");

PyDoc_STRVAR(compute_many_doc,
             "compute_many($module, codes, /)\n--\n\n"
             "Return a list with the check character of each code in the iterable codes,\n"
             "as compute() gives it, computed in one loop in C. The codes may mix str and\n"
             "bytes-like objects; a single code, as compute() takes it, is refused.");

PyDoc_STRVAR(failure_doc,
             "_failure($module, code_with_check, /)\n--\n\n"
             "Return None when code_with_check holds, as for is_valid(), or why it does not, for\n"
             "validate() to raise: ('empty',), ('expected', check) or ('unsupported', index,\n"
             "character), where character is code_with_check[index].");

PyMethodDef methods[] = {
    {"compute", compute, METH_O, compute_doc},
    {"is_valid", is_valid, METH_O, is_valid_doc},
    {"append", append, METH_O, append_doc},
    {"first_unsupported", first_unsupported, METH_O, first_unsupported_doc},
    {"compute_many", compute_many, METH_O, compute_many_doc},
    {"_failure", failure, METH_O, failure_doc},
    {nullptr, nullptr, 0, nullptr},
};

int exec_module(PyObject* module) {
    module_state& state = state_of(module);
    for (std::size_t index = 0; index < sizeof check_characters - 1; ++index) {
        state.checks[index] = PyUnicode_FromStringAndSize(&check_characters[index], 1);
        if (state.checks[index] == nullptr) {
            return -1;
        }
    }
    return PyModule_AddStringConstant(module, "__version__", CHECK_DIGIT_VERSION_STRING);
}

int traverse_module(PyObject* module, visitproc visit, void* arg) {
    for (PyObject* check : state_of(module).checks) {
        Py_VISIT(check);
    }
    return 0;
}

int clear_module(PyObject* module) {
    for (PyObject*& check : state_of(module).checks) {
        Py_CLEAR(check);
    }
    return 0;
}

void free_module(void* module) {
    clear_module(static_cast<PyObject*>(module));
}

PyModuleDef_Slot slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(exec_module)},
// The module's state is made once and never changed, so a free-threaded CPython may leave its GIL
// off. The slot exists from 3.13 on; the 3.11 limited API, which a free-threaded CPython does not
// build with, has none.
#ifdef Py_mod_gil
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
#endif
    {0, nullptr},
};

PyModuleDef module_definition = {
    PyModuleDef_HEAD_INIT,
    "pruefziffer._pruefziffer",
    "The library's check-character functions; import them from pruefziffer.",
    sizeof(module_state),
    methods,
    slots,
    traverse_module,
    clear_module,
    free_module,
};

} // namespace

PyMODINIT_FUNC PyInit__pruefziffer() {
    return PyModuleDef_Init(&module_definition);
}
