// The SIMD128 path of WebAssembly: bytes looked up by nibble in tables from the header, as the
// NEON path does, 16 lanes at once.
#include "paths.h"

#include <cstddef>

#ifdef CHECKDIGIT_KERNEL_SIMD128

#include "simd128_lanes.h"

namespace {

Answered answer_simd128(const char* text, std::size_t size, KernelMode mode, char* out,
                        char* out_end) {
    return kernel::answer<kernel::PrefixBlocks<kernel::Simd128Vectors>>(text, size, mode, out,
                                                                        out_end);
}

void add_simd128(check_digit_state& line, const char* text, std::size_t size) {
    kernel::VectorLoops<kernel::Simd128Vectors>::add(line, text, size);
}

} // namespace

const kernel::Operations kernel::simd128 = {answer_simd128, add_simd128};

#endif // CHECKDIGIT_KERNEL_SIMD128
