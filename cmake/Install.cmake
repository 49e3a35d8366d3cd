# The licence, once, beside the tools: a Windows user opens it in Notepad and the like, so there it
# gets CR LF line ends and a name that says it is text.
if(WIN32)
    configure_file(LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/LICENSE.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT Runtime)
else()
    install(FILES LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT Runtime)
endif()

if(CHECKDIGIT_CXX_LIBRARY_HEADERS_ONLY)
    # The tool alone, with its page and the licence. The library compiled here is no library for
    # the system's programs: it was built against musl's headers, theirs against the system's.
    install(TARGETS checkdigit RUNTIME COMPONENT Runtime)
    install(FILES ${CHECKDIGIT_MAN_DIR}/checkdigit.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT Runtime)
    return()
endif()

include(CMakePackageConfigHelpers)

set(CHECKDIGIT_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/CheckDigit)
set(CHECKDIGIT_PKGCONFIG_DIR ${CMAKE_INSTALL_LIBDIR}/pkgconfig)

# Two components, each a Debian package of its own: Runtime is what a user of the tools needs (all
# that the Windows zip holds), Development what a program that calls the library needs.
install(TARGETS checkdigit_library checkdigit checkdigit-batch
    EXPORT CheckDigitTargets
    RUNTIME COMPONENT Runtime
    LIBRARY COMPONENT Runtime NAMELINK_COMPONENT Development
    ARCHIVE COMPONENT Development
    PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT Development)
install(EXPORT CheckDigitTargets
    NAMESPACE CheckDigit::
    DESTINATION ${CHECKDIGIT_CMAKE_DIR}
    COMPONENT Development)

configure_package_config_file(cmake/CheckDigitConfig.cmake.in
    ${PROJECT_BINARY_DIR}/CheckDigitConfig.cmake
    INSTALL_DESTINATION ${CHECKDIGIT_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/CheckDigitConfigVersion.cmake
    COMPATIBILITY SameMajorVersion)
install(FILES
    ${PROJECT_BINARY_DIR}/CheckDigitConfig.cmake
    ${PROJECT_BINARY_DIR}/CheckDigitConfigVersion.cmake
    DESTINATION ${CHECKDIGIT_CMAKE_DIR}
    COMPONENT Development)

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
install(FILES ${PROJECT_BINARY_DIR}/checkdigit.pc DESTINATION ${CHECKDIGIT_PKGCONFIG_DIR}
    COMPONENT Development)

# Windows has no man pages: there a README.txt with CR LF line ends tells the use.
if(WIN32)
    configure_file(packaging/windows/README.txt ${PROJECT_BINARY_DIR}/README.txt @ONLY
        NEWLINE_STYLE CRLF)
    install(FILES ${PROJECT_BINARY_DIR}/README.txt DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT Runtime)
else()
    install(FILES ${CHECKDIGIT_MAN_DIR}/checkdigit.1 ${CHECKDIGIT_MAN_DIR}/checkdigit-batch.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT Runtime)
    install(FILES
        ${CHECKDIGIT_MAN_DIR}/compute_check_digit.3
        ${CHECKDIGIT_MAN_DIR}/check_digit_is_valid.3
        ${CHECKDIGIT_MAN_DIR}/check_digit_first_unsupported.3
        ${CHECKDIGIT_MAN_DIR}/check_digit_init.3
        ${CHECKDIGIT_MAN_DIR}/check_digit_feed.3
        ${CHECKDIGIT_MAN_DIR}/check_digit_finish.3
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man3
        COMPONENT Development)
endif()
