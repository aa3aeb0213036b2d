// Which vector paths the pixel kernels may take.  Every vector path gives
// the bytes of the plain walk it stands for; the limit exists so that
// tests and benchmarks can hold each path to the plain walk.
#pragma once

enum class VECTOR_LIMIT : int {
    None,  // the plain walk only
    Sse2,  // up to SSE2 (part of every x86-64)
    Any    // whatever the processor has (the default)
};

// True when vector paths are allowed.
bool useVectorPaths();
// True when the processor has AVX2 and the limit allows it.
bool useAvx2();
// Sets the limit; "LW_NO_VECTOR" in the environment (any value but "0")
// starts the process at None.
void setVectorLimit(VECTOR_LIMIT limit);
