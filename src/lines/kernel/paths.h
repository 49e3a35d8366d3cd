// What the kernel's units share: which paths this build has, how a function is compiled for an
// instruction set beyond the build's baseline, and each path's operations, which its own unit
// defines and dispatch.cpp lists.
#ifndef CHECKDIGIT_KERNEL_PATHS_H
#define CHECKDIGIT_KERNEL_PATHS_H

#include "line_kernel.h"

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__) || defined(_M_X64) || defined(_M_IX86)
#define CHECKDIGIT_KERNEL_X86 1
#elif defined(__aarch64__) || defined(_M_ARM64)
#define CHECKDIGIT_KERNEL_NEON 1
#elif defined(__wasm_simd128__)
#define CHECKDIGIT_KERNEL_SIMD128 1
#endif

// GCC and Clang compile a function for an instruction set beyond the build's baseline when it
// says so, and `flatten` pulls the shared line loop into it; MSVC needs neither.
#if defined(__GNUC__)
#define CHECKDIGIT_TARGET(isa) __attribute__((target(isa)))
#define CHECKDIGIT_FLATTEN __attribute__((flatten))
#else
#define CHECKDIGIT_TARGET(isa)
#define CHECKDIGIT_FLATTEN
#endif

namespace kernel {

extern const Operations portable;
#ifdef CHECKDIGIT_KERNEL_X86
extern const Operations sse2;
extern const Operations avx2;
#endif
#ifdef CHECKDIGIT_KERNEL_NEON
extern const Operations neon;
#endif
#ifdef CHECKDIGIT_KERNEL_SIMD128
extern const Operations simd128;
#endif

} // namespace kernel

#endif
