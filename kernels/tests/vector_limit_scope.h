// The vector paths held to a limit for a scope, and let loose again after.
#pragma once

#include "kernels/vector_paths.h"

struct LIMIT_SCOPE {
    explicit LIMIT_SCOPE(VECTOR_LIMIT limit) { setVectorLimit(limit); }
    ~LIMIT_SCOPE() { setVectorLimit(VECTOR_LIMIT::Any); }
    LIMIT_SCOPE(const LIMIT_SCOPE &) = delete;
    LIMIT_SCOPE &operator=(const LIMIT_SCOPE &) = delete;
};
