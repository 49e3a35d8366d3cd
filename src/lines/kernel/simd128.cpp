// The SIMD128 path of WebAssembly: bytes looked up by nibble in tables from the header, as the
// NEON path does, 16 lanes at once.
#include "paths.h"

#include <cstddef>

#ifdef CHECKDIGIT_KERNEL_SIMD128

#include "simd128_lanes.h"

const kernel::Operations kernel::simd128 = kernel::path_operations<kernel::Simd128Vectors>();

#endif // CHECKDIGIT_KERNEL_SIMD128
