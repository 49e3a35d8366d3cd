# The rules have one statement, the header's: with the value of a letter changed there, every path
# of the line kernel and both tools give the changed check characters, or the build stops at a
# static_assert. Copies the source tree to WORK_DIR/source, changes the header's letter value,
# builds the tools and the kernel test there, and runs them. Run with -D SOURCE_DIR=...
# -D WORK_DIR=... -D ORIGINAL_BATCH=... (this build's checkdigit-batch) -D GENERATOR=...
# -D C_COMPILER=... -D CXX_COMPILER=...
include(${CMAKE_CURRENT_LIST_DIR}/../install/run_or_fail.cmake)

set(source ${WORK_DIR}/source)
set(build ${WORK_DIR}/build)
file(MAKE_DIRECTORY ${source})
# Copying keeps the files' times, and the header is rewritten only when it differs, so that a
# second run rebuilds nothing.
file(COPY ${SOURCE_DIR}/ DESTINATION ${source}
    REGEX "/(build|\\.git|node_modules|\\.venv)$" EXCLUDE)

file(READ ${SOURCE_DIR}/include/check_digit.h header)
set(rule "lower % 10U")
string(FIND "${header}" "${rule}" at)
if(at EQUAL -1)
    message(FATAL_ERROR "check_digit.h no longer says `${rule}`: change this test with it")
endif()
string(REPLACE "${rule}" "(lower + 1U) % 10U" header "${header}")
file(WRITE ${WORK_DIR}/check_digit.h "${header}")
file(COPY_FILE ${WORK_DIR}/check_digit.h ${source}/include/check_digit.h ONLY_IF_DIFFERENT)

run(${CMAKE_COMMAND} -S ${source} -B ${build} -G ${GENERATOR}
    -D CMAKE_C_COMPILER=${C_COMPILER} -D CMAKE_CXX_COMPILER=${CXX_COMPILER}
    -D CMAKE_BUILD_TYPE=Release -D CMAKE_COMPILE_WARNING_AS_ERROR=ON)
execute_process(
    COMMAND ${CMAKE_COMMAND} --build ${build} --parallel 2
        --target checkdigit checkdigit-batch line_kernel_test
    RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT result EQUAL 0)
    # GCC and newer Clang say "static assertion failed", older Clang "static_assert failed".
    if(output MATCHES "error: static(_assert| assertion) failed")
        message(STATUS "The changed rule stops the build at a static_assert:\n${output}")
        return()
    endif()
    message(FATAL_ERROR "The build with the changed rule failed otherwise:\n${output}")
endif()

# Every path this machine runs, on every byte value at every position, against the changed
# header's constexpr computation.
run(${build}/tests/line_kernel_test --gtest_brief=1)

# Random codes of every class, some with an unsupported '+', and the one-shot tool's answer for
# each. (A process costs time, so the codes are few; the kernel test above has seen every byte.)
set(alphabet "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz*-+")
string(RANDOM LENGTH 1 ALPHABET 0 RANDOM_SEED 19 unused)
set(codes "")
set(checks "")
set(appended "")
set(completed "") # the appended lines whose check is a digit
foreach(i RANGE 1 200)
    string(RANDOM LENGTH 2 ALPHABET 0123456789 length)
    math(EXPR length "${length} % 40 + 1")
    string(RANDOM LENGTH ${length} ALPHABET ${alphabet} code)
    execute_process(COMMAND ${build}/checkdigit ${code} OUTPUT_VARIABLE said)
    string(REGEX MATCH "= (.)\n$" said "${said}")
    set(check "${CMAKE_MATCH_1}")
    string(APPEND codes "${code}\n")
    string(APPEND checks "${check}\n")
    string(APPEND appended "${code}${check}\n")
    if(NOT check STREQUAL "?")
        string(APPEND completed "${code}${check}\n")
    endif()
endforeach()
file(WRITE ${WORK_DIR}/codes.txt "${codes}")
file(WRITE ${WORK_DIR}/completed.txt "${completed}")

# The change must show: most answers differ from those of the unchanged build.
execute_process(COMMAND ${ORIGINAL_BATCH} ${WORK_DIR}/codes.txt OUTPUT_VARIABLE original)
string(REPLACE "\n" ";" original "${original}")
string(REPLACE "\n" ";" changed "${checks}")
set(changes 0)
foreach(check original IN ZIP_LISTS changed original)
    if(NOT check STREQUAL original)
        math(EXPR changes "${changes} + 1")
    endif()
endforeach()
if(changes LESS 100)
    message(FATAL_ERROR "The changed header changed only ${changes} of 200 answers")
endif()

# checkdigit-batch on its fastest path here and, under an emulated processor without AVX2, on its
# SSE2 path: in each mode, the same answers.
set(runners "-")
find_program(QEMU_X86_64 NAMES qemu-x86_64-static qemu-x86_64)
if(CMAKE_HOST_SYSTEM_PROCESSOR MATCHES "x86_64|AMD64" AND QEMU_X86_64)
    list(APPEND runners ${QEMU_X86_64})
endif()
foreach(runner IN LISTS runners)
    set(batch ${build}/checkdigit-batch)
    if(NOT runner STREQUAL "-")
        set(batch ${runner} -cpu qemu64 ${batch})
    endif()
    execute_process(COMMAND ${batch} ${WORK_DIR}/codes.txt OUTPUT_VARIABLE said)
    if(NOT said STREQUAL checks)
        message(FATAL_ERROR "${batch}: check characters differ from the one-shot tool's")
    endif()
    execute_process(COMMAND ${batch} -a ${WORK_DIR}/codes.txt OUTPUT_VARIABLE said)
    if(NOT said STREQUAL appended)
        message(FATAL_ERROR "${batch} -a: check characters differ from the one-shot tool's")
    endif()
    execute_process(COMMAND ${batch} -c ${WORK_DIR}/completed.txt
        RESULT_VARIABLE result OUTPUT_VARIABLE said)
    if(NOT result EQUAL 0 OR NOT said STREQUAL "")
        message(FATAL_ERROR "${batch} -c fails codes the one-shot tool completed:\n${said}")
    endif()
endforeach()
message(STATUS "${changes} of 200 answers changed; every path and both tools agree")
