include(CMakePackageConfigHelpers)

set(CHECKDIGIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CheckDigit)
set(CHECKDIGIT_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

install(TARGETS check_digit checkdigit checkdigit-batch
    EXPORT CheckDigitTargets
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(EXPORT CheckDigitTargets
    NAMESPACE CheckDigit::
    DESTINATION ${CHECKDIGIT_CMAKE_DIR})

configure_package_config_file(cmake/CheckDigitConfig.cmake.in
    ${PROJECT_BINARY_DIR}/CheckDigitConfig.cmake
    INSTALL_DESTINATION ${CHECKDIGIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CheckDigitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/CheckDigitConfig.cmake
    ${PROJECT_BINARY_DIR}/CheckDigitConfigVersion.cmake
    DESTINATION ${CHECKDIGIT_CMAKE_DIR})

# The .pc file finds the prefix from its own place, so `cmake --install --prefix` may move it.
file(RELATIVE_PATH CHECKDIGIT_PC_UP "/prefix/${CHECKDIGIT_PKGCONFIG_DIR}" "/prefix")
string(REGEX REPLACE "/$" "" CHECKDIGIT_PC_UP "${CHECKDIGIT_PC_UP}")
set(CHECKDIGIT_PC_PREFIX "\${pcfiledir}/${CHECKDIGIT_PC_UP}")
foreach(dir LIBDIR INCLUDEDIR)
    if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
        set(CHECKDIGIT_PC_${dir} "${CMAKE_INSTALL_${dir}}")
    else()
        set(CHECKDIGIT_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
    endif()
endforeach()
configure_file(cmake/checkdigit.pc.in ${PROJECT_BINARY_DIR}/checkdigit.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/checkdigit.pc DESTINATION ${CHECKDIGIT_PKGCONFIG_DIR})

install(FILES man/checkdigit.1 man/checkdigit-batch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
