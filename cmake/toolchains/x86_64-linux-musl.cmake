# x86-64 Linux with musl's C library instead of glibc (Debian's musl-tools and musl-dev), every
# executable linked statically. musl's static start-up does far less than glibc's, and the one-shot
# tool pays its start-up on every call; a static musl executable runs on any x86-64 Linux, whatever
# its C library.
#
# Debian has no C++ library built for musl, so C++ code may use libstdc++'s headers only: the
# templates and inline functions that need nothing of its compiled part, with exceptions and RTTI
# off so that the compiler calls nothing there either. The one-shot tool fits; checkdigit-batch
# does not (the top CMakeLists.txt reads CHECKDIGIT_CXX_LIBRARY_HEADERS_ONLY).
#
# The programs run on this machine as they are, so this is no cross build: CMAKE_SYSTEM_NAME stays
# unset and CMAKE_CROSSCOMPILING false.
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CHECKDIGIT_CXX_LIBRARY_HEADERS_ONLY ON)

set(musl_gcc_driver /usr/lib/x86_64-linux-musl/musl-gcc.specs)
set(musl_include /usr/include/x86_64-linux-musl)
if(NOT EXISTS ${musl_gcc_driver} OR NOT EXISTS ${musl_include}/stdio.h)
    message(FATAL_ERROR "The musl build needs Debian's musl-tools and musl-dev "
        "(apt-get install musl-tools musl-dev)")
endif()
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -dumpversion
    OUTPUT_VARIABLE gcc_version OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
    OUTPUT_VARIABLE gcc_include OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# The include path, in the order that GCC's own has: libstdc++'s headers (Debian's layout), then
# musl's C headers, then GCC's own (stddef.h, stdarg.h, the intrinsics). libstdc++'s <cstdlib>
# and <cmath> #include_next the C header, so musl's must come after them; the driver file below
# would put musl's first, so compiling takes the path from here and only linking reads that file.
set(CMAKE_C_FLAGS_INIT "-nostdinc -isystem ${musl_include} -isystem ${gcc_include}")
set(CMAKE_CXX_FLAGS_INIT "-nostdinc -isystem /usr/include/c++/${gcc_version}")
string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem /usr/include/x86_64-linux-gnu/c++/${gcc_version}")
string(APPEND CMAKE_CXX_FLAGS_INIT " -isystem ${musl_include} -isystem ${gcc_include}")
string(APPEND CMAKE_CXX_FLAGS_INIT " -fno-exceptions -fno-rtti")
# The one header quirk: Debian's libstdc++ is configured for glibc, and its os_defines.h tests
# glibc's version with __GLIBC_PREREQ(major, minor), which musl does not define. Saying no to
# every such test keeps libstdc++ off the glibc-only paths. The quotes are for the shell that runs
# the compile commands, because of the parentheses.
string(APPEND CMAKE_CXX_FLAGS_INIT " '-D__GLIBC_PREREQ(major,minor)=0'")

# Linking through musl-gcc's driver file: musl's start files and libc.a, and libgcc for what the
# compiler calls on its own; nothing of libstdc++ or libgcc_s.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-specs=${musl_gcc_driver} -static -nodefaultlibs")
set(CMAKE_C_STANDARD_LIBRARIES "-lc -lgcc")
set(CMAKE_CXX_STANDARD_LIBRARIES "-lc -lgcc")
