# The 32-bit Windows console target. This machine's kernel runs no 32-bit code, so the tests run
# under 32-bit Wine emulated by qemu-i386, through the runner that .ci/wine32-runner prepares.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CHECKDIGIT_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

get_filename_component(checkdigit_default_wine32
    ${CMAKE_CURRENT_LIST_DIR}/../../build/wine32-runner/wine32 ABSOLUTE)
set(CHECKDIGIT_WINE32 ${checkdigit_default_wine32} CACHE FILEPATH
    "Runs a 32-bit Windows program (made by .ci/wine32-runner)")
find_program(CHECKDIGIT_TIMEOUT timeout NO_CMAKE_FIND_ROOT_PATH)
if(EXISTS ${CHECKDIGIT_WINE32} AND CHECKDIGIT_TIMEOUT)
    # A Wine that hangs (its services waiting on a pipe, say) fails the test instead of the run.
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CHECKDIGIT_TIMEOUT} --kill-after=10 900 ${CHECKDIGIT_WINE32})
endif()
