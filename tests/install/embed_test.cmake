# Builds and runs the embedder project, which takes the source tree in with FetchContent. Run with
# -D WORK_DIR=... -D SOURCE_DIR=... -D CXX_FLAGS=... -D C_FLAGS=... -D LINKER_FLAGS=...
file(REMOVE_RECURSE ${WORK_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run_or_fail.cmake)

run(${CMAKE_COMMAND} -S ${SOURCE_DIR}/tests/install/embedder -B ${WORK_DIR}
    -D CHECKDIGIT_SOURCE_DIR=${SOURCE_DIR}
    "-D CMAKE_CXX_FLAGS=${CXX_FLAGS}" "-D CMAKE_C_FLAGS=${C_FLAGS}"
    "-D CMAKE_EXE_LINKER_FLAGS=${LINKER_FLAGS}")
run(${CMAKE_COMMAND} --build ${WORK_DIR})
run(${WORK_DIR}/embedder)
