// Shared by the model-based random tests: their sizes from the environment
// and the share of a run that sanitized builds take.
#pragma once

#include <cstdint>
#include <cstdlib>

// Sanitized builds run some thirty times slower: the suite's short runs are
// cut to keep the same few seconds there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t MODEL_RUN_SHARE = 4;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int64_t MODEL_RUN_SHARE = 4;
#else
constexpr int64_t MODEL_RUN_SHARE = 1;
#endif
#else
constexpr int64_t MODEL_RUN_SHARE = 1;
#endif

// A number from the environment, or the fallback when it is not set.
inline int64_t modelEnvNumber(const char *name, int64_t fallback)
{
    const char *text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoll(text, nullptr, 10) : fallback;
}
