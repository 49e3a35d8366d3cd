# Packages made by CPack from the install rules: on Linux a Debian package and a .tar.gz of the
# install tree, on Windows a .zip of what a user of the tool needs.
set(CPACK_PACKAGE_NAME checkdigit)
set(CPACK_PACKAGE_VENDOR "the checkdigit authors")
set(CPACK_PACKAGE_CONTACT "the checkdigit authors <checkdigit@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "compute the check character of a code string")
set(CPACK_PACKAGE_DESCRIPTION [[
checkdigit computes the check character of a code string of digits, Latin
letters and the separators * and -: a weighted digit sum, with weights 2 and 1
alternating from the leftmost character. It prints the character on one
Latin-1 line and exits with status 15. Its companion checkdigit-batch writes
the check characters of whole files of codes, one per line, appends them, or
checks codes that end in theirs.

The package also holds the static C library check_digit, with its header, man
pages, CMake package and pkg-config file, for programs that compute the same
character; C++17 programs may compute it at compile time.]])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_STRIP_FILES ON)

if(WIN32)
    set(CPACK_GENERATOR ZIP)
    set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
    set(CPACK_COMPONENTS_ALL Runtime)
    set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
    set(CPACK_COMPONENT_INCLUDE_TOPLEVEL_DIRECTORY ON)
else()
    set(CPACK_GENERATOR DEB TGZ)
endif()

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian wants its own copyright and changelog files and gzipped man pages, which a plain install
# does not make; this script puts them into the package's tree.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianTree.cmake)

include(CPack)
