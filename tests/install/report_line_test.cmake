# Fails unless the one-shot tool EXECUTABLE writes the worked example's report line, byte for
# byte (the label's u with umlaut as the one Latin-1 byte FC), and exits with status 15.
# Run with -D EXECUTABLE=...
execute_process(COMMAND ${EXECUTABLE} DE-12*ab OUTPUT_VARIABLE line RESULT_VARIABLE status)
string(HEX "${line}" bytes)
if(NOT status STREQUAL "15" OR NOT bytes STREQUAL "5072fc667a6966666572203d20390a")
    message(FATAL_ERROR "${EXECUTABLE}: got status ${status} and bytes ${bytes}")
endif()
message(STATUS "${EXECUTABLE}: the report line, status 15")
