# WebAssembly with Debian's Clang and wasm-ld. The library needs no C library, only the C and C++
# headers that wasi-libc and libc++-14-dev-wasm32 put under /usr; nothing is linked but its own
# code, so the module imports nothing but the memory its caller gives it.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)
set(CMAKE_EXE_LINKER_FLAGS_INIT -nostdlib)

# A test program cannot be linked without a C library's start-up code, so the compiler checks
# build a static library instead.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
