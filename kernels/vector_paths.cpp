/*
 * Answers which vector paths may run from one process-wide limit, taken from the environment on
 * first use unless set earlier, combined with what the processor supports.
 */
#include "kernels/vector_paths.h"

#include <atomic>
#include <cstdlib>

namespace {

// -1 until read from the environment.
std::atomic<int> limitValue{-1};

VECTOR_LIMIT currentLimit()
{
    int value = limitValue.load(std::memory_order_relaxed);
    if (value < 0) {
        const char *text = std::getenv("LW_NO_VECTOR");
        // Unset, empty and exactly "0" leave the vector paths on; "00" or "false" turns them off.
        const bool off = text != nullptr && *text != '\0' && !(text[0] == '0' && text[1] == '\0');
        value = int(off ? VECTOR_LIMIT::None : VECTOR_LIMIT::Any);
        limitValue.store(value, std::memory_order_relaxed);
    }
    return VECTOR_LIMIT(value);
}

bool processorHasAvx2()
{
#if defined(__x86_64__) || defined(__i386__)
    // Asked once; later calls reuse the answer.
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
#else
    return false;
#endif
}

}  // namespace

bool useVectorPaths() { return currentLimit() != VECTOR_LIMIT::None; }

bool useAvx2() { return currentLimit() == VECTOR_LIMIT::Any && processorHasAvx2(); }

void setVectorLimit(VECTOR_LIMIT limit) { limitValue.store(int(limit), std::memory_order_relaxed); }
