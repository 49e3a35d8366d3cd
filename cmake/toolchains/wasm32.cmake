# WebAssembly with Debian's Clang and wasm-ld, for WASI. The modules of the npm package need no C
# library, only the C and C++ headers that wasi-libc and libc++-14-dev-wasm32 put under /usr: they
# link nothing but their own code (-nostdlib, in js/CMakeLists.txt), so that each imports nothing
# but the memory its caller gives it. The tests are WASI programs, linked with those libraries.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR wasm32)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET wasm32-wasi)
set(CMAKE_CXX_COMPILER_TARGET wasm32-wasi)
set(CMAKE_SYSROOT /usr)

# The compiler checks build a static library, so that configuring needs the headers only.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
