# The 32-bit Windows console target. This machine's kernel cannot run 32-bit programs, so its
# tests are built but not run.
set(CMAKE_SYSTEM_PROCESSOR x86)
set(CHECKDIGIT_MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64.cmake)
