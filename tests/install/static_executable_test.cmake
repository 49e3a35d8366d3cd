# Fails unless the ELF executable is static: no program interpreter (the dynamic loader) to start
# it and no shared library to load. Run with -D READELF=... -D EXECUTABLE=...
execute_process(COMMAND ${READELF} --program-headers --dynamic ${EXECUTABLE}
    OUTPUT_VARIABLE headers RESULT_VARIABLE result)
if(NOT result EQUAL 0 OR NOT headers MATCHES "Program Headers:")
    message(FATAL_ERROR "${READELF} cannot read the program headers of ${EXECUTABLE}")
endif()
if(headers MATCHES "Requesting program interpreter: ([^]\n]+)")
    message(FATAL_ERROR "${EXECUTABLE} is started by the interpreter ${CMAKE_MATCH_1}")
endif()
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]+" needed "${headers}")
if(needed)
    message(FATAL_ERROR "${EXECUTABLE} loads shared libraries: ${needed}")
endif()
message(STATUS "${EXECUTABLE}: static, no interpreter")
