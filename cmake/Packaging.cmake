# Packages made by CPack from the install rules: on Linux two Debian packages and a .tar.gz of the
# whole install tree, on Windows a .zip of what a user of the tool needs.
set(CPACK_PACKAGE_NAME checkdigit)
set(CPACK_PACKAGE_VENDOR "the checkdigit authors")
set(CPACK_PACKAGE_CONTACT "the checkdigit authors <checkdigit@example.org>")
# Each Debian package's synopsis is the first line of its own description below; a common summary
# would be put before both, so it is left empty.
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "")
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

# Two Debian packages, split as Debian splits a library: checkdigit with the tools and their man
# pages (the Runtime component), and libcheckdigit-dev with what a program that calls the library
# builds with (the Development component). The library is static, so no program needs it at run
# time and neither package depends on the other; the library's man pages refer to the tools'.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE checkdigit)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME checkdigit)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION [[
compute the check character of a code string
checkdigit computes the check character of a code string of digits, Latin
letters and the separators * and -: a weighted digit sum, with weights 2 and 1
alternating from the leftmost character. It prints the character on one
Latin-1 line and exits with status 15. Its companion checkdigit-batch writes
the check characters of whole files of codes, one per line, appends them, or
checks codes that end in theirs, with plain output and status 0. The
package also holds a SQLite extension with the same computation as SQL
functions, for CHECK constraints, generated columns and indexes.]])

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME libcheckdigit-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SUGGESTS checkdigit)
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION [[
check character of a code string - static library and header
The check_digit library computes the check character of a code string of
digits, Latin letters and the separators * and -, as the checkdigit tool
does: a weighted digit sum, with weights 2 and 1 alternating from the
leftmost character. It also checks a code that ends in its check character,
and takes a text in pieces of any sizes.
.
This package holds the static library, its C header, which C++17 programs
may also use to compute the character at compile time, the CMake package,
the pkg-config file and the section 3 man pages.]])
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Debian wants its own copyright and changelog files and gzipped man pages, which a plain install
# does not make; this script puts them into the package's tree.
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/DebianTree.cmake)

include(CPack)
