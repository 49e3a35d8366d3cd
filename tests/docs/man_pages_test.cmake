# Renders every page in MAN_DIR (the build's man/) with `man -l`, with groff's warnings on, and
# fails on any message: an unknown macro, a line that cannot be broken, or a page it cannot open
# (a `.so` request that only resolves inside an installed manual). Run with -D MAN=...
# -D MAN_DIR=...
set(ENV{MANWIDTH} 80)
file(GLOB pages ${MAN_DIR}/*.[1-9])
if(NOT pages)
    message(FATAL_ERROR "no pages in ${MAN_DIR}")
endif()
foreach(page IN LISTS pages)
    execute_process(COMMAND ${MAN} --warnings -l ${page}
        OUTPUT_VARIABLE text ERROR_VARIABLE messages RESULT_VARIABLE result)
    if(NOT result EQUAL 0 OR NOT messages STREQUAL "" OR text STREQUAL "")
        message(FATAL_ERROR "man -l ${page}: status ${result}, messages:\n${messages}")
    endif()
endforeach()
list(LENGTH pages count)
message(STATUS "${count} pages render without a warning")
