# Fails, showing the difference, unless the one archive that ARCHIVE (a path, which may hold a
# wildcard) names holds exactly the files FILES, folders aside. A Debian package (DPKG_DEB given)
# is read as the tree that it installs, without the leading "./". With UNPACK, the archive is then
# unpacked into WORK_DIR, for the tests that run what it holds.
# Run with -D ARCHIVE=... -D "FILES=...;..." -D WORK_DIR=... [-D DPKG_DEB=...] [-D UNPACK=ON]
file(GLOB archives ${ARCHIVE})
list(LENGTH archives count)
if(NOT count EQUAL 1)
    message(FATAL_ERROR "${count} archives match ${ARCHIVE} (${archives}), not one: "
        "cpack makes it, the workflow before its tests")
endif()
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR})

set(listed ${archives})
if(DPKG_DEB)
    set(listed ${WORK_DIR}/tree.tar)
    execute_process(COMMAND ${DPKG_DEB} --fsys-tarfile ${archives} OUTPUT_FILE ${listed}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "${DPKG_DEB} cannot read ${archives}")
    endif()
endif()
execute_process(COMMAND ${CMAKE_COMMAND} -E tar tf ${listed} OUTPUT_VARIABLE listing
    RESULT_VARIABLE result)
if(NOT result EQUAL 0)
    message(FATAL_ERROR "cannot list ${archives}")
endif()
string(REGEX REPLACE "\n$" "" listing "${listing}")
string(REPLACE "\n" ";" entries "${listing}")
list(FILTER entries EXCLUDE REGEX "/$")
list(TRANSFORM entries REPLACE "^\\./" "")

set(missing ${FILES})
set(unexpected ${entries})
if(entries)
    list(REMOVE_ITEM missing ${entries})
endif()
list(REMOVE_ITEM unexpected ${FILES})
if(missing OR unexpected)
    list(TRANSFORM missing PREPEND "\n-")
    list(TRANSFORM unexpected PREPEND "\n+")
    string(REPLACE ";" "" difference "${missing};${unexpected}")
    message(FATAL_ERROR
        "${archives} does not hold what it should (- expected, + found):${difference}")
endif()

if(UNPACK)
    execute_process(COMMAND ${CMAKE_COMMAND} -E tar xf ${archives} WORKING_DIRECTORY ${WORK_DIR}
        RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "cannot unpack ${archives}")
    endif()
endif()
list(LENGTH entries count)
message(STATUS "${archives}: the ${count} files expected")
