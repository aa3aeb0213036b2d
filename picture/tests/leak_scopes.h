// LW_LSAN_SCOPES is 1 in address-sanitized builds, where a test may hold
// a __lsan::ScopedDisabler over pages it knows a refused store keeps.
#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define LW_LSAN_SCOPES 1
#endif
#endif
#ifndef LW_LSAN_SCOPES
#define LW_LSAN_SCOPES 0
#endif
