# Fails unless the shared library's dynamic symbol table defines the C functions and nothing
# else: with any internal name exported, one copy of the library could silently take the place of
# another's. Run with -D NM=... -D LIBRARY=...
execute_process(COMMAND ${NM} -D --defined-only --format=just-symbols ${LIBRARY}
    OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${NM} failed on ${LIBRARY}")
endif()
string(REGEX MATCHALL "[^\n]+" symbols "${output}")
list(SORT symbols)
set(expected check_digit_feed check_digit_finish check_digit_first_unsupported check_digit_init
    check_digit_is_valid compute_check_digit)
if(NOT symbols STREQUAL expected)
    message(FATAL_ERROR "${LIBRARY} exports ${symbols}, not ${expected}")
endif()
message(STATUS "exports ${symbols}")
