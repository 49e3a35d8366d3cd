# Run by CPack on the staged install tree before it packs it: gives the Debian package the files
# and forms that Debian's policy asks for. Other packages keep the plain install tree.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()
message(STATUS "tree ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${CPACK_TEMPORARY_DIRECTORY} ${CPACK_PACKAGING_INSTALL_PREFIX}")
