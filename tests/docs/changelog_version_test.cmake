# The Debian changelog's top entry, which every package carries, must be the header's version:
# a release adds its entry there. Run with -D CHANGELOG=... -D VERSION=...
file(STRINGS ${CHANGELOG} top LIMIT_COUNT 1)
if(NOT top MATCHES "^checkdigit \\(([^)]+)\\) ")
    message(FATAL_ERROR "${CHANGELOG} does not begin with an entry: ${top}")
endif()
if(NOT CMAKE_MATCH_1 STREQUAL VERSION)
    message(FATAL_ERROR "${CHANGELOG}'s top entry is ${CMAKE_MATCH_1}, but the header's version "
        "is ${VERSION}: add an entry for ${VERSION}")
endif()
