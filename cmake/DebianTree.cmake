# Run by CPack on the staged install tree before it packs it: gives the Debian package the files
# and forms that Debian's policy asks for. The other packages keep the plain install tree.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

set(debian_files ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian)
set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}${CPACK_PACKAGING_INSTALL_PREFIX})
set(doc ${usr}/share/doc/${CPACK_PACKAGE_NAME})

function(gzip file)
    # -n leaves out the name and time stamp, so the same sources make the same package.
    execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${file}")
    endif()
endfunction()

# The copyright file carries the licence, in the form Debian's tools read.
file(REMOVE ${doc}/LICENSE)
file(COPY ${debian_files}/copyright ${debian_files}/changelog DESTINATION ${doc}
    FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
gzip(${doc}/changelog)

file(GLOB man_pages ${usr}/share/man/man*/*)
foreach(page IN LISTS man_pages)
    gzip(${page})
endforeach()
