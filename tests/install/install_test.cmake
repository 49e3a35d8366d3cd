# Installs the build into a fresh prefix, checks what landed there, then builds and runs the
# consumer project against it with the given flags. Run with -D BUILD_DIR=... -D WORK_DIR=...
# -D SOURCE_DIR=... -D CXX_FLAGS=... -D C_FLAGS=... -D LINKER_FLAGS=...
set(prefix ${WORK_DIR}/prefix)
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run_or_fail.cmake)

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

include(GNUInstallDirs)
foreach(file
        bin/checkdigit${CMAKE_EXECUTABLE_SUFFIX}
        bin/checkdigit-batch${CMAKE_EXECUTABLE_SUFFIX}
        ${CMAKE_INSTALL_INCLUDEDIR}/check_digit.h
        ${CMAKE_INSTALL_LIBDIR}/cmake/CheckDigit/CheckDigitConfig.cmake
        ${CMAKE_INSTALL_LIBDIR}/cmake/CheckDigit/CheckDigitConfigVersion.cmake
        ${CMAKE_INSTALL_LIBDIR}/pkgconfig/checkdigit.pc
        ${CMAKE_INSTALL_MANDIR}/man1/checkdigit.1
        ${CMAKE_INSTALL_MANDIR}/man1/checkdigit-batch.1
        # where the musl build puts it too, so that installing both leaves one
        share/doc/checkdigit/LICENSE)
    if(NOT EXISTS ${prefix}/${file})
        message(FATAL_ERROR "not installed: ${file}")
    endif()
endforeach()

# The installed tool runs from the prefix as it is: a shared build finds its library there.
execute_process(COMMAND ${prefix}/bin/checkdigit${CMAKE_EXECUTABLE_SUFFIX} DE-12*ab
    OUTPUT_VARIABLE line RESULT_VARIABLE status)
string(HEX "${line}" bytes)
if(NOT status EQUAL 15 OR NOT bytes STREQUAL "5072fc667a6966666572203d20390a")
    message(FATAL_ERROR "installed checkdigit: status ${status}, bytes ${bytes}")
endif()

set(ENV{PKG_CONFIG_PATH} ${prefix}/${CMAKE_INSTALL_LIBDIR}/pkgconfig)
run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/consumer -B ${WORK_DIR}/consumer
    -D CMAKE_PREFIX_PATH=${prefix} -D CALLER_SOURCE=${SOURCE_DIR}/tests/callers/c_caller.c
    "-D CMAKE_CXX_FLAGS=${CXX_FLAGS}" "-D CMAKE_C_FLAGS=${C_FLAGS}"
    "-D CMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR}/consumer)
run(${WORK_DIR}/consumer/cmake_consumer)
run(${WORK_DIR}/consumer/pkgconfig_consumer)
