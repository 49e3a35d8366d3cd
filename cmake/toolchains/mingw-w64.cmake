# Cross build for Windows with MinGW-w64; the including file sets CHECKDIGIT_MINGW_TRIPLET.
set(CMAKE_SYSTEM_NAME Windows)
# The POSIX thread model: GoogleTest needs std::mutex, which the win32 model lacks.
set(CMAKE_C_COMPILER ${CHECKDIGIT_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${CHECKDIGIT_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${CHECKDIGIT_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${CHECKDIGIT_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every executable carries the MinGW runtime, so it runs where only the system DLLs are: a
# user copies one .exe, and the tests run under Wine without a path to the MinGW DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
