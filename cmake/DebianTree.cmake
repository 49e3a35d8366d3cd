# Run by CPack on the staged install tree before it packs it: gives each Debian package the files
# and forms that Debian's policy asks for. The other packages keep the plain install tree.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
    return()
endif()

set(debian_files ${CMAKE_CURRENT_LIST_DIR}/../packaging/debian)

function(gzip file)
    # -n leaves out the name and time stamp, so the same sources make the same package.
    execute_process(COMMAND gzip -9nf ${file} RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
        message(FATAL_ERROR "gzip failed on ${file}")
    endif()
endfunction()

# Each component is staged in a folder of its own and becomes one package.
foreach(component IN LISTS CPACK_COMPONENTS_ALL)
    string(TOUPPER ${component} component_upper)
    set(package ${CPACK_DEBIAN_${component_upper}_PACKAGE_NAME})
    set(usr ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${component}${CPACK_PACKAGING_INSTALL_PREFIX})
    set(doc ${usr}/share/doc/${package})

    # Every package has the copyright file, which carries the licence in the form Debian's tools
    # read, and the changelog, in its own documentation folder.
    file(REMOVE ${doc}/LICENSE)
    file(COPY ${debian_files}/copyright ${debian_files}/changelog DESTINATION ${doc}
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    gzip(${doc}/changelog)

    # A page that another page's name stands for is a symbolic link to it, which must now name
    # the compressed page.
    file(GLOB man_pages ${usr}/share/man/man*/*)
    foreach(page IN LISTS man_pages)
        if(IS_SYMLINK ${page})
            file(READ_SYMLINK ${page} target)
            file(REMOVE ${page})
            file(CREATE_LINK ${target}.gz ${page}.gz SYMBOLIC)
        else()
            gzip(${page})
        endif()
    endforeach()
endforeach()
