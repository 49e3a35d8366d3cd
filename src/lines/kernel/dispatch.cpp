// The one list of the kernel's paths, and the choice of one.
#include "line_kernel.h"
#include "paths.h"

#ifdef CHECKDIGIT_KERNEL_X86
#ifdef _MSC_VER
#include <immintrin.h>
#include <intrin.h>
#endif
#endif

namespace {

bool always() {
    return true;
}

#ifdef CHECKDIGIT_KERNEL_X86
const kernel::Operations* const sse2 = &kernel::sse2;
const kernel::Operations* const avx2 = &kernel::avx2;
#if defined(_MSC_VER) && !defined(__clang__)
bool has_sse2() {
    int registers[4];
    __cpuid(registers, 1);
    return (registers[3] & (1 << 26)) != 0;
}
bool has_avx2() {
    int registers[4];
    __cpuid(registers, 1);
    // AVX2 also needs the system to save the wide registers (OSXSAVE, and XCR0's bits 1 and 2);
    // the path also takes BMI1.
    const bool saves_avx = (registers[2] & (1 << 27)) != 0 && (_xgetbv(0) & 6U) == 6U;
    __cpuidex(registers, 7, 0);
    return saves_avx && (registers[1] & (1 << 5)) != 0 && (registers[1] & (1 << 3)) != 0;
}
#else
bool has_sse2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("sse2");
}
bool has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi");
}
#endif
#else
const kernel::Operations* const sse2 = nullptr;
const kernel::Operations* const avx2 = nullptr;
bool has_sse2() {
    return false;
}
bool has_avx2() {
    return false;
}
#endif

#ifdef CHECKDIGIT_KERNEL_NEON
const kernel::Operations* const neon = &kernel::neon;
#else
const kernel::Operations* const neon = nullptr;
#endif

// A WebAssembly runtime without SIMD refuses the whole module, so a module built with it runs it.
#ifdef CHECKDIGIT_KERNEL_SIMD128
const kernel::Operations* const simd128 = &kernel::simd128;
#else
const kernel::Operations* const simd128 = nullptr;
#endif

} // namespace

const KernelPathEntry kernel_paths[kernel_path_count] = {
    {KernelPath::portable, "portable", &kernel::portable, always},
    {KernelPath::sse2, "sse2", sse2, has_sse2},
    {KernelPath::avx2, "avx2", avx2, has_avx2},
    {KernelPath::neon, "neon", neon, always},
    {KernelPath::simd128, "simd128", simd128, always},
};

bool path_available(const KernelPathEntry& path) {
    return path.operations != nullptr && path.processor_has();
}

// The list is in order of speed on each architecture, as each has at most two vector paths.
const KernelPathEntry& fastest_path() {
    for (std::size_t i = sizeof kernel_paths / sizeof kernel_paths[0]; i-- > 1;) {
        if (path_available(kernel_paths[i])) {
            return kernel_paths[i];
        }
    }
    return kernel_paths[0];
}

const KernelPathEntry* path_named(std::string_view name) {
    for (const KernelPathEntry& path : kernel_paths) {
        if (name == path.name) {
            return &path;
        }
    }
    return nullptr;
}
