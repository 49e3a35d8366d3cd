# Runs the sqlite3 shell on SCRIPT with the module MODULE loaded, and compares what it prints with
# EXPECTED.out and its error messages with EXPECTED.err; what it printed is left in ACTUAL.out and
# ACTUAL.err. The script's rejected rows make the shell's exit status 1.
execute_process(COMMAND ${SQLITE3} -batch :memory: -cmd ".load ${MODULE}"
    INPUT_FILE ${SCRIPT} OUTPUT_VARIABLE output ERROR_VARIABLE errors RESULT_VARIABLE status)
file(WRITE ${ACTUAL}.out "${output}")
file(WRITE ${ACTUAL}.err "${errors}")
file(READ ${EXPECTED}.out expected_output)
file(READ ${EXPECTED}.err expected_errors)
if(NOT status EQUAL 1 OR NOT output STREQUAL expected_output OR NOT errors STREQUAL expected_errors)
    message(FATAL_ERROR "sqlite3 exited with ${status} and printed ${ACTUAL}.out and .err, "
        "not ${EXPECTED}.out and .err:\n${output}${errors}")
endif()
