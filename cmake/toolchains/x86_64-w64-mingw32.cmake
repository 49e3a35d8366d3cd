set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CHECKDIGIT_MINGW_TRIPLET x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)

# CTest runs the 64-bit test executables under Wine, where it is installed.
find_program(CHECKDIGIT_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(CHECKDIGIT_WINE64)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${CHECKDIGIT_WINE64})
endif()
