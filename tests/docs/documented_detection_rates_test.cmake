# Fails unless each document quotes the detection_rates program's output whole, line for line. A
# man page writes "-" as "\-", which is undone before the comparison. Run with -D PROGRAM=...
# -D DOCUMENTS=...
execute_process(COMMAND ${PROGRAM} OUTPUT_VARIABLE output RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR output STREQUAL "")
    message(FATAL_ERROR "${PROGRAM} failed (${result})")
endif()
foreach(document IN LISTS DOCUMENTS)
    file(READ ${document} text)
    string(REPLACE "\\-" "-" text "${text}")
    string(FIND "${text}" "${output}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "${document} does not quote what ${PROGRAM} prints:\n${output}")
    endif()
endforeach()
message(STATUS "the documents quote:\n${output}")
