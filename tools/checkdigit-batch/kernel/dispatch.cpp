// Which paths this build and this processor can run, and the choice of one.
#include "line_kernel.h"
#include "paths.h"

#ifdef CHECKDIGIT_KERNEL_X86
#ifdef _MSC_VER
#include <immintrin.h>
#include <intrin.h>
#endif
#endif

namespace {

#ifdef CHECKDIGIT_KERNEL_X86
// Asks the processor which vector instructions it has and settles which path's functions a
// LineKernel calls. fastest_path tries the vector paths through path_available, which combines
// what the build contains with processor_has, and falls back to portable. The constructor then
// copies two function pointers, so later calls do not choose again. It does not check the path
// itself, so callers pass one that path_available accepts.
bool processor_has(KernelPath path) {
#if defined(_MSC_VER) && !defined(__clang__)
    int registers[4];
    __cpuid(registers, 1);
    const bool sse2 = (registers[3] & (1 << 26)) != 0;
    // AVX2 also needs the system to save the wide registers (OSXSAVE, and XCR0's bits 1 and 2).
    const bool saves_avx = (registers[2] & (1 << 27)) != 0 && (_xgetbv(0) & 6U) == 6U;
    // This overwrites the registers of leaf 1, so the SSE2 and OSXSAVE bits must be read before
    // it.
    __cpuidex(registers, 7, 0);
    const bool avx2 = saves_avx && (registers[1] & (1 << 5)) != 0;
#else
    __builtin_cpu_init();
    const bool sse2 = __builtin_cpu_supports("sse2");
    const bool avx2 = __builtin_cpu_supports("avx2");
#endif
    return path == KernelPath::sse2 ? sse2 : path == KernelPath::avx2 && avx2;
}
#endif

} // namespace

bool path_available(KernelPath path) {
    switch (path) {
    case KernelPath::portable:
        return true;
    case KernelPath::sse2:
    case KernelPath::avx2:
#ifdef CHECKDIGIT_KERNEL_X86
        return processor_has(path);
#else
        return false;
#endif
    case KernelPath::neon:
#ifdef CHECKDIGIT_KERNEL_NEON
        return true;
#else
        return false;
#endif
    }
    return false;
}

KernelPath fastest_path() {
    // The first match wins, so AVX2 stands before SSE2: a processor with AVX2 has both.
    for (const KernelPath path : {KernelPath::avx2, KernelPath::neon, KernelPath::sse2}) {
        if (path_available(path)) {
            return path;
        }
    }
    return KernelPath::portable;
}

LineKernel::LineKernel(KernelPath path)
    : check_characters_(kernel::portable.check_characters), add_(kernel::portable.add) {
    switch (path) {
#ifdef CHECKDIGIT_KERNEL_X86
    case KernelPath::sse2:
        check_characters_ = kernel::sse2.check_characters;
        add_ = kernel::sse2.add;
        break;
    case KernelPath::avx2:
        check_characters_ = kernel::avx2.check_characters;
        add_ = kernel::avx2.add;
        break;
#endif
#ifdef CHECKDIGIT_KERNEL_NEON
    case KernelPath::neon:
        check_characters_ = kernel::neon.check_characters;
        add_ = kernel::neon.add;
        break;
#endif
    // The portable path, or one this build leaves out, keeps the portable pair set in the
    // initializer list.
    default:
        break;
    }
}
