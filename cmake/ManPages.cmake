# The man pages as they are installed, in man/ of the build tree: each page with the header's
# version where the source says @PROJECT_VERSION@, each alias a symbolic link beside its page.
set(CHECKDIGIT_MAN_DIR ${PROJECT_BINARY_DIR}/man)
file(MAKE_DIRECTORY ${CHECKDIGIT_MAN_DIR})
file(GLOB pages RELATIVE ${PROJECT_SOURCE_DIR}/man ${PROJECT_SOURCE_DIR}/man/*.[1-9])
foreach(page IN LISTS pages)
    if(IS_SYMLINK ${PROJECT_SOURCE_DIR}/man/${page})
        file(READ_SYMLINK ${PROJECT_SOURCE_DIR}/man/${page} target)
        file(CREATE_LINK ${target} ${CHECKDIGIT_MAN_DIR}/${page} SYMBOLIC)
    else()
        configure_file(man/${page} ${CHECKDIGIT_MAN_DIR}/${page} @ONLY)
    endif()
endforeach()
